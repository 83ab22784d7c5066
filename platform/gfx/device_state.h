// The device's state as plain data: render, sampler and stage states, transforms, material, the
// light table, the bound texture and vertex stream, the viewport and the render target. One
// instance lives in the device behind its mutex; state-setting calls become StateEntry values
// that are either applied to it or recorded into a state block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/gfx/lights.h"
#include "platform/gfx/matrices.h"
#include "platform/gfx/render_states.h"

namespace platform::gfx {

class BaseTexture;
class CubeTexture;
class VertexBuffer;

// The transforms a draw uses.
enum class TransformType { World, View, Projection };

// Where drawing goes: the back buffer, or one face of a cube texture with its depth buffer.
struct RenderTarget {
  std::shared_ptr<CubeTexture> cube;  // none: the back buffer
  CubeFace face = CubeFace::PositiveX;
  std::uint64_t depthId = 0;  // the depth buffer of the environment-map renderer drawing
};

// The states, transforms and material that every draw takes over as they are.
struct PipelineStates {
  std::array<std::uint32_t, kRenderStateCount> renderStates{};
  std::array<std::uint32_t, kSamplerStateCount> samplerStates{};
  std::array<std::uint32_t, kTextureStageStateCount> stageStates{};
  Matrix world;
  Matrix view;
  Matrix projection;
  Material material;
};

// The device state; copied as a whole into each draw.
struct DeviceState : PipelineStates {
  LightTable lights;
  std::shared_ptr<BaseTexture> texture;
  std::shared_ptr<VertexBuffer> stream;
  std::uint32_t streamOffset = 0;
  std::uint32_t streamStride = 0;
  std::uint32_t fvf = 0;
  Viewport viewport;
  RenderTarget target;

  // Reads and writes of single states.
  std::uint32_t Get(RenderState s) const { return renderStates[static_cast<std::size_t>(s)]; }
  std::uint32_t Get(SamplerState s) const { return samplerStates[static_cast<std::size_t>(s)]; }
  std::uint32_t Get(TextureStageState s) const { return stageStates[static_cast<std::size_t>(s)]; }
};

// The state a fresh or reset device starts with, for a back buffer of the given size.
DeviceState DefaultDeviceState(std::uint32_t backBufferWidth, std::uint32_t backBufferHeight);

// One state-setting call.
struct RenderStateEntry {
  RenderState state;
  std::uint32_t value;
};
struct SamplerStateEntry {
  SamplerState state;
  std::uint32_t value;
};
struct StageStateEntry {
  TextureStageState state;
  std::uint32_t value;
};
struct TransformEntry {
  TransformType type;
  Matrix matrix;
};
struct MaterialEntry {
  Material material;
};
struct LightEntry {
  std::uint32_t index;
  Light light;
};
struct LightEnableEntry {
  std::uint32_t index;
  bool enable;
};
struct TextureEntry {
  std::shared_ptr<BaseTexture> texture;
};
struct ViewportEntry {
  Viewport viewport;
};
struct FvfEntry {
  std::uint32_t fvf;
};
struct StreamEntry {
  std::shared_ptr<VertexBuffer> buffer;
  std::uint32_t offset;
  std::uint32_t stride;
};
using StateEntry = std::variant<RenderStateEntry, SamplerStateEntry, StageStateEntry, TransformEntry,
                                MaterialEntry, LightEntry, LightEnableEntry, TextureEntry, ViewportEntry,
                                FvfEntry, StreamEntry>;

// Resources a state change let go of. Destroying a resource takes the device mutex, so they are
// kept here until the caller has released it.
using ReleasedResources = std::vector<std::shared_ptr<const void>>;

// Applies one call to the state. A viewport that does not fit into the current render target
// (of targetWidth x targetHeight pixels) is refused with InvalidCall and changes nothing.
Result ApplyEntry(DeviceState& state, const StateEntry& entry, std::uint32_t targetWidth,
                  std::uint32_t targetHeight, ReleasedResources& released);

}  // namespace platform::gfx
