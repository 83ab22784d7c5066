/*
 * Creates, releases and draws the vertex buffers for stencil shadows. Create fills the screen quad
 * once, while the volume buffer starts empty and gets its vertices and their count from the
 * casters through Volume(). DrawVolume then draws what was written last, so each volume has to be
 * drawn before the next caster overwrites it.
 */
#include "scene/shadow_buffers.h"

#include <cstring>

#include "platform/gfx/vertex_buffer.h"
#include "script/main_frame.h"
#include "script/messages.h"

namespace gfx = platform::gfx;

namespace {

// A pre-transformed, coloured vertex of the screen quad.
struct QuadVertex {
  float x, y, z, rhw;
  gfx::ArgbColor diffuse;
};
static_assert(sizeof(QuadVertex) == 20, "a quad vertex is 20 bytes");

// Black with alpha 0x7F, 127 of 255, or about half opaque.
constexpr gfx::ArgbColor kQuadColour = 0x7F000000;

}  // namespace

void CShadowBuffers::Create(gfx::Device* device, std::uint32_t width, std::uint32_t height) {
  Release();
  volume_.buffer = device->CreateVertexBuffer(kVolumeBytes, gfx::kUsageWriteOnly | gfx::kUsageDoNotClip,
                                              gfx::kFvfXyz, gfx::Pool::Managed);
  // A missing volume buffer does not end the set-up: the quad is still made, and DrawVolume
  // returns early.
  if (!volume_.buffer) OutputMessageOf(kMsgOutOfMemory);
  quad_ = device->CreateVertexBuffer(kQuadBytes, gfx::kUsageWriteOnly, gfx::kFvfXyzRhw | gfx::kFvfDiffuse,
                                     gfx::Pool::Managed);
  if (!quad_) {
    OutputMessageOf(kMsgOutOfMemory);
    return;
  }
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  const QuadVertex corners[4] = {
      {0, h, 0, 1, kQuadColour}, {0, 0, 0, 1, kQuadColour}, {w, h, 0, 1, kQuadColour}, {w, 0, 0, 1, kQuadColour}};
  void* data = nullptr;
  if (quad_->Lock(0, 0, &data) != gfx::Result::Ok) return;
  std::memcpy(data, corners, sizeof corners);
  quad_->Unlock();
}

void CShadowBuffers::Release() {
  volume_.buffer.reset();
  volume_.vertexCount = 0;
  quad_.reset();
}

void CShadowBuffers::DrawVolume(gfx::Device* device, const gfx::Matrix& world) {
  if (!volume_.buffer) return;
  device->SetFVF(gfx::kFvfXyz);
  device->SetStreamSource(0, volume_.buffer, 0, 12);
  device->SetTransform(gfx::TransformType::World, world);
  // Three vertices make a triangle, so a count of 36 draws 12.
  device->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, volume_.vertexCount / 3);
}
