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
    // Resetting also clears the entry pointer, which Buffer and BaseVertex would otherwise still
    // follow.
    slot_ = VertexBufferSlot{};
  }
}

void CRenderObject::RestoreDeviceObjects(gfx::Device* device) {
  // Held over all the steps, so no other holder of the mutex meets storage that is taken but not
  // yet filled. AcquireVertexBuffer locks it again, so the mutex must allow nested locking by one
  // thread.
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
  // Counted in vertices, not bytes: slot 3 of a buffer with 64 vertices per slot starts at vertex
  // 192, which LockVertexBuffer turns into byte 6144.
  return slot_.entry ? slot_.index * slot_.entry->verticesPerSlot : 0;
}

gfx::Result CRenderObject::LockVertexBuffer(DrawnVertex** vertices) {
  *vertices = nullptr;
  const std::shared_ptr<gfx::VertexBuffer> buffer = Buffer();
  // Having nothing to lock is no error, so callers must test the pointer and not just the result.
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
  // The stream is bound from the start of the buffer, so draw calls on a pooled object must add
  // BaseVertex().
  device->SetStreamSource(0, Buffer(), 0, kDrawnVertexSize);
  const gfx::Matrix world = gfx::MatrixFromDoubles(WorldMatrixCopy().m);
  // With row vectors the world matrix applies first, so the scale also stretches the object's
  // position.
  device->SetTransform(gfx::TransformType::World, gfx::MatrixMultiply(world, GetScaleMatrix()));
}

void CRenderObject::GetBoundingBox(BoundingBox& box) { BoundingBoxSetEmpty(box); }

// --- The published box -----------------------------------------------------------------------------

void CRenderObject::PublishLocalBox(const BoundingBox& box) {
  // PublishedLocalBox unpacks the six numbers in this same order; change both together.
  publishedBox_.Publish({box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z});
}

BoundingBox CRenderObject::PublishedLocalBox() const {
  double values[6];
  // Repeats while a publish is under way, so both corners come from the same box.
  publishedBox_.Read(values);
  return BoundingBox{Vector3{values[0], values[1], values[2]}, Vector3{values[3], values[4], values[5]}};
}
