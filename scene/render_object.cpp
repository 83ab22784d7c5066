// Vertex storage and the common drawing set-up of drawn objects.
#include "scene/render_object.h"

#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"

namespace gfx = platform::gfx;

CRenderObject::~CRenderObject() {
  CMutexLock listLock(g_renderListMutex);
  CRenderObject::ReleaseDeviceObjects(nullptr);
}

void CRenderObject::ReleaseDeviceObjects(gfx::Device* /*device*/) {
  CMutexLock listLock(g_renderListMutex);
  // Without the pool its entries are gone too: only the own buffer is left to drop.
  if (g_vertexBufferPool) {
    g_vertexBufferPool->GiveBack(slot_);
  } else {
    slot_ = VertexBufferSlot{};
  }
}

void CRenderObject::RestoreDeviceObjects(gfx::Device* device) {
  CMutexLock listLock(g_renderListMutex);
  AcquireVertexBuffer(device);
  DrawnVertex* vertices = nullptr;
  LockVertexBuffer(&vertices);
  if (vertices) BuildGeometry(vertices);
  UnlockVertexBuffer();
}

void CRenderObject::AcquireVertexBuffer(gfx::Device* device) {
  CMutexLock listLock(g_renderListMutex);
  if (!g_vertexBufferPool) return;
  g_vertexBufferPool->GiveBack(slot_);
  g_vertexBufferPool->AcquireStorage(device, slot_, vertexCount_);
}

std::shared_ptr<gfx::VertexBuffer> CRenderObject::Buffer() const {
  return slot_.entry ? slot_.entry->buffer : slot_.ownBuffer;
}

std::uint32_t CRenderObject::BaseVertex() const {
  return slot_.entry ? slot_.index * slot_.entry->verticesPerSlot : 0;
}

gfx::Result CRenderObject::LockVertexBuffer(DrawnVertex** vertices) {
  *vertices = nullptr;
  const std::shared_ptr<gfx::VertexBuffer> buffer = Buffer();
  if (!buffer || vertexCount_ == 0) return gfx::Result::Ok;
  void* data = nullptr;
  const gfx::Result locked =
      buffer->Lock(BaseVertex() * kDrawnVertexSize, vertexCount_ * kDrawnVertexSize, &data);
  if (locked == gfx::Result::Ok) *vertices = static_cast<DrawnVertex*>(data);
  return locked;
}

void CRenderObject::UnlockVertexBuffer() {
  if (const std::shared_ptr<gfx::VertexBuffer> buffer = Buffer()) buffer->Unlock();
}

void CRenderObject::PrepareDraw(gfx::Device* device) {
  device->SetFVF(kDrawnVertexFvf);
  device->SetStreamSource(0, Buffer(), 0, kDrawnVertexSize);
  const gfx::Matrix world = gfx::MatrixFromDoubles(WorldMatrixCopy().m);
  device->SetTransform(gfx::TransformType::World, gfx::MatrixMultiply(world, GetScaleMatrix()));
}

void CRenderObject::GetBoundingBox(BoundingBox& box) { BoundingBoxSetEmpty(box); }

// --- The published box -----------------------------------------------------------------------------

void CRenderObject::PublishLocalBox(const BoundingBox& box) {
  const double values[kBoxValues] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
  const std::uint32_t count = boxCount_.load(std::memory_order_relaxed);
  boxCount_.store(count + 1, std::memory_order_relaxed);
  // Release stores: a reader that takes any of the new values also sees the odd count stored
  // before them, so its second look at the count tells it to read again.
  for (int i = 0; i < kBoxValues; ++i) publishedBox_[i].store(values[i], std::memory_order_release);
  boxCount_.store(count + 2, std::memory_order_release);
}

BoundingBox CRenderObject::PublishedLocalBox() const {
  double values[kBoxValues];
  for (;;) {
    const std::uint32_t before = boxCount_.load(std::memory_order_acquire);
    // Acquire loads: the count's second load cannot move ahead of them.
    for (int i = 0; i < kBoxValues; ++i) values[i] = publishedBox_[i].load(std::memory_order_acquire);
    if ((before & 1u) == 0 && boxCount_.load(std::memory_order_relaxed) == before) break;
  }
  return BoundingBox{Vector3{values[0], values[1], values[2]}, Vector3{values[3], values[4], values[5]}};
}
