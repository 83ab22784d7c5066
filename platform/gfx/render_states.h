// The names and values of the device's render states, sampler states and texture stage states.
// Every state holds one 32-bit value, as the drawing code's state blocks record them; the value
// enums below convert to it through StateValue.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform::gfx {

// Render states (value kinds in brackets).
enum class RenderState : std::uint8_t {
  ZEnable,                 // depth test on (bool)
  ZWriteEnable,            // depth writes (bool)
  ZFunc,                   // depth comparison (Compare)
  ShadeMode,               // flat or Gouraud colours (ShadeMode)
  AlphaTestEnable,         // discard by alpha (bool)
  AlphaRef,                // alpha reference, 0 to 255
  AlphaFunc,               // alpha comparison (Compare)
  AlphaBlendEnable,        // blending (bool)
  SrcBlend,                // source blend factor (Blend)
  DestBlend,               // destination blend factor (Blend)
  CullMode,                // which winding is culled (Cull)
  Clipping,                // accepted and ignored: primitives are always clipped
  Lighting,                // vertex lighting (bool)
  Ambient,                 // global ambient colour (ArgbColor)
  SpecularEnable,          // add specular highlights (bool)
  LocalViewer,             // halfway vector toward the camera position, not along z (bool)
  DiffuseMaterialSource,   // where the diffuse colour comes from (MaterialSource)
  SpecularMaterialSource,  // where the specular colour comes from (MaterialSource)
  StencilEnable,           // stencil test (bool)
  StencilFunc,             // stencil comparison (Compare)
  StencilRef,              // stencil reference value
  StencilMask,             // mask of the comparison
  StencilWriteMask,        // mask of stencil writes
  StencilFail,             // operation when the stencil test fails (StencilOp)
  StencilZFail,            // operation when stencil passes and depth fails (StencilOp)
  StencilPass,             // operation when both pass (StencilOp)
  DepthBias,               // float bits added to the depth (see FloatBits)
  kCount
};
inline constexpr std::size_t kRenderStateCount = static_cast<std::size_t>(RenderState::kCount);

// Culling: Clockwise culls the triangles that appear clockwise on the screen.
enum class Cull : std::uint32_t { None, Clockwise, CounterClockwise };
// Comparisons: the test passes when (new value OP stored value).
enum class Compare : std::uint32_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
// Blend factors.
enum class Blend : std::uint32_t {
  Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor
};
// Stencil operations; the Sat forms stop at 0 and 255, Incr and Decr wrap around.
enum class StencilOp : std::uint32_t { Keep, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };
// Colour interpolation: Flat takes each triangle's first vertex.
enum class ShadeMode : std::uint32_t { Flat, Gouraud };
// Colour sources of lighting: the material, or the vertex colour when the vertex has one.
enum class MaterialSource : std::uint32_t { Material, Color1, Color2 };

// Sampler states of sampler 0.
enum class SamplerState : std::uint8_t { AddressU, AddressV, AddressW, MagFilter, MinFilter, MipFilter, kCount };
inline constexpr std::size_t kSamplerStateCount = static_cast<std::size_t>(SamplerState::kCount);

// Texture addressing outside 0 to 1.
enum class TextureAddress : std::uint32_t { Wrap, Mirror, Clamp };
// Texture filters; textures have one level, so a mip filter changes nothing.
enum class TextureFilter : std::uint32_t { None, Point, Linear };

// Texture stage states of stage 0.
enum class TextureStageState : std::uint8_t {
  ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, TexCoordIndex, TextureTransformFlags, kCount
};
inline constexpr std::size_t kTextureStageStateCount = static_cast<std::size_t>(TextureStageState::kCount);

// Stage operations.
enum class TextureOp : std::uint32_t {
  Disable,            // the stage passes the diffuse colour through
  SelectArg1,         // argument 1
  SelectArg2,         // argument 2
  Modulate,           // argument 1 x argument 2
  BlendDiffuseAlpha,  // argument 1 x diffuse alpha + argument 2 x (1 - diffuse alpha)
};
// Stage arguments; an empty stage's Texture argument is white.
enum class TextureArg : std::uint32_t { Current, Diffuse, Texture };

// Values of TexCoordIndex: the vertex's coordinate set 0, or the camera-space reflection vector.
enum class TexCoordSource : std::uint32_t { Set0 = 0, CameraSpaceReflectionVector = 0x30000 };
// Values of TextureTransformFlags. There is no texture matrix: Count3 only tells that three
// coordinates (a cube lookup) are used.
enum class TextureTransform : std::uint32_t { Disable = 0, Count3 = 3 };

// The 32-bit value of a state, from a number, a truth value or one of the value enums.
struct StateValue {
  std::uint32_t raw;
  constexpr StateValue(std::uint32_t v) : raw(v) {}
  constexpr StateValue(int v) : raw(static_cast<std::uint32_t>(v)) {}
  constexpr StateValue(bool v) : raw(v ? 1u : 0u) {}
  template <class E>
    requires std::is_enum_v<E>
  constexpr StateValue(E e) : raw(static_cast<std::uint32_t>(e)) {}
};

// The bits of a float, for the float-valued DepthBias state.
constexpr std::uint32_t FloatBits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace platform::gfx
