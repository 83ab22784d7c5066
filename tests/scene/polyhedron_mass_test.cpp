// Volume, centre, inertia and bounds of polyhedra against closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/polyhedron.h"
#include "tests/scene/box_facets.h"

namespace {

// Builds small solids with known volume, centre and inertia and compares the integrated results
// with those formulas. A test builds its model from a list of facets, or step by step from
// BeginBuild through the surface counts to Finish, and then hands it to Compute, which integrates
// first and gathers every result in one MassResult. Mass equals volume throughout, and inertia is
// taken about the solid's own centre.
constexpr double kTol = 1e-12;

struct MassResult {
  // Holds the mass, then Ixx, Iyy and Izz, then the three off-diagonal entries of the tensor.
  double record[7] = {};
  Vector3 centre;
  double volume = 0.0;
  Vector3 sphereCentre;
  double radius = 0.0;
};

// The integration must come before the getters, which read what it stored. The model keeps those
// results, so it cannot be const.
MassResult Compute(CPolyhedron& model) {
  model.ComputeMassProperties();
  MassResult r;
  model.GetMassProperties(r.record, r.centre);
  r.volume = model.GetVolume();
  model.GetBoundingSphere(r.sphereCentre, r.radius);
  return r;
}

void ExpectRecord(const MassResult& r, std::initializer_list<double> expected, double tol = kTol) {
  int i = 0;
  for (double e : expected) {
    EXPECT_NEAR(r.record[i], e, tol) << "field " << i;
    ++i;
  }
}

void ExpectVector(const Vector3& v, const Vector3& e, double tol = kTol) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

TEST(PolyhedronMass, UnitCube) {
  CPolyhedron model;
  BuildFromFacets(model, BoxFacets({0, 0, 0}, {1, 1, 1}), nullptr);
  const MassResult r = Compute(model);
  EXPECT_NEAR(r.volume, 1.0, kTol);
  ExpectVector(r.centre, {0.5, 0.5, 0.5});
  // A box has Ixx = m (b * b + c * c) / 12, here 2 / 12 = 1/6. Symmetry makes the off-diagonal
  // entries zero.
  ExpectRecord(r, {1.0, 1.0 / 6, 1.0 / 6, 1.0 / 6, 0, 0, 0});
  EXPECT_NEAR(r.radius, std::sqrt(3.0) / 2, kTol);
  BoundingBox box;
  model.GetBoundingBox(box);
  ExpectVector(box.min, {0, 0, 0});
  ExpectVector(box.max, {1, 1, 1});
}

TEST(PolyhedronMass, CubeWoundInwardGivesTheSameResultsAndStaysTurnedOutward) {
  CPolyhedron model;
  BuildFromFacets(model, BoxFacets({0, 0, 0}, {1, 1, 1}, true), nullptr);
  const MassResult r = Compute(model);
  EXPECT_NEAR(r.volume, 1.0, kTol);
  ExpectVector(r.centre, {0.5, 0.5, 0.5});
  ExpectRecord(r, {1.0, 1.0 / 6, 1.0 / 6, 1.0 / 6, 0, 0, 0});
  for (const MeshFace& face : model.Faces()) {
    // One corner is enough: from the centre of a convex solid, a face's corner lies on the side
    // its outward normal points to.
    const Vector3& p = model.Vertices()[face.corners[0].vertex].model;
    EXPECT_GT(Vec3Dot(p - Vector3{0.5, 0.5, 0.5}, face.model.normal), 0.0);
  }
  // The face set is ordered, so its last entry is the largest. Each edge must have at least one
  // face number above zero.
  for (const MeshEdge& edge : model.Edges()) EXPECT_GT(*edge.faces.rbegin(), 0);
}

TEST(PolyhedronMass, BoxTwoByFourBySixAboutItsCentre) {
  CPolyhedron model;
  BuildFromFacets(model, BoxFacets({-1, -2, -3}, {1, 2, 3}), nullptr);
  const MassResult r = Compute(model);
  EXPECT_NEAR(r.volume, 48.0, 1e-10);
  ExpectVector(r.centre, {0, 0, 0});
  // With mass 48, Ixx = 4 * (16 + 36) = 208, Iyy = 4 * (4 + 36) = 160 and Izz = 4 * (4 + 16) = 80.
  ExpectRecord(r, {48, 208, 160, 80, 0, 0, 0}, 1e-10);
  EXPECT_NEAR(r.radius, std::sqrt(14.0), kTol);
}

TEST(PolyhedronMass, OffsetBoxHasItsInertiaAboutItsOwnCentre) {
  CPolyhedron model;
  BuildFromFacets(model, BoxFacets({10, 20, 30}, {12, 24, 36}), nullptr);
  const MassResult r = Compute(model);
  ExpectVector(r.centre, {11, 22, 33}, 1e-9);
  // The same figures as for the centred box. About the origin Ixx would be 208 + 48 * (22 * 22 +
  // 33 * 33) = 75712, and taking so large a part away costs digits, hence the wider tolerance.
  ExpectRecord(r, {48, 208, 160, 80, 0, 0, 0}, 1e-7);
}

TEST(PolyhedronMass, TetrahedronProductsOfInertia) {
  // The corner tetrahedron of the unit cube: volume 1/6, centre (1/4, 1/4, 1/4); about the centre
  // Ixx = 1/80 and the tensor's off-diagonal entries +1/480 (the products are -1/480).
  CPolyhedron model;
  model.BeginBuild();
  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}}) {
    model.FindOrAddVertex(p, 0);
  }
  // The corners are numbered 0 to 3 in the order added above. Each triangle is wound so that its
  // normal points out of the solid: 0, 2, 1 faces down -z.
  model.AddTriangle(0, 2, 1);
  model.AddTriangle(0, 1, 3);
  model.AddTriangle(0, 3, 2);
  model.AddTriangle(1, 2, 3);
  model.SetSurfaceCounts(4, static_cast<int>(model.Edges().size()));
  model.Finish(nullptr, false);
  const MassResult r = Compute(model);
  EXPECT_NEAR(r.volume, 1.0 / 6, kTol);
  ExpectVector(r.centre, {0.25, 0.25, 0.25});
  // About the origin Ixx is 1/30. Moving to the centre takes off 1/6 * (1/16 + 1/16) = 1/48, which
  // leaves 1/80.
  ExpectRecord(r, {1.0 / 6, 1.0 / 80, 1.0 / 80, 1.0 / 80, 1.0 / 480, 1.0 / 480, 1.0 / 480});
}

TEST(PolyhedronMass, SingleTriangleFallsBackToItsBox) {
  CPolyhedron model;
  model.BeginBuild();
  model.AddFacet(MakeFacet({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}), {1, 1, 1});
  model.SetSurfaceCounts(3, 3);
  model.Finish(nullptr, false);
  const MassResult r = Compute(model);
  EXPECT_EQ(r.volume, 0.0);
  ExpectRecord(r, {0, 0, 0, 0, 0, 0, 0}, 0.0);
  // A lone triangle encloses no volume to weigh the centre by, so the middle of its box is used.
  // The triangle's own centroid would be 2/3, 2/3, 0.
  ExpectVector(r.centre, {1, 1, 0});
  EXPECT_NEAR(r.radius, std::sqrt(2.0), kTol);
}

TEST(PolyhedronMass, ScaledFacetsScaleVolumeAndInertia) {
  CPolyhedron model;
  model.BeginBuild();
  for (const MeshFacetRecord& facet : BoxFacets({0, 0, 0}, {1, 1, 1})) model.AddFacet(facet, {2, 4, 6});
  // Read from the model after the facets are in, since shared corners and edges are counted once.
  model.SetSurfaceCounts(static_cast<int>(model.Vertices().size()), static_cast<int>(model.Edges().size()));
  model.Finish(nullptr, false);
  const MassResult r = Compute(model);
  ExpectVector(r.centre, {1, 2, 3}, 1e-12);
  ExpectRecord(r, {48, 208, 160, 80, 0, 0, 0}, 1e-10);
}

TEST(PolyhedronMass, SecondCallReturnsWithoutRecomputingUntilRebuilt) {
  CPolyhedron model;
  BuildFromFacets(model, BoxFacets({0, 0, 0}, {1, 1, 1}), nullptr);
  Compute(model);
  for (MeshVertex& vertex : model.Vertices()) vertex.model = vertex.model * 2.0;
  // Doubled corners would give a volume of 8. Getting 1 shows that the stored result was returned.
  EXPECT_NEAR(Compute(model).volume, 1.0, kTol);
  model.BeginBuild();
  EXPECT_EQ(Compute(model).volume, 0.0);  // no faces left to integrate
}

}  // namespace
