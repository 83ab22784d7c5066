/*
 * Hands out vertex storage, cutting shared buffers into equal slots for small objects and making
 * separate buffers for large ones. AcquireStorage chooses between the two; Acquire searches the
 * entries of one vertex count, adds a buffer if needed and lets TakeSlot mark the slot. GiveBack
 * undoes either kind, and ReleaseUnused later drops entries with no slot taken. Slot records point
 * straight at pool entries, so they must be given back before their pool is deleted.
 */
#include "scene/vertex_buffer_pool.h"

#include <algorithm>

#include "platform/gfx/device.h"
#include "script/main_frame.h"
#include "script/messages.h"

CVertexBufferPool* g_vertexBufferPool = nullptr;

namespace {

// Slots of a shared buffer for n vertices (n > 0).
std::uint32_t SlotsFor(std::uint32_t n) { return kSharedBufferVertices / n; }

// The default factory. A null device yields no buffer, which the callers report like a failed
// creation.
std::shared_ptr<platform::gfx::VertexBuffer> DeviceBuffer(platform::gfx::Device* device, std::uint32_t length,
                                                          std::uint32_t usage) {
  if (device == nullptr) return nullptr;
  return device->CreateVertexBuffer(length, usage, kDrawnVertexFvf, platform::gfx::Pool::Managed);
}

}  // namespace

void CreateVertexBufferPool() {
  CVertexBufferPool::Delete(g_vertexBufferPool);
  g_vertexBufferPool = new CVertexBufferPool();
}

// The global pointer is cleared only if it names this pool, so deleting a separate pool leaves the
// shared one in place.
void CVertexBufferPool::Delete(CVertexBufferPool* pool) {
  if (g_vertexBufferPool == pool) g_vertexBufferPool = nullptr;
  delete pool;
}

CVertexBufferPool::CVertexBufferPool(BufferFactory factory)
    : factory_(factory ? std::move(factory) : BufferFactory(DeviceBuffer)) {}

void CVertexBufferPool::AcquireStorage(platform::gfx::Device* device, VertexBufferSlot& slot, std::uint32_t n) {
  if (n == 0) return;
  // 1024 vertices still give two slots and share a buffer; 1025 give one and get their own.
  if (SlotsFor(n) > 1) {
    Acquire(slot, device, n);
    return;
  }
  // The old storage goes before the new buffer is made, so a failure here leaves the slot empty. A
  // failure in Acquire leaves the slot as it was.
  GiveBack(slot);
  slot.ownBuffer =
      factory_(device, n * kDrawnVertexSize, platform::gfx::kUsageWriteOnly | platform::gfx::kUsageDoNotClip);
  if (!slot.ownBuffer) {
    OutputMessageOf(kMsgOutOfMemory);
    return;
  }
  slot.index = n;
}

bool CVertexBufferPool::Acquire(VertexBufferSlot& slot, platform::gfx::Device* device, std::uint32_t n) {
  if (n == 0) return false;
  std::list<VertexBufferPoolEntry>& list = entries_[n];
  for (VertexBufferPoolEntry& entry : list) {
    if (entry.freeHint < entry.slotCount) {
      TakeSlot(slot, entry);
      return true;
    }
  }
  // No entry has a free slot: a new buffer goes to the front, where the next search finds it
  // first. A failed one stays without slots, so the next object of this size tries again.
  VertexBufferPoolEntry& entry = list.emplace_front();
  entry.verticesPerSlot = n;
  entry.slotCount = SlotsFor(n);
  // For n = 100 this is 20 slots, 100 * 20 * 32 = 64000 bytes.
  entry.buffer = factory_(device, n * entry.slotCount * kDrawnVertexSize, platform::gfx::kUsageWriteOnly);
  if (!entry.buffer) {
    // With no slots the entry fails the search's hint test, and ReleaseUnused removes it.
    entry.slotCount = 0;
    OutputMessageOf(kMsgOutOfMemory);
    return false;
  }
  entry.free.assign(entry.slotCount, 1);
  TakeSlot(slot, entry);
  return true;
}

// The entry must have a free slot. GiveBack comes first because it may lower this entry's hint: a
// slot holding 2 while the hint is 5 takes 2 again.
void CVertexBufferPool::TakeSlot(VertexBufferSlot& slot, VertexBufferPoolEntry& entry) {
  GiveBack(slot);
  slot.entry = &entry;
  slot.index = entry.freeHint;
  entry.free[entry.freeHint] = 0;
  while (entry.freeHint < entry.slotCount && entry.free[entry.freeHint] == 0) ++entry.freeHint;
}

void CVertexBufferPool::GiveBack(VertexBufferSlot& slot) {
  slot.ownBuffer.reset();
  if (VertexBufferPoolEntry* entry = slot.entry; entry != nullptr && slot.index < entry->slotCount) {
    entry->free[slot.index] = 1;
    // Lowering the hint keeps every slot below it taken: giving back 3 with the hint at 7 makes it
    // 3.
    entry->freeHint = std::min(entry->freeHint, slot.index);
  }
  slot.entry = nullptr;
  slot.index = 0;
}

bool CVertexBufferPool::ReleaseUnused() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    it->second.remove_if([](const VertexBufferPoolEntry& entry) {
      if (entry.freeHint > 0) return false;  // slot 0 is taken
      if (entry.slotCount == 0) return true;
      // A free slot 0 does not prove the entry unused, as later slots may still be taken.
      return std::all_of(entry.free.begin(), entry.free.end(), [](std::uint8_t isFree) { return isFree != 0; });
    });
    it = it->second.empty() ? entries_.erase(it) : std::next(it);
  }
  return entries_.empty();
}

const std::list<VertexBufferPoolEntry>* CVertexBufferPool::EntriesFor(std::uint32_t n) const {
  const auto it = entries_.find(n);
  return it == entries_.end() ? nullptr : &it->second;
}
