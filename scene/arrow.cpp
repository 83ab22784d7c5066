// Arrows: geometry of the four sections and their draw calls.
#include "scene/arrow.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/device.h"
#include "scene/texture.h"

namespace gfx = platform::gfx;

namespace {

constexpr float kTwoPi = 6.2831855f;

// One ring position around the axis at segment k.
struct RingPoint {
  float s;
  float c;
};

RingPoint Ring(int k) {
  const float t = static_cast<float>(k) * kTwoPi / static_cast<float>(CArrow::kSegments);
  return {std::sin(t), std::cos(t)};
}

DrawnVertex Vertex(gfx::Vec3 position, gfx::Vec3 normal, float u, float v) { return {position, normal, u, v}; }

}  // namespace

CArrow::CArrow(const ValueList& args) : CVB(args) { SetVertexCount(kVertexCount); }

double CArrow::HeadLength(const Vector3& size) {
  return std::min(size.z / 2.0, 2.0 * std::sqrt(size.x * size.x + size.y * size.y));
}

void CArrow::BuildGeometry(DrawnVertex* out) {
  constexpr int n = kSegments;
  const Vector3 size = SizeCopy();
  const auto sx = static_cast<float>(size.x);
  const auto sy = static_cast<float>(size.y);
  const auto sz = static_cast<float>(size.z);
  const auto r = static_cast<float>(HeadLength(size));
  const float z0 = sz - r;
  // The caps map the ellipse onto the texture's inscribed circle; a flat radius maps to a point.
  const float qu = sx != 0.0f ? 1.0f / 3.0f : 0.0f;
  const float qv = sy != 0.0f ? 1.0f / 3.0f : 0.0f;
  const TextureMapping shaft = parts_.Mapping(0);
  const TextureMapping head = parts_.Mapping(2);
  const TextureMapping cap = parts_.Mapping(3);
  const gfx::Vec3 back{0.0f, 0.0f, -1.0f};

  // Shaft side: a strip between the head's base and z = 0.
  for (int k = 0; k <= n; ++k) {
    const auto [s, c] = Ring(k);
    const float u = shaft.U(static_cast<float>(k) / n);
    *out++ = Vertex({s * sx / 3, c * sy / 3, z0}, {s, c, 0.0f}, u, (shaft.flipV ? 1.0f : 0.0f) * shaft.scaleV);
    *out++ = Vertex({s * sx / 3, c * sy / 3, 0.0f}, {s, c, 0.0f}, u, (shaft.flipV ? 0.0f : 1.0f) * shaft.scaleV);
  }
  // The head's back: a ring strip from the shaft out to the head's rim, facing -z.
  for (int k = 0; k <= n; ++k) {
    const auto [s, c] = Ring(k);
    *out++ = Vertex({s * sx / 3, c * sy / 3, z0}, back, head.U(qu * s / 2 + 0.5f), head.V(qv * c / 2 + 0.5f));
    *out++ = Vertex({s * sx, c * sy, z0}, back, head.U((s + 1) / 2), head.V((c + 1) / 2));
  }
  // The head's cone: a fan from the tip over the rim.
  *out++ = Vertex({0.0f, 0.0f, sz}, {0.0f, 0.0f, 1.0f}, head.scaleU / 2, head.scaleV / 2);
  for (int k = 0; k <= n; ++k) {
    const auto [s, c] = Ring(k);
    *out++ = Vertex({s * sx, c * sy, z0}, {s, c, 0.0f}, head.U((s + 1) / 2), head.V((c + 1) / 2));
  }
  // The shaft's bottom cap: a fan at z = 0, facing -z.
  *out++ = Vertex({0.0f, 0.0f, 0.0f}, back, cap.scaleU / 2, cap.scaleV / 2);
  for (int k = 0; k <= n; ++k) {
    const auto [s, c] = Ring(k);
    *out++ = Vertex({s * sx / 3, c * sy / 3, 0.0f}, back, cap.U(qu * s / 2 + 0.5f), cap.V(qv * c / 2 + 0.5f));
  }
}

void CArrow::Draw(gfx::Device* device) {
  if (!IsVisible()) return;
  PrepareDraw(device);
  constexpr std::uint32_t n = kSegments;
  const std::uint32_t b = BaseVertex();
  parts_.Apply(device, 0);
  device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, b, 2 * n);
  parts_.Apply(device, 2);
  device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, b + 2 * n + 2, 2 * n);
  device->DrawPrimitive(gfx::PrimitiveType::TriangleFan, b + 4 * n + 4, n);
  parts_.Apply(device, 3);
  device->DrawPrimitive(gfx::PrimitiveType::TriangleFan, b + 5 * n + 6, n);
}

bool CArrow::SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) {
  return parts_.Set(this, texture, part, flags, scaleU, scaleV);
}
