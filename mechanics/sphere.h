// The script class `Sphere`: a drawn, textured, solid ball with rigid-body mechanics. Unlike the
// mesh shapes it has no polyhedral model: its tessellation, shadow volume, mass properties and
// contacts are computed from the radius directly.
//
// The size vector holds the radius in all three components (the constructor and every size
// assignment keep them equal). Sphere-sphere contacts use the largest component, contacts with a
// mesh shape and the shadow use the x component, the inertia all three.
#pragma once

#include <cstdint>

#include "mechanics/mechanics_body.h"
#include "scene/texture_parts.h"
#include "scene/vb.h"

class CMeshVB;
struct ContactPointSet;
struct PairContact;

class CSphere : public CVB, public CMechanicsBody {
public:
  // Meridian segments; the tessellation has half as many latitude bands.
  static constexpr int kSegments = 32;
  // Each band is one strip of (segments + 1) vertex pairs.
  static constexpr std::uint32_t kVertexCount = kSegments / 2 * (kSegments + 1) * 2;
  static_assert(kVertexCount == 1056);

  // An optional radius (a number), then an optional position; E112 when the position is not a
  // vector of three numbers. Further arguments are ignored.
  explicit CSphere(const ValueList& args);

  // --- Object model ---
  std::wstring AsTypeName() override { return L"Sphere"; }
  // The placed base's change marks; the mechanics part computes its world box afresh anyway.
  void OnPlacementChanged() override;
  // The visual body's lines, then the "mechanics" node under the object line.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // A Transform holding a VRML Sphere node turned upright, with the material and texture.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // --- Render table ---
  // One triangle strip per latitude band, with the texture (or none) on stage 0.
  void Draw(platform::gfx::Device* device) override;
  void BuildGeometry(DrawnVertex* vertices) override;
  // The silhouette circle extruded away from the light; the triangles wind inward.
  bool BuildShadowVolume(ShadowVolumeTarget& target, const Vector3& lightPosition) override;
  // The local box carried into world axes.
  void GetBoundingBox(BoundingBox& box) override;
  // Every component becomes the vector's first one.
  void SetSizeVector(const Vector3& size) override;
  // One part (0).
  bool SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) override;
  CTexture* GetPartTexture(int part) override { return parts_.Texture(part); }
  TextureMapping PartMapping() const { return parts_.Mapping(0); }

  // --- Mechanics ---
  bool IsSimpleShape() override { return true; }
  BoundingBox GetLocalBounds() override;
  void ComputeMassAndCentre(Vector3& vectorSum, double& massSum) override;
  void ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                      const Quaternion& referenceOrientation) override;
  // 4/3 pi sx sy sz (m^3).
  double ComputeVolume() override;

  // --- Contacts ---
  // Asks the other body for its contact with a sphere.
  int Collide(CScriptObject* other) override;
  // Two balls: one region in the lens where they overlap, with equal and opposite forces.
  int CollideWithSphere(CSphere* other) override;
  // The ball against a polyhedral solid, as against any mesh body.
  int CollideWithPolySolid(CPolySolid* solid) override;
  // The ball against a mesh shape's body (a polyhedral solid hands over its mesh and body part):
  // the solid's vertices and edges inside the ball, then the ball's points on the solid's faces,
  // grouped into regions. 0: apart, 1: touching without force, 2: forces applied.
  int CollideWithMesh(CMeshVB& mesh, CMechanicsBody& body);
  // The halves of CollideWithSphere (this ball the first of the lens) and of CollideWithMesh:
  // the geometry alone, safe beside other finds once both bodies are prepared for the search;
  // then the velocities and forces.
  void FindSphereContact(CSphere& other, PairContact& found);
  int ApplySphereContact(CSphere& other, PairContact& found);
  void FindMeshContact(CMeshVB& mesh, CMechanicsBody& body, PairContact& found);
  int ApplyMeshContact(CMechanicsBody& body, PairContact& found);
  // Whether the world point lies inside the ball; with an axis index 0 to 2 that coordinate
  // (relative to the centre) is left out.
  bool ContainsPoint(const Vector3& point, int axis = -1);
  // The mesh's surface vertices inside the ball and the points where its surface edges pierce
  // the ball's surface; a ball without radius marks the set degenerate.
  void CollectMeshContacts(CMeshVB& mesh, ContactPointSet& contacts);

  // The radius contacts between two balls use: the largest size component (m). Like every
  // contact and mass function here it reads the size and the placement without a lock: only the
  // run's thread changes them, and not while the finds read them.
  double ContactRadius() const;

private:
  CTextureParts parts_{1, DrawStateMutex()};
};
