// Threads' synchronisation primitives: recursive mutexes with timed waits, manual- and auto-reset
// events, waiting for the first of several waitables, and periodic waitable timers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>

namespace platform {

// A time-out in milliseconds; kInfinite waits for ever.
using Milliseconds = std::uint32_t;
inline constexpr Milliseconds kInfinite = 0xFFFFFFFFu;

// How a wait ended. std mutexes can neither be abandoned nor fail to exist, so a wait either
// obtains what it waited for or runs out of time.
enum class WaitResult { Signalled, TimedOut };

// --- Recursive mutex ---------------------------------------------------------------------------

// A mutex that its owner may take again; each successful Wait needs one Release.
class RecursiveMutex {
public:
  RecursiveMutex() = default;
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  // Waits at most timeoutMs for ownership. Inline without a time-out: objects are registered
  // under a mutex, as often as a script makes them.
  WaitResult Wait(Milliseconds timeoutMs = kInfinite) {
    if (timeoutMs != kInfinite) return WaitAtMost(timeoutMs);
    mutex_.lock();
    return WaitResult::Signalled;
  }
  // Gives up one level of ownership; the caller must own the mutex.
  void Release() { mutex_.unlock(); }

private:
  WaitResult WaitAtMost(Milliseconds timeoutMs);

  std::recursive_timed_mutex mutex_;
};

// --- Waitables: events and timers --------------------------------------------------------------

// Something a thread can wait for. Events and timers share one signalling hub so that a thread
// can wait for the first of several of them.
class Waitable {
public:
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;
  virtual ~Waitable() = default;

  // Waits at most timeoutMs until the object is signalled (and consumes an auto reset).
  WaitResult Wait(Milliseconds timeoutMs = kInfinite);

protected:
  Waitable() = default;
  // Called under the hub's lock: true when signalled now; consumes the signal when it auto-resets.
  virtual bool TryConsume(std::chrono::steady_clock::time_point now) = 0;
  // Called under the hub's lock: the next moment the object becomes signalled on its own, if any.
  virtual std::optional<std::chrono::steady_clock::time_point> NextDue() const { return std::nullopt; }

  friend int WaitForAny(std::span<Waitable* const> objects, Milliseconds timeoutMs);
};

// Waits until one of the objects is signalled. When several are, the first in argument order wins
// (and only that one's auto reset is consumed). Returns its index, or -1 when the time ran out.
int WaitForAny(std::span<Waitable* const> objects, Milliseconds timeoutMs = kInfinite);
inline int WaitForAny(std::initializer_list<Waitable*> objects, Milliseconds timeoutMs = kInfinite) {
  return WaitForAny(std::span<Waitable* const>(objects.begin(), objects.size()), timeoutMs);
}

// A manual-reset event stays set until Reset; an auto-reset event releases one waiter and resets.
class Event : public Waitable {
public:
  enum class ResetMode { Manual, Auto };
  explicit Event(ResetMode mode, bool initiallySet = false);

  void Set();
  void Reset();
  // Whether the event is set now (does not consume an auto reset).
  bool IsSet() const;

protected:
  bool TryConsume(std::chrono::steady_clock::time_point now) override;

private:
  const ResetMode mode_;
  bool set_;
};

// A timer that becomes signalled at its due time and then every period (auto reset: each expiry
// releases one wait). A period of 0 fires once.
class WaitableTimer : public Waitable {
public:
  WaitableTimer() = default;

  // Arms the timer: first expiry after dueMs, then every periodMs (0: once).
  void Set(Milliseconds dueMs, Milliseconds periodMs);
  // Disarms the timer; pending expiries are dropped.
  void Cancel();

protected:
  bool TryConsume(std::chrono::steady_clock::time_point now) override;
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override;

private:
  bool armed_ = false;
  std::chrono::steady_clock::time_point due_{};
  std::chrono::milliseconds period_{0};
};

}  // namespace platform
