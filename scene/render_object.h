// The base of every object the render view draws: its render interface answers AsRenderObject,
// so registration files it among the drawables. It owns the object's vertex storage (a slot of a
// shared pool buffer or a buffer of its own) and the drawing set-up common to all drawn objects;
// the derived classes write their vertices and issue their draw calls.
//
// Threads: the storage is taken, filled and given back under g_renderListMutex (registration,
// device restore and release, the render thread's drawing), which also guards the slot record.
// The box in the object's own axes is published as the placement is: the thread that changes the
// object writes a copy through a sequence count, and other threads (zoom to fit on the
// user-interface thread) read it whole without waiting for the writer or holding it up.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/gfx/gfx_types.h"
#include "platform/gfx/lights.h"
#include "scene/graphic_object.h"
#include "scene/vertex_buffer_pool.h"

class CTexture;
struct ShadowVolumeTarget;

// One vertex of a drawn object: position, normal, one texture coordinate pair (format 0x112).
struct DrawnVertex {
  platform::gfx::Vec3 position;
  platform::gfx::Vec3 normal;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(DrawnVertex) == kDrawnVertexSize, "a drawn vertex is 32 bytes");

class CRenderObject : public CGraphicObject {
public:
  CRenderObject() = default;
  // Gives the storage back.
  ~CRenderObject() override;

  // --- Render table ---
  CRenderObject* AsRenderObject() override { return this; }
  // Gives the pool slot back or releases the own buffer.
  void ReleaseDeviceObjects(platform::gfx::Device* device) override;
  // Takes storage and writes the vertices into it.
  void RestoreDeviceObjects(platform::gfx::Device* device) override;
  // Writes the object's VertexCount() vertices; nothing here.
  virtual void BuildGeometry(DrawnVertex* /*vertices*/) {}
  // Gives back what it holds, then takes storage for its vertex count: a pool slot for small
  // objects, else a buffer of its own.
  virtual void AcquireVertexBuffer(platform::gfx::Device* device);
  // The object's vertices for writing; Ok without a pointer when it has no storage.
  platform::gfx::Result LockVertexBuffer(DrawnVertex** vertices);
  void UnlockVertexBuffer();
  // Vertex format, stream and world transform (the object's world matrix times the scale matrix).
  virtual void PrepareDraw(platform::gfx::Device* device);
  // The material the object draws with; none here.
  virtual std::optional<platform::gfx::Material> GetRenderMaterial() { return std::nullopt; }
  // The world box the object is drawn in, for any thread; the empty box here.
  virtual void GetBoundingBox(BoundingBox& box);
  // The box in the object's own axes as last published; the empty box before the first. For any
  // thread.
  BoundingBox PublishedLocalBox() const;
  // The size vector of objects that have one; nothing here.
  virtual void SetSizeVector(const Vector3& /*size*/) {}
  virtual void GetSizeVector(Vector3& /*size*/) {}
  // Puts a texture (or none) on a part with its mapping; false when the object has no such part.
  virtual bool SetPartTexture(CTexture* /*texture*/, int /*part*/, int /*flags*/, float /*scaleU*/,
                              float /*scaleV*/) {
    return false;
  }
  virtual CTexture* GetPartTexture(int /*part*/) { return nullptr; }
  // Writes the object's shadow volume for a light at the world position into the target, in the
  // object's own coordinates; false when it casts no shadow (as here).
  virtual bool BuildShadowVolume(ShadowVolumeTarget& /*target*/, const Vector3& /*lightPosition*/) { return false; }

  // --- For the draw calls ---
  // The first vertex of the object in the bound stream: its slot's start, 0 for an own buffer.
  std::uint32_t BaseVertex() const;
  std::uint32_t VertexCount() const { return vertexCount_; }
  // Whether the object has storage (tests).
  bool HasVertexStorage() const { return slot_.entry != nullptr || slot_.ownBuffer != nullptr; }

protected:
  // Set by each derived class's constructor; 0 means no storage.
  void SetVertexCount(std::uint32_t count) { vertexCount_ = count; }
  // For the thread that changes the object: replaces the published box (the writer's side of the
  // sequence count).
  void PublishLocalBox(const BoundingBox& box);

  // The buffer that holds the object's vertices, or none.
  std::shared_ptr<platform::gfx::VertexBuffer> Buffer() const;

private:
  VertexBufferSlot slot_;  // under g_renderListMutex
  std::uint32_t vertexCount_ = 0;
  // The published box: min x, y, z, then max x, y, z.
  CPublishedValues<6> publishedBox_{{1.0, 1.0, 1.0, -1.0, -1.0, -1.0}};
};
