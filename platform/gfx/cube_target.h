// Cube textures that are drawn into, and the environment-map renderer that draws a scene into
// their six faces. Face images follow the same orientation as sampling by direction expects:
// a face drawn with a left-handed look-at along its axis (up +y for the side faces, -z for +y and
// +z for -y) is seen the right way round when sampled.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/gfx_types.h"
#include "platform/gfx/render_states.h"
#include "platform/gfx/texture.h"

namespace platform::gfx {

class Device;

// A cube texture of six square faces with one level, used as a render target; its contents live
// only on the render thread's side (black until drawn) and are lost with the context.
class CubeTexture final : public BaseTexture {
public:
  // Made by Device::CreateCubeTexture.
  CubeTexture(std::shared_ptr<DeviceCore> core, std::uint32_t edge, std::uint32_t usage, Format format,
              Pool pool)
      : BaseTexture(std::move(core), ResourceKind::CubeTexture, pool), edge_(edge), usage_(usage), format_(format) {}

  bool IsCube() const override { return true; }
  // Pixels along a face's side.
  std::uint32_t Edge() const { return edge_; }
  // The usage flags it was created with.
  std::uint32_t Usage() const { return usage_; }
  // Always A8R8G8B8.
  Format GetFormat() const { return format_; }
  // One level: there are no mipmaps.
  std::uint32_t Levels() const { return 1; }

private:
  const std::uint32_t edge_;
  const std::uint32_t usage_;
  const Format format_;
};

// Draws into the faces of cube textures of one edge length, with a depth-stencil buffer of its
// own (a default-pool resource: release it before a Reset). Render thread only. Usage:
// BeginCube, then for each face Face and the draws, then End.
class EnvMapRenderer final : public Resource {
public:
  // Made by Device::CreateEnvMapRenderer; must not outlive the device.
  EnvMapRenderer(Device& device, std::shared_ptr<DeviceCore> core, std::uint32_t edge);

  // The face size it draws.
  std::uint32_t Edge() const { return edge_; }
  // Starts drawing into a cube of the renderer's edge length and begins a scene.
  Result BeginCube(std::shared_ptr<CubeTexture> cube);
  // Sends the following draws and clears to one face; the viewport becomes the whole face. The
  // mip filter is accepted for form's sake: cube textures have one level.
  Result Face(CubeFace face, TextureFilter mipFilter);
  // Ends the scene and returns drawing to the back buffer with the viewport it had before.
  Result End(TextureFilter mipFilter);

private:
  Device& device_;
  const std::uint32_t edge_;
  std::shared_ptr<CubeTexture> cube_;
  Viewport savedViewport_;
};

}  // namespace platform::gfx
