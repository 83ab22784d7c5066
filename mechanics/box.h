// The script class `Box`: a rectangular solid centred on its own origin. Its six faces (parts 0 to
// 5: right +x, left -x, top +y, bottom -y, front +z, back -z) can each carry a texture; as a rigid
// body it has the closed formulas of a box for mass and inertia; its surface can be replaced by a
// finite-element mesh, which it then draws with black edge lines.
//
// The visual body's size is the full edge lengths; the half extents follow from it.
#pragma once

#include <array>

#include "mechanics/poly_solid.h"
#include "scene/texture_parts.h"

class CBox : public CPolySolid {
public:
  static constexpr int kPartCount = 6;
  // Six vertices (two triangles) per face.
  static constexpr std::uint32_t kVertexCount = 36;

  // One vertex of the unit box's table: position, normal and texture coordinates.
  struct TableVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
  };
  // The 36 vertices, six per part in part order: triangles (1, 2, 3) and (4, 5, 6) of each face.
  static const std::array<TableVertex, kVertexCount> kUnitBox;

  // An optional size vector (default 1, 1, 1), then an optional position.
  explicit CBox(const ValueList& args);
  // Each face texture is detached and released.
  ~CBox() override;

  std::wstring AsTypeName() override { return L"Box"; }

  // --- Render table ---
  // The table's vertices scaled to the half extents, with each part's texture mapping.
  void BuildGeometry(DrawnVertex* vertices) override;
  // Each face with its texture; a finite-element surface with its edges in black.
  void Draw(platform::gfx::Device* device) override;
  // Stores the full size and rebuilds the box mesh.
  void SetSizeVector(const Vector3& size) override;
  bool SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) override;
  CTexture* GetPartTexture(int part) override { return parts_.Texture(part); }
  // Within the box (or the face's rectangle, with a face) after the inverse placement; the
  // finite-element surface answers for itself.
  bool ContainsWorldPoint(const Vector3& point, const MeshFace* face) override;
  bool ContainmentCastsRays() override { return UsesFEMesh(); }

  // --- Mechanics table: closed formulas until a finite-element surface is built ---
  bool IsSimpleShape() override { return true; }
  BoundingBox GetLocalBounds() override;
  void ComputeMassAndCentre(Vector3& vectorSum, double& massSum) override;
  void ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                      const Quaternion& referenceOrientation) override;

  // --- Script-object table ---
  // 8 hx hy hz (m^3), or the finite-element surface's volume.
  double ComputeVolume() override;
  // Replaces the surface by a finite-element mesh: the twelve triangles, filled by the material
  // with the nodes and springs of its type; nothing without a material.
  void BuildFEMesh() override;
  // A Box node without face textures, else one IndexedFaceSet per face; the finite-element
  // surface as one face set over its nodes.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // Half the edge lengths, for any thread (the render thread's drawing).
  Vector3 HalfExtents() const { return SizeCopy() * 0.5; }
  // The same without the draw-state lock, for the thread that sets the size: the world box asks
  // for it once per body and evaluation.
  Vector3 OwnHalfExtents() const { return OwnSize() * 0.5; }

private:
  // The eight corners, six planes and twelve edges of the box into the mesh model.
  void BuildBoxMesh(const Vector3& half);
  // The six face sets of a textured box.
  void WriteVrmlFaces(std::ostream& out, int indent);
  // The finite-element surface's Shape.
  void WriteVrmlFEMesh(std::ostream& out, int indent, ObjectIdSet& written);

  CTextureParts parts_{kPartCount, DrawStateMutex()};
};
