// The shared vertex buffers of small drawn objects. An object of n vertices (32 bytes each) takes
// a slot of a buffer shared with objects of the same n while 2048 / n > 1, that is for n up to
// 1024; a shared buffer holds floor(2048 / n) slots. Larger objects get a buffer of their own.
// Every buffer is managed, so slots and their contents survive a device reset.
//
// Threads: the pool has no lock of its own. It is used under g_renderListMutex (registration,
// device restore) or while no frame is drawn (run start); the render thread never takes or gives
// back storage.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "platform/gfx/vertex_buffer.h"

namespace platform::gfx {
class Device;
}

// Bytes per vertex of every drawn object (position, normal, one texture coordinate pair).
inline constexpr std::uint32_t kDrawnVertexSize = 32;
// Its vertex format.
inline constexpr std::uint32_t kDrawnVertexFvf = 0x112;
// Vertices per shared buffer.
inline constexpr std::uint32_t kSharedBufferVertices = 2048;

// One shared buffer cut into slots of the same vertex count.
struct VertexBufferPoolEntry {
  std::uint32_t verticesPerSlot = 0;
  std::uint32_t slotCount = 0;     // 0 when the buffer could not be created
  std::vector<std::uint8_t> free;  // one flag per slot: 1 free, 0 taken
  std::uint32_t freeHint = 0;      // every slot below it is taken
  std::shared_ptr<platform::gfx::VertexBuffer> buffer;
};

// Where a drawn object's vertices live: a slot of a pool entry, or a buffer of its own.
struct VertexBufferSlot {
  std::uint32_t index = 0;                // the slot, or the vertex count of an own buffer
  VertexBufferPoolEntry* entry = nullptr;  // none for an own buffer
  std::shared_ptr<platform::gfx::VertexBuffer> ownBuffer;
};

class CVertexBufferPool {
public:
  // Makes a managed buffer of length bytes with the usage flags for the drawn-vertex format;
  // none on failure.
  using BufferFactory = std::function<std::shared_ptr<platform::gfx::VertexBuffer>(
      platform::gfx::Device* device, std::uint32_t length, std::uint32_t usage)>;

  // A pool whose buffers come from the device (or from factory, for tests).
  explicit CVertexBufferPool(BufferFactory factory = {});
  CVertexBufferPool(const CVertexBufferPool&) = delete;
  CVertexBufferPool& operator=(const CVertexBufferPool&) = delete;

  // Storage for n vertices: nothing for 0, a pool slot while 2048 / n > 1, else an own buffer
  // (W200 when it cannot be made). What the slot held before is given back first.
  void AcquireStorage(platform::gfx::Device* device, VertexBufferSlot& slot, std::uint32_t n);
  // Takes a free slot of a shared buffer for n vertices, making a new buffer when none is free;
  // false (and W200) when that buffer cannot be made.
  bool Acquire(VertexBufferSlot& slot, platform::gfx::Device* device, std::uint32_t n);
  // Releases the slot's own buffer or frees its pool slot; the slot then holds nothing.
  void GiveBack(VertexBufferSlot& slot);
  // Frees the entries none of whose slots is taken (and those without slots); true when the pool
  // is empty afterwards.
  bool ReleaseUnused();

  // For tests and diagnostics: the entries for n vertices, front first.
  const std::list<VertexBufferPoolEntry>* EntriesFor(std::uint32_t n) const;
  // Whether no entry exists.
  bool IsEmpty() const { return entries_.empty(); }

  // Destroys a pool with its buffers (null does nothing); g_vertexBufferPool forgets it.
  static void Delete(CVertexBufferPool* pool);

private:
  // Takes the entry's lowest free slot into the slot record.
  void TakeSlot(VertexBufferSlot& slot, VertexBufferPoolEntry& entry);

  BufferFactory factory_;
  // Entry lists by vertex count; a list keeps its entries in place, so slots may point at them.
  std::map<std::uint32_t, std::list<VertexBufferPoolEntry>> entries_;
};

// The single pool, or null; lives as long as the main frame (or the headless host's run).
extern CVertexBufferPool* g_vertexBufferPool;
// Replaces the pool by an empty one.
void CreateVertexBufferPool();
