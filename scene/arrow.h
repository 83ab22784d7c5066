// The script class `Arrow`: a solid arrow (a shaft with a conical head) along its local +z axis,
// placed and turned like any shape. Its size (sx, sy, sz) gives the radii of the head's base along
// x and y and the total length; the shaft's radii are a third of the head's.
#pragma once

#include "scene/texture_parts.h"
#include "scene/vb.h"

class CArrow : public CVB {
public:
  // Segments around the axis.
  static constexpr int kSegments = 12;
  // Shaft side and head back ring 2 (n + 1) each, head cone and bottom cap n + 2 each.
  static constexpr std::uint32_t kVertexCount = 4 * (kSegments + 1) + 2 * (kSegments + 2);
  // Texture parts: 0 the shaft's side, 1 kept but unused, 2 the head, 3 the shaft's bottom cap.
  static constexpr int kPartCount = 4;

  // An optional size vector, then an optional position (as every visual body).
  explicit CArrow(const ValueList& args);

  std::wstring AsTypeName() override { return L"Arrow"; }

  // --- Render table ---
  void BuildGeometry(DrawnVertex* vertices) override;
  // The shaft, the head's back and cone, and the bottom cap, each section with its part's texture.
  void Draw(platform::gfx::Device* device) override;
  bool SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) override;
  CTexture* GetPartTexture(int part) override { return parts_.Texture(part); }
  TextureMapping PartMapping(int part) const { return parts_.Mapping(part); }

  // The head's length for a size: half the length, at most twice the base's radius.
  static double HeadLength(const Vector3& size);

private:
  CTextureParts parts_{kPartCount, DrawStateMutex()};
};
