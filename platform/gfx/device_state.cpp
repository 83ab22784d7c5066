/*
 * Builds the default device state and changes it one entry at a time. DefaultDeviceState fills a
 * whole DeviceState; ApplyEntry then finds out which kind of call a StateEntry holds and writes
 * the matching part. Neither function locks, so the caller must guard the state. Replaced textures
 * and streams are handed back through released, which has to outlive the caller's lock.
 */
#include "platform/gfx/device_state.h"

#include <type_traits>

namespace platform::gfx {

namespace {

// The enum's numeric value is used as the array index without a bounds check, so each array must
// cover its whole enum.
template <class Array, class Key>
void Put(Array& states, Key key, StateValue value) {
  states[static_cast<std::size_t>(key)] = value.raw;
}

}  // namespace

DeviceState DefaultDeviceState(std::uint32_t backBufferWidth, std::uint32_t backBufferHeight) {
  // Whatever is not set below keeps its member default: no texture or stream, a stride and fvf of
  // 0, and the back buffer as target.
  DeviceState s;
  auto& rs = s.renderStates;
  Put(rs, RenderState::ZEnable, true);  // the device always has a depth-stencil buffer
  Put(rs, RenderState::ZWriteEnable, true);
  Put(rs, RenderState::ZFunc, Compare::LessEqual);
  Put(rs, RenderState::ShadeMode, ShadeMode::Gouraud);
  Put(rs, RenderState::AlphaTestEnable, false);
  Put(rs, RenderState::AlphaRef, 0);
  Put(rs, RenderState::AlphaFunc, Compare::Always);
  Put(rs, RenderState::AlphaBlendEnable, false);
  // One and Zero give source x 1 + destination x 0, so turning blending on alone still overwrites
  // the target.
  Put(rs, RenderState::SrcBlend, Blend::One);
  Put(rs, RenderState::DestBlend, Blend::Zero);
  Put(rs, RenderState::CullMode, Cull::CounterClockwise);
  Put(rs, RenderState::Clipping, true);
  Put(rs, RenderState::Lighting, true);
  Put(rs, RenderState::Ambient, 0);
  Put(rs, RenderState::SpecularEnable, false);
  Put(rs, RenderState::LocalViewer, true);
  Put(rs, RenderState::DiffuseMaterialSource, MaterialSource::Color1);
  Put(rs, RenderState::SpecularMaterialSource, MaterialSource::Color2);
  Put(rs, RenderState::StencilEnable, false);
  Put(rs, RenderState::StencilFunc, Compare::Always);
  Put(rs, RenderState::StencilRef, 0);
  Put(rs, RenderState::StencilMask, 0xFFFFFFFFu);
  Put(rs, RenderState::StencilWriteMask, 0xFFFFFFFFu);
  Put(rs, RenderState::StencilFail, StencilOp::Keep);
  Put(rs, RenderState::StencilZFail, StencilOp::Keep);
  Put(rs, RenderState::StencilPass, StencilOp::Keep);
  // The slots hold 32-bit integers, so a float state goes in through FloatBits; passing the float
  // as a number would lose its fraction.
  Put(rs, RenderState::DepthBias, FloatBits(0.0f));

  auto& ss = s.samplerStates;
  Put(ss, SamplerState::AddressU, TextureAddress::Wrap);
  Put(ss, SamplerState::AddressV, TextureAddress::Wrap);
  Put(ss, SamplerState::AddressW, TextureAddress::Wrap);
  Put(ss, SamplerState::MagFilter, TextureFilter::Point);
  Put(ss, SamplerState::MinFilter, TextureFilter::Point);
  Put(ss, SamplerState::MipFilter, TextureFilter::None);

  auto& ts = s.stageStates;
  Put(ts, TextureStageState::ColorOp, TextureOp::Modulate);
  Put(ts, TextureStageState::ColorArg1, TextureArg::Texture);
  Put(ts, TextureStageState::ColorArg2, TextureArg::Current);
  // Alpha comes from the texture alone; SelectArg1 ignores AlphaArg2, while colour is the product
  // of both arguments.
  Put(ts, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  Put(ts, TextureStageState::AlphaArg1, TextureArg::Texture);
  Put(ts, TextureStageState::AlphaArg2, TextureArg::Current);
  Put(ts, TextureStageState::TexCoordIndex, TexCoordSource::Set0);
  Put(ts, TextureStageState::TextureTransformFlags, TextureTransform::Disable);

  // Covers the whole back buffer, which fits because the default target has no cube.
  s.viewport = {0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
  return s;
}

Result ApplyEntry(DeviceState& state, const StateEntry& entry, std::uint32_t targetWidth,
                  std::uint32_t targetHeight, ReleasedResources& released) {
  return std::visit(
      [&](const auto& e) -> Result {
        using E = std::decay_t<decltype(e)>;
        // The entry types have different members, so the choice is made at compile time; with a
        // plain if, the other branches would not compile.
        if constexpr (std::is_same_v<E, RenderStateEntry>) {
          Put(state.renderStates, e.state, e.value);
        } else if constexpr (std::is_same_v<E, SamplerStateEntry>) {
          Put(state.samplerStates, e.state, e.value);
        } else if constexpr (std::is_same_v<E, StageStateEntry>) {
          Put(state.stageStates, e.state, e.value);
        } else if constexpr (std::is_same_v<E, TransformEntry>) {
          if (e.type == TransformType::World) state.world = e.matrix;
          if (e.type == TransformType::View) state.view = e.matrix;
          if (e.type == TransformType::Projection) state.projection = e.matrix;
        } else if constexpr (std::is_same_v<E, MaterialEntry>) {
          state.material = e.material;
        } else if constexpr (std::is_same_v<E, LightEntry>) {
          state.lights.Set(e.index, e.light);
        } else if constexpr (std::is_same_v<E, LightEnableEntry>) {
          state.lights.Enable(e.index, e.enable);
        } else if constexpr (std::is_same_v<E, TextureEntry>) {
          // The old pointer may be the last reference. Overwriting it directly would run the
          // destructor under the caller's mutex, which that destructor locks again.
          if (state.texture) released.push_back(std::move(state.texture));
          state.texture = e.texture;
        } else if constexpr (std::is_same_v<E, ViewportEntry>) {
          // The far edge may touch the target's but not pass it: on a target 100 wide, x 60 with
          // width 40 is accepted and x 61 is refused. In 32 bits, x 0xFFFFFFFF with width 2 would
          // add up to 1.
          const Viewport& v = e.viewport;
          // Widened so that huge sizes cannot wrap around and pass.
          if (v.width == 0 || v.height == 0 ||
              std::uint64_t{v.x} + v.width > targetWidth || std::uint64_t{v.y} + v.height > targetHeight) {
            return Result::InvalidCall;
          }
          state.viewport = v;
        } else if constexpr (std::is_same_v<E, FvfEntry>) {
          state.fvf = e.fvf;
        } else if constexpr (std::is_same_v<E, StreamEntry>) {
          // Binding the same buffer again is fine, since the entry holds its own reference; a null
          // buffer unbinds the stream.
          if (state.stream) released.push_back(std::move(state.stream));
          state.stream = e.buffer;
          state.streamOffset = e.offset;
          state.streamStride = e.stride;
        }
        return Result::Ok;
      },
      entry);
}

}  // namespace platform::gfx
