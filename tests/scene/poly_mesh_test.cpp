// The plain model's operations: world coordinates for a placement, re-basing, the half-space
// point test and direct building by the shape builders.
#include "scene/poly_mesh.h"

#include <gtest/gtest.h>

#include "scene/polyhedron.h"
#include "tests/scene/box_facets.h"

namespace {

constexpr double kTol = 1e-12;

void ExpectVector(const Vector3& v, const Vector3& e, double tol = kTol) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

// The edge's world length and unit vector are those of its world direction, as the contact
// search reads them in place of the direction.
void ExpectWorldLengthAndUnit(const MeshEdge& edge) {
  EXPECT_NEAR(edge.worldLength, Vec3Length(edge.worldDirection), kTol);
  EXPECT_NEAR(Vec3Length(edge.worldUnit), 1.0, kTol);
  ExpectVector(edge.worldUnit * edge.worldLength, edge.worldDirection);
}

// A placement: turned by q, then moved to t; and its inverse.
void Placement(const Quaternion& q, const Vector3& t, Matrix4& world, Matrix4& inverse) {
  QuaternionToMatrix(q, world);
  world.m[12] = t.x;
  world.m[13] = t.y;
  world.m[14] = t.z;
  Quaternion qi;
  QuaternionInverse(q, qi);
  QuaternionToMatrix(qi, inverse);
  const Vector3 back = Vec3TransformDirection(-t, inverse);
  inverse.m[12] = back.x;
  inverse.m[13] = back.y;
  inverse.m[14] = back.z;
}

class PlacedCube : public ::testing::Test {
protected:
  PlacedCube() {
    BuildFromFacets(cube_, BoxFacets({0, 0, 0}, {1, 1, 1}), nullptr);
    QuaternionFromAxisAngle(0.9, {1, -2, 0.5}, q_);
    Placement(q_, t_, world_, inverse_);
  }
  CPolyhedron cube_;
  Quaternion q_;
  Vector3 t_{3, -1, 2};
  Matrix4 world_, inverse_;
};

TEST_F(PlacedCube, WorldCoordinatesFollowThePlacement) {
  cube_.UpdateWorldCoordinates(world_, inverse_);
  for (const MeshVertex& vertex : cube_.Vertices()) {
    Vector3 turned;
    QuaternionRotateVector(q_, vertex.model, turned);
    ExpectVector(vertex.world, turned + t_);
  }
  for (const MeshEdge& edge : cube_.Edges()) {
    ExpectVector(edge.worldStart, cube_.Vertices()[edge.first].world);
    ExpectVector(edge.worldStart + edge.worldDirection * edge.length, cube_.Vertices()[edge.second].world);
    ExpectWorldLengthAndUnit(edge);
    EXPECT_NEAR(edge.worldLength, Vec3Length(edge.modelDirection), kTol);  // a placement keeps lengths
  }
  // Every world plane still holds its face's corners and points away from the placed centre.
  const Vector3 centre = Vec3TransformPoint({0.5, 0.5, 0.5}, world_);
  for (const MeshFace& face : cube_.Faces()) {
    for (const MeshCorner& corner : face.corners) {
      EXPECT_NEAR(Vec3Dot(face.world.normal, cube_.Vertices()[corner.vertex].world) + face.world.w, 0.0, kTol);
    }
    EXPECT_LT(Vec3Dot(face.world.normal, centre) + face.world.w, 0.0);
  }
}

TEST_F(PlacedCube, WorldUpdateWaitsForThePlacementToChange) {
  cube_.UpdateWorldCoordinates(world_, inverse_);
  const Vector3 placed = cube_.Vertices()[1].world;
  Matrix4 identity;
  cube_.UpdateWorldCoordinates(identity, identity);
  ExpectVector(cube_.Vertices()[1].world, placed);
  cube_.InvalidateWorld();
  cube_.UpdateWorldCoordinates(identity, identity);
  ExpectVector(cube_.Vertices()[1].world, cube_.Vertices()[1].model);
}

TEST_F(PlacedCube, TransformVerticesCarriesWorldPositionsBackIntoTheModel) {
  const std::vector<MeshVertex> before = cube_.Vertices();
  cube_.UpdateWorldCoordinates(world_, inverse_);
  // Remove the translation, then the turn: the model comes back where it was.
  Matrix4 unturn;
  Quaternion qi;
  QuaternionInverse(q_, qi);
  QuaternionToMatrix(qi, unturn);
  cube_.TransformVertices(unturn, t_);
  for (std::size_t i = 0; i < before.size(); ++i) ExpectVector(cube_.Vertices()[i].model, before[i].model);
  for (const MeshEdge& edge : cube_.Edges()) {
    ExpectVector(edge.modelStart, cube_.Vertices()[edge.first].model);
    // Until the next world update the world edge is the re-based model edge, its unit with it.
    ExpectVector(edge.worldDirection, cube_.Vertices()[edge.second].model - edge.modelStart);
    ExpectWorldLengthAndUnit(edge);
  }
}

// A deformation carried back into the model takes the faces and bounds along: every plane holds
// its corners again, in the model and, after the world update, in the world; the box and the
// sphere enclose the moved corner; the volume stays the built shape's.
TEST_F(PlacedCube, TransformVerticesTakesThePlanesAndBoundsAlongWithADeformation) {
  cube_.ComputeMassProperties();
  const double volume = cube_.GetVolume();
  Vector3 centre;
  double radius = 0.0;
  cube_.GetBoundingSphere(centre, radius);
  cube_.UpdateWorldCoordinates(world_, inverse_);
  // Corner 0 pulled away from the centre by half its distance.
  const Vector3 outward = (cube_.Vertices()[0].model - centre) * 0.5;
  cube_.Vertices()[0].world += Vec3TransformDirection(outward, world_);
  Matrix4 unturn;
  Quaternion qi;
  QuaternionInverse(q_, qi);
  QuaternionToMatrix(qi, unturn);
  cube_.TransformVertices(unturn, t_);
  for (const MeshFace& face : cube_.Faces()) {
    EXPECT_NEAR(Vec3Length(face.model.normal), 1.0, kTol);
    for (const MeshCorner& corner : face.corners)
      EXPECT_NEAR(Vec3Dot(face.model.normal, cube_.Vertices()[corner.vertex].model) + face.model.w, 0.0, kTol);
    EXPECT_LT(Vec3Dot(face.model.normal, {0.5, 0.5, 0.5}) + face.model.w, 0.0);
  }
  cube_.UpdateWorldCoordinates(world_, inverse_);
  for (const MeshFace& face : cube_.Faces())
    for (const MeshCorner& corner : face.corners)
      EXPECT_NEAR(Vec3Dot(face.world.normal, cube_.Vertices()[corner.vertex].world) + face.world.w, 0.0, kTol);
  BoundingBox box;
  cube_.GetBoundingBox(box);
  cube_.GetBoundingSphere(centre, radius);
  for (const MeshVertex& vertex : cube_.Vertices()) {
    EXPECT_TRUE(BoundingBoxContains(vertex.model, box));
    EXPECT_LE(Vec3Length(vertex.model - centre), radius + kTol);
  }
  EXPECT_EQ(cube_.GetVolume(), volume);
}

TEST(PlainModel, PointTestsUseTheFacePlanes) {
  CPolyhedron cube;
  BuildFromFacets(cube, BoxFacets({0, 0, 0}, {1, 1, 1}), nullptr);
  // The plain model's half-space test (the polyhedron answers by rays).
  EXPECT_EQ(cube.CPolyMesh::ClassifyPoint({0.5, 0.5, 0.5}), 2);
  EXPECT_EQ(cube.CPolyMesh::ClassifyPoint({0.5, 0.5, 1.5}), 0);
  EXPECT_TRUE(cube.CPolyMesh::ContainsPoint({0.2, 0.9, 0.1}, 0, {}));
  EXPECT_FALSE(cube.CPolyMesh::ContainsPoint({-0.1, 0.5, 0.5}, 0, {}));
}

TEST(PlainModel, ShapeBuildersAppendWithoutWelding) {
  CPolyMesh mesh;
  mesh.AppendVertex({0, 0, 0}, 1, 0, 3);
  mesh.AppendVertex({0, 0, 0}, -2, 0, 0);
  mesh.AppendEdge({1, 0, 0}, {0, 0, 0}, 2.0, 0, 1, 4, 0);
  // A zero-length edge has no direction: its unit stays zero, and the contact search skips it.
  mesh.AppendEdge({0, 0, 0}, {0, 0, 0}, 0.0, 0, 1, 0, 0);
  ExpectWorldLengthAndUnit(mesh.Edges()[0]);
  EXPECT_EQ(mesh.Edges()[1].worldLength, 0.0);
  ExpectVector(mesh.Edges()[1].worldUnit, {0, 0, 0}, 0.0);
  EXPECT_EQ(mesh.Vertices().size(), 2u);
  EXPECT_EQ(mesh.Vertices()[0].faces, (FaceSet{1, 3}));
  EXPECT_TRUE(mesh.Vertices()[1].faces.empty());
  EXPECT_EQ(mesh.Edges()[0].faces, FaceSet{4});
  double record[7] = {9, 9, 9, 9, 9, 9, 9};
  Vector3 centre{5, 5, 5};
  mesh.GetMassProperties(record, centre);
  EXPECT_EQ(record[0], 9.0);  // the plain model has no mass properties to give
  EXPECT_EQ(mesh.GetVolume(), 0.0);
  BoundingBox box;
  mesh.GetBoundingBox(box);
  EXPECT_TRUE(BoundingBoxIsEmpty(box));
  mesh.Reset();
  EXPECT_TRUE(mesh.Vertices().empty());
  EXPECT_TRUE(mesh.Edges().empty());
}

}  // namespace
