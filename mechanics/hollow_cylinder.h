// The script class `HollowCylinder`: a tube about its local z axis with elliptic outer and inner
// sections, drawn in four parts (outer side, inner side, top ring, bottom ring) that can each carry
// a texture. As a rigid body it is the solid outer cylinder less the solid inner one.
//
// The visual body's size is the outer (x semi-axis, y semi-axis, full height); the inner semi-axes
// and half height are fixed at construction and never change.
#pragma once

#include <cstdint>

#include "mechanics/elliptic_section.h"
#include "mechanics/poly_solid.h"
#include "scene/texture_parts.h"

class CHollowCylinder : public CPolySolid {
public:
  static constexpr int kSegments = elliptic_section::kSegments;
  static constexpr int kPartCount = 4;
  static constexpr int kOuterPart = 0;
  static constexpr int kInnerPart = 1;
  static constexpr int kTopPart = 2;
  static constexpr int kBottomPart = 3;
  // One strip of 2(n + 1) vertices per part.
  static constexpr std::uint32_t kStripVertices = 2 * (kSegments + 1);
  static constexpr std::uint32_t kVertexCount = kPartCount * kStripVertices;

  // Two 3-vectors, outer and inner (radius x, radius y, height); without either the outer is
  // (1, 1, 1) and the inner (0, 0, 0). E112 when only one of the two can be read.
  explicit CHollowCylinder(const ValueList& args);
  // Each part texture is detached and released.
  ~CHollowCylinder() override;

  std::wstring AsTypeName() override { return L"HollowCylinder"; }

  // --- Render table ---
  void BuildGeometry(DrawnVertex* vertices) override;
  void Draw(platform::gfx::Device* device) override;
  // Stores the outer size and rebuilds the polyhedral model; the inner dimensions stay.
  void SetSizeVector(const Vector3& size) override;
  bool SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) override;
  CTexture* GetPartTexture(int part) override { return parts_.Texture(part); }
  // In the wall: inside the outer section, outside the inner one, between the ends.
  bool ContainsWorldPoint(const Vector3& point, const MeshFace* face) override;
  bool ContainmentCastsRays() override { return false; }

  // --- Mechanics table: the outer solid less the inner one ---
  bool IsSimpleShape() override { return true; }
  BoundingBox GetLocalBounds() override;
  void ComputeMassAndCentre(Vector3& vectorSum, double& massSum) override;
  void ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                      const Quaternion& referenceOrientation) override;

  // --- Script-object table ---
  // The outer volume less the inner, whose height counts only as far as the outer reaches (m^3).
  double ComputeVolume() override;
  // Four face sets from the drawn strips, each with its part's appearance.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // (rx, ry, h) and (ix, iy, ih): semi-axes and half heights.
  Vector3 OuterHalfExtents() const;
  const Vector3& InnerHalfExtents() const { return inner_; }

private:
  // 4n vertices, 2n + 2 faces and 6n edges into the mesh model.
  void BuildTubeMesh(const Vector3& outer);
  // The strip of one part: pairs (first ring, second ring) round the axis.
  DrawnVertex* BuildStrip(DrawnVertex* out, int part, const Vector3& outer) const;
  // Whether the inner section is too thin to divide by.
  bool HasNoBore() const;
  // The volumes of the outer solid and of the inner one as far as it lies within the outer's ends.
  double OuterVolume() const;
  double InnerVolume() const;

  Vector3 inner_{0, 0, 0};
  CTextureParts parts_{kPartCount, DrawStateMutex()};
};
