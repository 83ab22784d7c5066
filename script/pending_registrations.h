// Arrays registered with the root and not yet entered in its registry.
//
// Registering an object takes g_sceneMutex, and a lock and an unlock are two locked instructions:
// for a script that makes a small array every pass, a large share of what the array costs. An
// array is neither placed nor a graph, so nothing but the registry has to learn of it, and it
// waits here instead, with its identifier already given; whoever holds g_sceneMutex moves the
// waiting arrays into the registry before it reads or changes the registry.
//
// One thread pushes at a time: registering takes identifiers, which only the thread that holds the
// interpreter does (context.h), and the interpreter changes hands through locks and events. Any
// thread holding g_sceneMutex drains. Invariant: the entries from head to tail are in increasing
// identifier order, each above every identifier the registry had when it was pushed; a slot is
// written only by the pusher, and only once the entry in it has been drained. A slot keeps its
// object's identifier beside it, so that a search reads no object that a drain has passed (a
// collection may destroy it then).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "script/script_object.h"

class CPendingRegistrations {
public:
  static constexpr std::size_t kRoom = 1024;

  // Adds the object, whose identifier is set; false when there is no room (drain, then enter it
  // directly).
  bool TryPush(CScriptObject* object) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kRoom) return false;
    slots_[tail % kRoom] = {object->id, object};
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Calls enter(object) for every waiting object, oldest first, and forgets them. The caller holds
  // g_sceneMutex.
  template <class F>
  void Drain(F&& enter) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    for (std::size_t i = head; i != tail; ++i) enter(slots_[i % kRoom].object);
    head_.store(tail, std::memory_order_release);
  }

  // The waiting object with the identifier, or null. Called by the pusher or under g_sceneMutex:
  // the entries it reads stay in their slots while it reads them, even if a drain passes them.
  CScriptObject* Find(std::int32_t id) const {
    std::size_t low = head_.load(std::memory_order_acquire);
    std::size_t high = tail_.load(std::memory_order_acquire);
    if (low == high || id < slots_[low % kRoom].id) return nullptr;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      const Slot& slot = slots_[middle % kRoom];
      if (slot.id == id) return slot.object;
      if (slot.id < id)
        low = middle + 1;
      else
        high = middle;
    }
    return nullptr;
  }

  // How many wait: exact for the pusher or under g_sceneMutex.
  std::size_t Size() const {
    return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
  }

private:
  struct Slot {
    std::int32_t id;
    CScriptObject* object;
  };
  std::array<Slot, kRoom> slots_{};
  std::atomic<std::size_t> head_{0};  // the oldest waiting entry; moved by the drains
  std::atomic<std::size_t> tail_{0};  // one past the newest; moved by the pusher
};
