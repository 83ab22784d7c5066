// Spheres without a device: the tessellation and its texture coordinates, the shadow volume's
// winding, the mass properties, the contacts with another sphere and with a mesh body, the
// inspect lines and the VRML node.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

#include "mechanics/material.h"
#include "mechanics/sphere.h"
#include "platform/gfx/device_core.h"
#include "platform/gfx/vertex_buffer.h"
#include "scene/contact_point_set.h"
#include "scene/mesh_vb.h"
#include "script/root_context.h"
#include "tests/scene/box_facets.h"
#include "tests/scene/contact_points.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/fake_variable_tree.h"
#include "tests/support/number_values.h"

namespace {

namespace gfx = platform::gfx;

// A cube body of half edge h on the full mesh model: a mesh shape with a rigid-body part, which
// hands a sphere its mesh and body as a polyhedral solid does.
class TestBlock : public CMeshVB, public CMechanicsBody {
public:
  explicit TestBlock(double h) {
    auto model = std::make_unique<CPolyhedron>();
    BuildFromFacets(*model, BoxFacets({-h, -h, -h}, {h, h, h}), nullptr);
    SetMesh(std::move(model));
    SetSizeVector({h, h, h});
  }
  std::wstring AsTypeName() override { return L"TestBlock"; }
  bool ContainsWorldPoint(const Vector3& p, const MeshFace* face) override {
    for (const MeshFace& f : Mesh().Faces()) {
      const double d = Vec3Dot(f.world.normal, p) + f.world.w;
      if (&f != face && d > 1e-9) return false;
    }
    return true;
  }
  void OnPlacementChanged() override { CMeshVB::OnPlacementChanged(); }
  int CollideWithSphere(CSphere* sphere) override { return sphere->CollideWithMesh(*this, *this); }
  bool IsSimpleShape() override { return true; }
  BoundingBox GetLocalBounds() override {
    const Vector3 s = SizeCopy();
    BoundingBox box;
    BoundingBoxFromCorners(box, s * -1.0, s);
    return box;
  }
  void ComputeMassAndCentre(Vector3& sum, double& mass) override { AddOwnMassAndCentre(sum, mass); }
  void ComputeInertia(CMassProperties& target, const Vector3& point, const Quaternion& axes) override {
    if (!IsOwnRecord(target)) AddOwnInertia(target, point, axes);
  }
  double ComputeVolume() override {
    const Vector3 s = SizeCopy();
    return 8 * s.x * s.y * s.z;
  }
};

class SphereTest : public ::testing::Test {
protected:
  static void Set(value& (CScriptObject::*setter)(value&, const value&, bool), CScriptObject& object,
                  const value& v) {
    value ignored;
    (object.*setter)(ignored, v, false);
  }
  void GiveMaterial(CScriptObject& object) { Set(&CScriptObject::SetMaterial, object, value(static_cast<CScriptObject*>(&material_))); }
  std::vector<DrawnVertex> Geometry(CSphere& sphere) {
    std::vector<DrawnVertex> vertices(CSphere::kVertexCount);
    sphere.BuildGeometry(vertices.data());
    return vertices;
  }

  CStartedRoot started_;
  CMaterial material_;
};

// --- Tessellation ----------------------------------------------------------------------------------

TEST_F(SphereTest, SixteenBandsOfThirtyThreeVertexPairsLieOnTheSphereWithOutwardNormals) {
  CSphere sphere(ValueList{value(2.0)});
  const std::vector<DrawnVertex> v = Geometry(sphere);
  for (const DrawnVertex& p : v) {
    const double r = std::hypot(p.position.x, p.position.y, p.position.z);
    ASSERT_NEAR(r, 2.0, 1e-5);
    EXPECT_NEAR(p.normal.x * 2, p.position.x, 1e-5);
    EXPECT_NEAR(p.normal.z * 2, p.position.z, 1e-5);
  }
  // The first band starts at the south pole, the last ends at the north pole.
  EXPECT_NEAR(v[0].position.z, -2.0, 1e-6);
  EXPECT_NEAR(v[CSphere::kVertexCount - 1].position.z, 2.0, 1e-6);
  // Each band's upper ring is the next band's lower ring.
  for (int band = 0; band + 1 < 16; ++band) {
    const DrawnVertex& upper = v[static_cast<std::size_t>(66 * band + 1)];
    const DrawnVertex& lower = v[static_cast<std::size_t>(66 * (band + 1))];
    EXPECT_NEAR(upper.position.z, lower.position.z, 1e-6) << band;
    EXPECT_EQ(upper.v, lower.v) << band;
  }
}

TEST_F(SphereTest, TextureCoordinatesRunRoundAndUpAndFollowTheMapping) {
  CSphere sphere(ValueList{});
  std::vector<DrawnVertex> v = Geometry(sphere);
  // u from 1 down to 0 round the axis, v from 0 at the south pole to 1 at the north pole.
  EXPECT_EQ(v[0].u, 1.0f);
  EXPECT_EQ(v[64].u, 0.0f);
  EXPECT_EQ(v[0].v, 0.0f);
  EXPECT_EQ(v[1].v, 0.0625f);
  EXPECT_EQ(v[CSphere::kVertexCount - 1].v, 1.0f);
  // Both flips and a scale.
  ASSERT_TRUE(sphere.SetPartTexture(nullptr, 0, kMappingFlipU | kMappingFlipV, 2.0f, 3.0f));
  EXPECT_FALSE(sphere.SetPartTexture(nullptr, 1, 0, 1.0f, 1.0f));
  v = Geometry(sphere);
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[64].u, 2.0f);
  EXPECT_EQ(v[0].v, 3.0f);
  EXPECT_EQ(v[CSphere::kVertexCount - 1].v, 0.0f);
}

// --- Shadow volume ---------------------------------------------------------------------------------

TEST_F(SphereTest, TheShadowVolumeExtrudesTheSilhouetteCircleAwayFromTheLightWoundInward) {
  CSphere sphere(ValueList{value(2.0), NumberArray({1, 0, 0})});
  auto core = std::make_shared<gfx::DeviceCore>();
  ShadowVolumeTarget target;
  target.buffer = std::make_shared<gfx::VertexBuffer>(core, 384000, 0, gfx::kFvfXyz, gfx::Pool::Managed);
  // The light stands 5 above the sphere's centre.
  ASSERT_TRUE(sphere.BuildShadowVolume(target, {1, 5, 0}));
  ASSERT_EQ(target.vertexCount, 192u);
  void* data = nullptr;
  ASSERT_EQ(target.buffer->Lock(0, 0, &data), gfx::Result::Ok);
  const auto* f = static_cast<const float*>(data);
  for (std::uint32_t t = 0; t < target.vertexCount; t += 3) {
    const Vector3 a{f[3 * t], f[3 * t + 1], f[3 * t + 2]};
    const Vector3 b{f[3 * t + 3], f[3 * t + 4], f[3 * t + 5]};
    const Vector3 c{f[3 * t + 6], f[3 * t + 7], f[3 * t + 8]};
    // Near points on the circle of radius 2 across the light's direction, far ones 50 below.
    for (const Vector3& p : {a, b, c}) {
      const bool near = std::fabs(p.y) < 1e-5;
      EXPECT_TRUE(near || std::fabs(p.y + 50) < 1e-4) << p.y;
      if (near) {
        EXPECT_NEAR(std::hypot(p.x, p.z), 2.0, 1e-5);
      }
    }
    // The right-hand normal points to the axis of the volume.
    const Vector3 n = Vec3Cross(b - a, c - a);
    const Vector3 centroid = (a + b + c) * (1.0 / 3.0);
    EXPECT_LT(n.x * centroid.x + n.z * centroid.z, 0.0) << t;
  }
  target.buffer->Unlock();
  // Neither without the shadow flag nor while hidden.
  Set(&CScriptObject::SetShadow, sphere, value(std::int32_t{0}));
  EXPECT_FALSE(sphere.BuildShadowVolume(target, {1, 5, 0}));
  Set(&CScriptObject::SetShadow, sphere, value(std::int32_t{1}));
  Set(&CScriptObject::SetVisible, sphere, value(std::int32_t{0}));
  EXPECT_FALSE(sphere.BuildShadowVolume(target, {1, 5, 0}));
}

// --- Mass properties -------------------------------------------------------------------------------

TEST_F(SphereTest, MassAndInertiaFollowTheRadiusAndTheDensity) {
  CSphere sphere(ValueList{value(2.0)});
  value v;
  EXPECT_NEAR(sphere.GetVolume(v).ToDouble(), 32.0 / 3.0 * std::numbers::pi, 1e-12);
  material_.SetArguments(ValueList{value(3.0)});
  GiveMaterial(sphere);
  const CMassProperties& m = sphere.GetMassProperties();
  const double mass = 32.0 * std::numbers::pi;
  EXPECT_NEAR(m.mass, mass, 1e-9);
  for (const double i : {m.ixx, m.iyy, m.izz}) EXPECT_NEAR(i, 0.4 * mass * 4, 1e-9);
  EXPECT_EQ(m.ixy, 0.0);
  // A new radius is a new mass.
  sphere.SetSizeVector({1, 5, 7});
  EXPECT_NEAR(sphere.GetMassProperties().mass, 4.0 * std::numbers::pi, 1e-9);
  // Without calcMechanics the sphere adds nothing to a compound.
  Set(&CScriptObject::SetCalcMechanics, sphere, value(std::int32_t{0}));
  Vector3 sum{0, 0, 0};
  double massSum = 0;
  sphere.ComputeMassAndCentre(sum, massSum);
  EXPECT_EQ(massSum, 0.0);
}

// --- Contacts --------------------------------------------------------------------------------------

TEST_F(SphereTest, TwoSpheresTouchByTheirDistance) {
  material_.SetArguments(ValueList{value(1.0), value(1e5), value(1.0)});
  struct Case {
    double distance;
    int result;
  };
  for (const Case c : {Case{2.5, 0}, Case{2.0, 1}, Case{1.5, 2}}) {
    CSphere a(ValueList{value(1.0)});
    CSphere b(ValueList{value(1.0), NumberArray({c.distance, 0, 0})});
    GiveMaterial(a);
    GiveMaterial(b);
    EXPECT_EQ(a.Collide(&b), c.result) << c.distance;
    if (c.result != 2) continue;
    // Equal and opposite along the centre line, a pushed to -x: no turn.
    EXPECT_LT(a.GetForceSum().x, 0.0);
    EXPECT_EQ(a.GetForceSum().x, -b.GetForceSum().x);
    EXPECT_EQ(a.GetForceSum().y, 0.0);
    EXPECT_EQ(a.GetForceSum().z, 0.0);
    // The volume term: 2 pi times the cut circle's radius, times the overlap.
    const double expected = 1e5 / 2 * 2 * std::numbers::pi * std::sqrt(1 - 0.75 * 0.75) * 0.5;
    EXPECT_NEAR(-a.GetForceSum().x, expected, 1e-6);
  }
}

TEST_F(SphereTest, ASphereOnAMeshBodyCollectsItsCornersAndEdgesAndIsPushedOut) {
  material_.SetArguments(ValueList{value(1.0), value(1e5), value(1.0)});
  TestBlock block(1.0);
  // A ball of radius 0.5 centred on the block's top corner: the corner is inside, and the edges
  // from it (the three cube edges and the faces' diagonals that meet there) pierce its surface.
  CSphere sphere(ValueList{value(0.5), NumberArray({1, 1, 1})});
  ContactPointSet contacts;
  sphere.CollectMeshContacts(block, contacts);
  EXPECT_EQ(contacts.degenerate, 0);
  contacts.Finish();
  const std::set<Vector3, PositionLess> points = DistinctPositions(contacts);
  EXPECT_GE(points.size(), 4u);
  EXPECT_EQ(points.count(Vector3{1, 1, 1}), 1u);
  EXPECT_EQ(points.count(Vector3{0.5, 1, 1}), 1u);
  for (const Vector3& p : points) {
    if (p.x == 1 && p.y == 1 && p.z == 1) continue;
    EXPECT_NEAR(Vec3Length(p - Vector3{1, 1, 1}), 0.5, 1e-12);
  }
  // No material on either side: no contact at all.
  EXPECT_EQ(sphere.Collide(&block), 0);
  GiveMaterial(sphere);
  GiveMaterial(block);
  // Resting on the top face, sunk 0.1 into it: pushed up.
  Set(&CScriptObject::SetPosition, sphere, NumberArray({0, 1.4, 0}));
  EXPECT_EQ(sphere.Collide(&block), 2);
  EXPECT_GT(sphere.GetForceSum().y, 0.0);
  EXPECT_NEAR(sphere.GetForceSum().y, -block.GetForceSum().y, 1e-9);
  // Far above the block's box enlarged by the radius: apart.
  Set(&CScriptObject::SetPosition, sphere, NumberArray({0, 1.6, 0}));
  EXPECT_EQ(sphere.Collide(&block), 0);
  // A ball without radius only marks the set.
  ContactPointSet flat;
  sphere.SetSizeVector({0, 0, 0});
  sphere.CollectMeshContacts(block, flat);
  EXPECT_EQ(flat.degenerate, 1);
  EXPECT_FALSE(sphere.ContainsPoint({0, 1.6, 0}));
}

TEST_F(SphereTest, ContainsPointCanLeaveOutOneAxis) {
  CSphere sphere(ValueList{value(1.0), NumberArray({0, 0, 5})});
  EXPECT_TRUE(sphere.ContainsPoint({0.5, 0.5, 5.5}));
  EXPECT_FALSE(sphere.ContainsPoint({0.5, 0.5, 6.0}));
  EXPECT_TRUE(sphere.ContainsPoint({0.5, 0.5, 6.0}, 2));
  EXPECT_FALSE(sphere.ContainsPoint({1.0, 0.0, 5.0}));
}

// --- Inspection and export -------------------------------------------------------------------------

TEST_F(SphereTest, TheInspectPaneShowsTheVisualBodyAndTheMechanicsNode) {
  CSphere sphere(ValueList{value(2.0)});
  material_.SetArguments(ValueList{value(1.0)});
  GiveMaterial(sphere);
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  const InspectItem item = sphere.AddInspectItems(tree, 0, L"s", expanding, 0, false);
  EXPECT_EQ(tree.At(item).text, L"s = Sphere");
  EXPECT_EQ(tree.ChildTexts(item), (std::vector<std::wstring>{L"color", L"dimension", L"mechanics"}));
  const InspectItem mechanics = item + 12;
  EXPECT_EQ(tree.At(mechanics).image, 10);
  EXPECT_EQ(tree.ChildTexts(mechanics),
            (std::vector<std::wstring>{L"volume = 33.5", L"mass = 33.5", L"inertia = {53.6, 53.6, 53.6, 0, 0, 0}",
                                       L"centerOfMass = {0, 0, 0}", L"velocity = {0, 0, 0}",
                                       L"rotVelocity = {0, 0, 0}", L"calcMechanics = true",
                                       L"detectCollision = ffff", L"static = false"}));
  // Mode 3 shows the visual body's lines only.
  FakeInspectTree other;
  const InspectItem line = sphere.AddInspectItems(other, 0, L"s", expanding, 3, false);
  EXPECT_EQ(other.ChildTexts(line), (std::vector<std::wstring>{L"color", L"dimension"}));
}

TEST_F(SphereTest, VrmlWritesAnUprightSphereNodeWithItsAppearance) {
  CSphere sphere(ValueList{value(1.5), NumberArray({1, 2, 3})});
  Set(&CScriptObject::SetDiffuse, sphere, NumberArray({255, 0, 0}));
  Set(&CScriptObject::SetSharpness, sphere, value(4.0));
  std::ostringstream out;
  ObjectIdSet written;
  sphere.WriteVrml(out, 0, written, sphere.ownerScopeId);
  const std::string text = out.str();
  const std::string body = text.substr(text.find("\t\tTransform {"));
  EXPECT_EQ(body,
            "\t\tTransform {\n"
            "\t\t\trotation  1 0 0 1.5707963267 \n"
            "\t\t\tchildren [\n"
            "\t\t\t\tShape {\n"
            "\t\t\t\t\tgeometry Sphere { \n"
            "\t\t\t\t\t\tradius 1.5\n"
            "\t\t\t\t\t}\n"
            "\t\t\t\t\tappearance Appearance {\n"
            "\t\t\t\t\t\tmaterial Material {\n"
            "\t\t\t\t\t\t\tdiffuseColor 1 0 0\n"
            "\t\t\t\t\t\t\tshininess 4\n"
            "\t\t\t\t\t\t}\n"
            "\t\t\t\t\t}\n"
            "\t\t\t\t}\n"
            "\t\t\t]\n"
            "\t\t}\n"
            "\t]\n"
            "}\n");
  EXPECT_EQ(text.rfind("DEF T", 0), 0u);
  EXPECT_EQ(written.count(sphere.id), 1u);
  // Hidden or in another scope: nothing.
  std::ostringstream none;
  sphere.WriteVrml(none, 0, written, sphere.ownerScopeId + 1);
  Set(&CScriptObject::SetVisible, sphere, value(std::int32_t{0}));
  sphere.WriteVrml(none, 0, written, sphere.ownerScopeId);
  EXPECT_TRUE(none.str().empty());
}

}  // namespace
