/*
 * Works out vertex sizes and vertex counts from format flags and primitive types.
 */
#include "platform/gfx/gfx_types.h"

namespace platform::gfx {

std::uint32_t FvfStride(std::uint32_t fvf) {
  std::uint32_t size = 0;
  // With both position flags set, the 16-byte form wins.
  if (fvf & kFvfXyzRhw) {
    size += 16;
  } else if (fvf & kFvfXyz) {
    size += 12;
  } else {
    return 0;
  }
  // Position, normal and texture coordinates give 12 + 12 + 8 = 32.
  if (fvf & kFvfNormal) size += 12;
  if (fvf & kFvfDiffuse) size += 4;
  if (fvf & kFvfTex1) size += 8;
  return size;
}

std::uint32_t VerticesForPrimitives(PrimitiveType type, std::uint32_t count) {
  // Without this, an empty strip or fan would still ask for one or two vertices.
  if (count == 0) return 0;
  switch (type) {
    case PrimitiveType::LineList: return 2 * count;
    case PrimitiveType::LineStrip: return count + 1;
    case PrimitiveType::TriangleList: return 3 * count;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return count + 2;
  }
  return 0;
}

}  // namespace platform::gfx
