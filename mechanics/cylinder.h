// The script class `Cylinder`: a solid elliptic cylinder about its local z axis. Its side, top and
// bottom can each carry a texture (part 1, the inner side, is stored for the one-shape VRML test
// but a solid cylinder has nothing to draw it on); as a rigid body it has the closed formulas of an
// exact cylinder for mass and inertia, and it meets other solids through its 32-sided polyhedral
// model.
//
// The visual body's size is (x semi-axis, y semi-axis, full height); the half height follows.
#pragma once

#include <cstdint>

#include "mechanics/elliptic_section.h"
#include "mechanics/poly_solid.h"
#include "scene/texture_parts.h"

class CCylinder : public CPolySolid {
public:
  static constexpr int kSegments = elliptic_section::kSegments;
  static constexpr int kPartCount = 4;
  static constexpr int kSidePart = 0;
  static constexpr int kTopPart = 2;
  static constexpr int kBottomPart = 3;
  // The side strip, then the top and the bottom fan with their centres.
  static constexpr std::uint32_t kSideVertices = 2 * (kSegments + 1);
  static constexpr std::uint32_t kFanVertices = kSegments + 2;
  static constexpr std::uint32_t kVertexCount = kSideVertices + 2 * kFanVertices;

  // An optional size vector (default 1, 1, 1), then an optional position.
  explicit CCylinder(const ValueList& args);
  // Each part texture is detached and released.
  ~CCylinder() override;

  std::wstring AsTypeName() override { return L"Cylinder"; }

  // --- Render table ---
  void BuildGeometry(DrawnVertex* vertices) override;
  void Draw(platform::gfx::Device* device) override;
  // Stores the size and rebuilds the polyhedral model.
  void SetSizeVector(const Vector3& size) override;
  bool SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) override;
  CTexture* GetPartTexture(int part) override { return parts_.Texture(part); }
  // Within the elliptic section and between the caps, after the inverse placement; on a cap face
  // the height does not count.
  bool ContainsWorldPoint(const Vector3& point, const MeshFace* face) override;
  bool ContainmentCastsRays() override { return false; }

  // --- Mechanics table: the exact cylinder ---
  bool IsSimpleShape() override { return true; }
  BoundingBox GetLocalBounds() override;
  void ComputeMassAndCentre(Vector3& vectorSum, double& massSum) override;
  void ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                      const Quaternion& referenceOrientation) override;

  // --- Script-object table ---
  // 2 pi a b c (m^3).
  double ComputeVolume() override;
  // A VRML Cylinder turned onto the z axis: one shape, or three (side, top, bottom) when the parts
  // do not all share one texture.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // (a, b, c): the semi-axes and half the height, for any thread (the render thread's drawing).
  Vector3 HalfExtents() const;
  // The same without the draw-state lock, for the thread that sets the size: the contact tests
  // and the world box ask for it per point and per evaluation.
  Vector3 OwnHalfExtents() const;

private:
  // The 2n rim points, n side faces, the bottom and top faces and 3n edges into the mesh model.
  void BuildCylinderMesh(const Vector3& half);
  // The n + 2 fan vertices of a cap at height z with its normal and its part's mapping.
  DrawnVertex* BuildCap(DrawnVertex* out, const Vector3& half, float z, int part);
  // One VRML Cylinder shape of the part; a shape of one part turns the other two surfaces off.
  void WriteVrmlShape(std::ostream& out, int indent, int part, bool alone);

  CTextureParts parts_{kPartCount, DrawStateMutex()};
};
