// The buffers of stencil shadows, one set per device: the shadow-volume buffer that every caster
// fills in turn with its volume (12-byte positions, at most 32000 of them) and a quad covering
// the back buffer.
//
// Threads: made and released with the render view's device objects; filled and drawn on the
// render thread under g_renderListMutex.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/device.h"
#include "scene/poly_mesh.h"

class CShadowBuffers {
public:
  // 32000 positions of 12 bytes.
  static constexpr std::uint32_t kVolumeBytes = 384000;
  // Four pre-transformed vertices of 20 bytes.
  static constexpr std::uint32_t kQuadBytes = 80;

  // Makes both buffers for a back buffer of the given size (releasing any first); a buffer that
  // cannot be made is reported as W200 and left out.
  void Create(platform::gfx::Device* device, std::uint32_t width, std::uint32_t height);
  void Release();
  // Draws the last volume written as a triangle list with the given world transform; nothing
  // without a volume buffer.
  void DrawVolume(platform::gfx::Device* device, const platform::gfx::Matrix& world);

  // Where the casters write their volume.
  ShadowVolumeTarget& Volume() { return volume_; }
  bool HasQuad() const { return quad_ != nullptr; }

private:
  ShadowVolumeTarget volume_;
  std::shared_ptr<platform::gfx::VertexBuffer> quad_;
};
