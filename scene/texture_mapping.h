// How a textured shape lays a texture on one of its parts: flipped along u or v, mirrored or
// wrapped at the edges, and scaled. The flags come from `useTexture`.
#pragma once

#include <cstdint>

// The mapping bits of `useTexture`'s flags.
inline constexpr int kMappingFlipU = 0x1000;
inline constexpr int kMappingFlipV = 0x2000;
inline constexpr int kMappingMirror = 0x4000;
inline constexpr int kMappingBits = kMappingFlipU | kMappingFlipV | kMappingMirror;

struct TextureMapping {
  std::uint8_t flipU = 0;
  std::uint8_t flipV = 0;
  std::uint8_t mirror = 0;  // mirrored instead of wrapped addressing
  float scaleU = 1.0f;
  float scaleV = 1.0f;

  // Stores the flags' three bits and both scales; true when any of the five differed, so that the
  // shape rebuilds its texture coordinates only on a change.
  bool Update(int flags, float newScaleU, float newScaleV) {
    const TextureMapping next{static_cast<std::uint8_t>((flags & kMappingFlipU) != 0),
                              static_cast<std::uint8_t>((flags & kMappingFlipV) != 0),
                              static_cast<std::uint8_t>((flags & kMappingMirror) != 0), newScaleU, newScaleV};
    const bool changed = next.flipU != flipU || next.flipV != flipV || next.mirror != mirror ||
                         next.scaleU != scaleU || next.scaleV != scaleV;
    *this = next;
    return changed;
  }
  // The texture coordinate of a shape's natural coordinate t along u or v.
  float U(float t) const { return scaleU * (flipU ? 1.0f - t : t); }
  float V(float t) const { return scaleV * (flipV ? 1.0f - t : t); }
};
