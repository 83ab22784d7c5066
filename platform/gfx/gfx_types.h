// The small value types of the graphics device: results, formats, pools, colours, vectors,
// viewports, vertex formats and primitive kinds.
#pragma once

#include <cstdint>

namespace platform::gfx {

// What a device call reports. Drawing calls report DeviceLost while the device is lost or waits
// for its reset; nothing is drawn then.
enum class Result {
  Ok,
  DeviceLost,      // the context is gone; TestCooperativeLevel tells when a Reset may follow
  DeviceNotReset,  // the device can be reset now
  InvalidDevice,   // there is no usable device at all
  InvalidCall,     // the call is not allowed now (wrong thread, bad argument, resources alive)
  NotAvailable,    // the system cannot give what was asked (no display, no OpenGL 3.3)
};

// Pixel formats. Textures store A8R8G8B8 texels as 32-bit 0xAARRGGBB values (bytes B, G, R, A
// in memory); the back buffer has no alpha (X8R8G8B8) and its depth-stencil buffer is D24S8.
enum class Format { A8R8G8B8, X8R8G8B8, D24S8 };

// Where a resource lives. Managed resources keep their contents across a device reset; default
// resources must be released before a Reset and created again after it.
enum class Pool { Default, Managed };

// How a resource is used; stored for the callers' sake, it changes nothing in the drawing.
enum Usage : std::uint32_t {
  kUsageNone = 0,
  kUsageRenderTarget = 0x1,
  kUsageWriteOnly = 0x8,
  kUsageDoNotClip = 0x20,
};

// A colour of four floats, red first; 1.0 is full intensity.
struct ColorValue {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// A 32-bit colour 0xAARRGGBB.
using ArgbColor = std::uint32_t;

// Builds 0xAARRGGBB from bytes.
constexpr ArgbColor MakeArgb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// The four bytes of an ARGB colour divided by 255.
constexpr ColorValue ToColorValue(ArgbColor c) {
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

// A point or a direction in single precision.
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// The part of the render target that drawing and clearing reach, in pixels from the top-left
// corner, with the depth range it maps to.
struct Viewport {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
};

// Vertex format flags; a vertex holds the flagged fields in this order.
enum Fvf : std::uint32_t {
  kFvfXyz = 0x002,     // position x, y, z (3 floats)
  kFvfXyzRhw = 0x004,  // pre-transformed position: pixel x, y, depth z, reciprocal w (4 floats)
  kFvfNormal = 0x010,  // normal x, y, z (3 floats)
  kFvfDiffuse = 0x040, // diffuse colour, one ArgbColor
  kFvfTex1 = 0x100,    // one texture coordinate pair u, v (2 floats)
};

// Bytes per vertex of a vertex format (0 when it has no position).
std::uint32_t FvfStride(std::uint32_t fvf);

// What DrawPrimitive draws from consecutive vertices.
enum class PrimitiveType { LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

// Vertices that count primitives of a type need.
std::uint32_t VerticesForPrimitives(PrimitiveType type, std::uint32_t count);

// What Clear clears.
enum ClearFlags : std::uint32_t {
  kClearTarget = 0x1,
  kClearZBuffer = 0x2,
  kClearStencil = 0x4,
};

// The faces of a cube texture, in the order their indexes 0 to 5 name them.
enum class CubeFace { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

}  // namespace platform::gfx
