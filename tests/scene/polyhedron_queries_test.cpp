// The polyhedron's geometric queries: segment codes, ray classification of points, the exit face
// of a segment, visible vertices, vertex promotion, spherical texture coordinates, drawn vertices
// and the extruded shadow silhouette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/device_core.h"
#include "platform/gfx/vertex_buffer.h"
#include "scene/polyhedron.h"
#include "scene/render_object.h"
#include "script/script_random.h"
#include "tests/scene/box_facets.h"

namespace {

constexpr double kTol = 1e-12;

// The unit cube [0, 1]^3 built from twelve outward triangles, mass properties computed.
class UnitCube : public ::testing::Test {
protected:
  UnitCube() {
    BuildFromFacets(cube_, BoxFacets({0, 0, 0}, {1, 1, 1}), nullptr);
    cube_.ComputeMassProperties();
    SeedScriptRandom(7);
  }
  // The first face whose model plane is n.p + w = 0 for the given outward normal and offset.
  const MeshFace& FaceOn(const Vector3& normal, double w) const {
    for (const MeshFace& face : cube_.Faces()) {
      if (Vec3LengthSquared(face.model.normal - normal) < kTol && std::fabs(face.model.w - w) < kTol) return face;
    }
    ADD_FAILURE() << "no face on that plane";
    return cube_.Faces().front();
  }
  CPolyhedron cube_;
};

TEST_F(UnitCube, SegmentCodesAgainstTheTopFace) {
  // The top face's two triangles share the diagonal (0,0,1)-(1,1,1); take the one holding (1,0,1).
  const MeshFace* top = nullptr;
  for (const MeshFace& face : cube_.Faces()) {
    if (face.model.normal.z < 0.5) continue;
    for (const MeshCorner& corner : face.corners) {
      const Vector3& p = cube_.Vertices()[corner.vertex].model;
      if (p.x == 1.0 && p.y == 0.0) top = &face;
    }
  }
  ASSERT_NE(top, nullptr);
  struct Case {
    const char* what;
    Vector3 s, e;
    int code;
  };
  const Case cases[] = {
      {"crosses inside the triangle", {0.8, 0.2, 0.5}, {0.8, 0.2, 1.5}, kSegmentCrosses},
      {"crosses the plane outside the triangle", {0.2, 0.8, 0.5}, {0.2, 0.8, 1.5}, kSegmentMisses},
      {"ends on the face inside its polygon", {0.8, 0.2, 0.5}, {0.8, 0.2, 1.0}, kSegmentEndsOnFace},
      {"starts on the face", {0.8, 0.2, 1.0}, {0.8, 0.2, 2.0}, kSegmentStartsOnFace},
      {"ends on the plane outside the polygon", {0.2, 0.8, 0.5}, {0.2, 0.8, 1.0}, kSegmentMisses},
      {"crosses through a corner", {1.0, 0.0, 0.5}, {1.0, 0.0, 1.5}, kSegmentAmbiguous},
      {"crosses through the shared diagonal", {0.5, 0.5, 0.5}, {0.5, 0.5, 1.5}, kSegmentAmbiguous},
      {"lies in the plane", {0.1, 0.1, 1.0}, {0.9, 0.1, 1.0}, kSegmentAmbiguous},
      {"parallel above the plane", {0.1, 0.1, 2.0}, {0.9, 0.1, 2.0}, kSegmentMisses},
      {"stops short of the plane", {0.8, 0.2, 0.5}, {0.8, 0.2, 0.9}, kSegmentMisses},
  };
  for (const Case& c : cases) EXPECT_EQ(cube_.TestSegment(c.s, c.e, *top, false), c.code) << c.what;
}

TEST_F(UnitCube, DegenerateFaceIsNeverHit) {
  MeshFace face = cube_.Faces().front();
  face.degenerate = true;
  EXPECT_EQ(cube_.TestSegment({0.5, 0.5, 0.5}, {0.5, 0.5, -5}, face, false), kSegmentMisses);
  face.degenerate = false;
  face.corners.resize(2);
  EXPECT_EQ(cube_.TestSegment({0.5, 0.5, 0.5}, {0.5, 0.5, -5}, face, false), kSegmentMisses);
}

TEST_F(UnitCube, PointsClassifyAsOutsideOnTheSurfaceOrInside) {
  struct Case {
    Vector3 p;
    int expected;
  };
  const Case cases[] = {
      {{0.5, 0.5, 0.5}, 2}, {{0.1, 0.9, 0.2}, 2}, {{0.5, 0.5, 1.0}, 1}, {{0.3, 0.0, 0.7}, 1},
      {{1.2, 0.5, 0.5}, 0}, {{0.5, -0.1, 0.5}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cube_.ClassifyPoint(c.p), c.expected) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
}

TEST_F(UnitCube, FarPointIsOutsideWithoutDrawingARay) {
  // Radius^2 is 0.75 about the centre; 1.1 times that is 0.825, so 0.95 from the centre is beyond.
  const std::int32_t before = (SeedScriptRandom(3), NextScriptRandom());
  SeedScriptRandom(3);
  EXPECT_EQ(cube_.ClassifyPoint({0.5 + 0.95, 0.5, 0.5}), 0);
  EXPECT_EQ(NextScriptRandom(), before);
}

TEST_F(UnitCube, WorldContainmentFollowsThePlacement) {
  Matrix4 world, inverse;
  world.m[12] = 5.0;
  inverse.m[12] = -5.0;
  cube_.UpdateWorldCoordinates(world, inverse);
  const Vector3 offset{5, 0, 0};
  EXPECT_TRUE(cube_.ContainsPoint({5.5, 0.5, 0.5}, 0, offset));
  EXPECT_TRUE(cube_.ContainsPoint({5.5, 0.5, 1.0}, 0, offset));
  EXPECT_FALSE(cube_.ContainsPoint({5.5, 0.5, 1.2}, 0, offset));
  EXPECT_FALSE(cube_.ContainsPoint({0.5, 0.5, 0.5}, 0, offset));
  // With a face: the point's normal line passes through that face's polygon.
  const MeshFace& bottom = FaceOn({0, 0, -1}, 0.0);
  // A point on the polygon's boundary, halfway along its first side.
  const Vector3 corner = (cube_.Vertices()[bottom.corners[0].vertex].world +
                          cube_.Vertices()[bottom.corners[1].vertex].world) *
                         0.5;
  const Vector3 inside = (cube_.Vertices()[bottom.corners[0].vertex].world +
                          cube_.Vertices()[bottom.corners[1].vertex].world +
                          cube_.Vertices()[bottom.corners[2].vertex].world) *
                         (1.0 / 3.0);
  EXPECT_TRUE(cube_.ContainsPoint(inside + Vector3{0, 0, 0.3}, bottom.number, offset));
  EXPECT_TRUE(cube_.ContainsPoint(corner, bottom.number, offset));
  EXPECT_FALSE(cube_.ContainsPoint(inside + (inside - corner) * 3.0, bottom.number, offset));
}

TEST_F(UnitCube, SegmentFromTheCentreLeavesThroughTheFaceItCrosses) {
  struct Case {
    Vector3 to;
    Vector3 normal;
    double w;
    Vector3 crossing;
  };
  const Case cases[] = {
      {{0.6, 0.7, 3.0}, {0, 0, 1}, -1.0, {0.52, 0.54, 1.0}},
      {{-1.5, 0.4, 0.6}, {-1, 0, 0}, 0.0, {0.0, 0.475, 0.525}},
      {{0.5, 0.5, -0.5}, {0, 0, -1}, 0.0, {0.5, 0.5, 0.0}},
  };
  for (const Case& c : cases) {
    Vector3 crossing;
    const int face = cube_.FindFaceHitBySegment({0.5, 0.5, 0.5}, c.to, crossing);
    ASSERT_GT(face, 0);
    const MeshFace& hit = cube_.Faces()[face - 1];
    EXPECT_NEAR(Vec3Dot(hit.model.normal, c.normal), 1.0, kTol);
    EXPECT_NEAR(hit.model.w, c.w, kTol);
    EXPECT_NEAR(crossing.x, c.crossing.x, kTol);
    EXPECT_NEAR(crossing.y, c.crossing.y, kTol);
    EXPECT_NEAR(crossing.z, c.crossing.z, kTol);
  }
  Vector3 unused;
  EXPECT_EQ(cube_.FindFaceHitBySegment({0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}, unused), 0);
}

TEST_F(UnitCube, SphericalTextureCoordinatesRunFromTheZPole) {
  // A diamond about the origin: its corners lie on the axes, so each gets one telling pair.
  CPolyhedron diamond;
  const Vector3 tips[6] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3& tip : tips) diamond.AppendVertex(tip, 0, 0, 0);
  // Mass properties need faces: build the eight outward triangles.
  diamond.BeginBuild();
  const int rim[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    diamond.AddTriangle(rim[i], rim[(i + 1) % 4], 4);
    diamond.AddTriangle(rim[(i + 1) % 4], rim[i], 5);
  }
  diamond.SetSurfaceCounts(6, static_cast<int>(diamond.Edges().size()));
  diamond.Finish(nullptr, false);
  diamond.ComputeMassProperties();
  diamond.MapTexturesSpherical();
  // The computed centre is off the origin by rounding, so u is compared around the circle and
  // not at the poles, where it has no meaning.
  const float expected[6][2] = {{0.0f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {-1.0f, 0.0f}, {-1.0f, 1.0f}};
  for (const MeshFace& face : diamond.Faces()) {
    for (const MeshCorner& corner : face.corners) {
      const float du = std::fabs(corner.u - expected[corner.vertex][0]);
      if (expected[corner.vertex][0] >= 0.0f) {
        EXPECT_LT(std::min(du, 1.0f - du), 1e-6) << "vertex " << corner.vertex;
      }
      EXPECT_NEAR(corner.v, expected[corner.vertex][1], 1e-6) << "vertex " << corner.vertex;
    }
  }
}

TEST_F(UnitCube, FaceVerticesCarrySmoothNormalsAndAFaceOfTwoCornersIsPaddedWithZero) {
  DrawnVertex garbage;
  garbage.position = {7.0f, 7.0f, 7.0f};
  garbage.u = 7.0f;
  std::vector<DrawnVertex> out(3 * 13, garbage);
  cube_.Faces().push_back(cube_.Faces().front());
  cube_.Faces().back().corners.resize(2);
  cube_.WriteFaceVertices(out.data(), 0, 13);
  // A cube corner's normal sums the normals of all its faces: a unit vector leaning away from the
  // cube along every axis, not the flat normal of the face being written.
  for (int i = 0; i < 36; ++i) {
    const DrawnVertex& v = out[static_cast<std::size_t>(i)];
    EXPECT_NEAR(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z, 1.0f, 1e-5) << i;
    EXPECT_GT(v.normal.x * (v.position.x - 0.5f), 0.0f) << i;
    EXPECT_GT(v.normal.y * (v.position.y - 0.5f), 0.0f) << i;
    EXPECT_GT(v.normal.z * (v.position.z - 0.5f), 0.0f) << i;
  }
  EXPECT_EQ(out[36].position.x, out[0].position.x);
  EXPECT_EQ(out[37].position.y, out[1].position.y);
  const DrawnVertex zero{};
  EXPECT_EQ(std::memcmp(&out[38], &zero, sizeof zero), 0);
}

TEST_F(UnitCube, EdgeVerticesAreTheEndsWithNormalAlongZ) {
  std::vector<DrawnVertex> out(4);
  cube_.WriteEdgeVertices(out.data(), 1, 2);
  for (int k = 0; k < 2; ++k) {
    const MeshEdge& edge = cube_.Edges()[static_cast<std::size_t>(1 + k)];
    const Vector3& a = cube_.Vertices()[edge.first].model;
    const Vector3& b = cube_.Vertices()[edge.second].model;
    EXPECT_EQ(out[2 * k].position.x, static_cast<float>(a.x));
    EXPECT_EQ(out[2 * k + 1].position.z, static_cast<float>(b.z));
    EXPECT_EQ(out[2 * k].normal.z, 1.0f);
    EXPECT_EQ(out[2 * k + 1].u, 0.0f);
  }
}

// A square on the z = 0 plane with four rim vertices and a centre, for the visible-vertex wedge.
TEST(VisibleVertices, NearestSurfaceVertexPerDirectionInsideTheWedge) {
  CPolyhedron mesh;
  const Vector3 points[] = {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0.5, 0, 0}};
  for (const Vector3& p : points) mesh.AppendVertex(p, 0, 0, 0);
  // The last vertex is interior: not a candidate however near.
  mesh.SetSurfaceCounts(6, 0);
  std::set<int> seen;
  mesh.FindVisibleVertices({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, seen);
  // (2,0,0) is behind (1,0,0); (-1,0,0) is outside the wedge; (0,0,1) is off the plane.
  EXPECT_EQ(seen, (std::set<int>{0, 2, 4}));
}

TEST(PromoteVertices, InteriorVerticesMoveToTheEndOfTheSurfaceInAscendingOrder) {
  // Four surface vertices (a tetrahedron), then three interior ones.
  CPolyhedron mesh;
  const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.1, 0.1, 0.1}, {0.2, 0.1, 0.1}, {0.1, 0.2, 0.1}};
  for (const Vector3& p : points) mesh.AppendVertex(p, 0, 0, 0);
  mesh.BeginBuild();
  mesh.AddTriangle(0, 2, 1);
  mesh.AddTriangle(0, 1, 3);
  mesh.AddTriangle(0, 3, 2);
  mesh.AddTriangle(1, 2, 3);
  const int k = 4;
  mesh.SetSurfaceCounts(k, static_cast<int>(mesh.Edges().size()));
  mesh.Finish(nullptr, true);
  // An interior edge from the interior vertex 6 to surface vertex 1.
  mesh.AddEdge(6, 1, 0);
  const std::size_t interiorEdge = mesh.Edges().size() - 1;

  std::set<int> promote{k + 2, k + 1, 2};
  std::vector<MeshCutRecord> cuts{{k + 2, {}, 0, 0}, {k + 1, {}, 1, 0}, {k, {}, 2, 0}};
  std::vector<std::pair<int, int>> pairs;
  mesh.PromoteVertices(promote, cuts, pairs);

  EXPECT_EQ(mesh.SurfaceVertexCount(), k + 2);
  // Old k + 1 now sits at k, old k + 2 at k + 1, and old k went to k + 2; the record naming old k,
  // outside the set, follows it there.
  EXPECT_EQ(mesh.Vertices()[k].model.x, 0.2);
  EXPECT_EQ(mesh.Vertices()[k + 1].model.y, 0.2);
  EXPECT_EQ(mesh.Vertices()[k + 2].model.x, 0.1);
  EXPECT_EQ(mesh.Vertices()[k + 2].model.y, 0.1);
  EXPECT_EQ(cuts[0].vertex, k + 1);
  EXPECT_EQ(cuts[1].vertex, k);
  EXPECT_EQ(cuts[2].vertex, k + 2);
  // The interior edge follows its vertex; it shares no face, surface edges keep theirs.
  EXPECT_EQ(mesh.Edges()[interiorEdge].first, k + 1);
  EXPECT_TRUE(mesh.Edges()[interiorEdge].faces.empty());
  EXPECT_EQ(pairs.size(), 12u);  // six tetrahedron edges on two faces each
  for (const auto& [face, edge] : pairs) EXPECT_TRUE(mesh.Edges()[edge].faces.count(face));
}

// A box of six quadrilateral faces over [-1, 1]^3, built directly as a shape builder does.
void BuildQuadBox(CPolyMesh& box) {
  for (int i = 0; i < 8; ++i) box.AppendVertex({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0}, 0, 0, 0);
  // Corners counter-clockwise seen from outside.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& quad : quads) {
    MeshFace& face = box.Faces().emplace_back();
    face.number = static_cast<int>(box.Faces().size());
    for (int v : quad) face.corners.push_back({v, 0, 0});
    const Vector3& a = box.Vertices()[quad[0]].model;
    Vector3 n = Vec3Cross(box.Vertices()[quad[1]].model - a, box.Vertices()[quad[2]].model - a);
    n = n * (1.0 / Vec3Length(n));
    face.model = face.world = {n, -Vec3Dot(n, a)};
  }
  // Each edge once, with +face for the face running first -> second and -face for the other.
  for (const MeshFace& face : box.Faces()) {
    for (std::size_t i = 0; i < 4; ++i) {
      const int a = face.corners[i].vertex, b = face.corners[(i + 1) % 4].vertex;
      bool found = false;
      for (MeshEdge& edge : box.Edges()) {
        if (edge.first == b && edge.second == a) edge.faces.insert(-face.number), found = true;
      }
      if (!found) box.AppendEdge({}, {}, 0.0, a, b, face.number, 0);
    }
  }
  box.SetSurfaceCounts(8, static_cast<int>(box.Edges().size()));
}

class Silhouette : public ::testing::Test {
protected:
  Silhouette() {
    BuildQuadBox(box_);
    target_.buffer = MakeBuffer(384000);
  }
  std::shared_ptr<platform::gfx::VertexBuffer> MakeBuffer(std::uint32_t length) {
    return std::make_shared<platform::gfx::VertexBuffer>(core_, length, 0, platform::gfx::kFvfXyz,
                                                         platform::gfx::Pool::Managed);
  }
  std::vector<Vector3> Written() {
    void* data = nullptr;
    EXPECT_EQ(target_.buffer->Lock(0, 0, &data), platform::gfx::Result::Ok);
    const auto* f = static_cast<const float*>(data);
    std::vector<Vector3> points;
    for (std::uint32_t i = 0; i < target_.vertexCount; ++i) points.push_back({f[3 * i], f[3 * i + 1], f[3 * i + 2]});
    target_.buffer->Unlock();
    return points;
  }
  CPolyMesh box_;
  std::shared_ptr<platform::gfx::DeviceCore> core_ = std::make_shared<platform::gfx::DeviceCore>();
  ShadowVolumeTarget target_;
};

TEST_F(Silhouette, BoxLitFromAboveExtrudesTheFourBottomEdgesIntoItsVolume) {
  const Vector3 light{0, 1, 0};
  ASSERT_TRUE(box_.ExtrudeSilhouette(target_, light));
  ASSERT_EQ(target_.vertexCount, 24u);
  const std::vector<Vector3> points = Written();
  for (std::size_t t = 0; t < points.size(); t += 3) {
    const Vector3 &a = points[t], &b = points[t + 1], &c = points[t + 2];
    // Every near vertex is on the bottom face, every far one ten light vectors below it.
    for (const Vector3& p : {a, b, c}) EXPECT_TRUE(p.y == -1.0 || p.y == -11.0);
    // The triangle's (b - a) x (c - a) points into the volume: towards the box's vertical axis.
    const Vector3 n = Vec3Cross(b - a, c - a);
    const Vector3 centroid = (a + b + c) * (1.0 / 3.0);
    EXPECT_LT(Vec3Dot(n, Vector3{centroid.x, 0, centroid.z}), 0.0) << "triangle " << t / 3;
  }
}

TEST_F(Silhouette, SmallLightMovesReuseTheListLargeOnesRebuildIt) {
  ASSERT_TRUE(box_.ExtrudeSilhouette(target_, {0, 1, 0}));
  // Turn the box's faces so that, rebuilt, the same light would find another silhouette; a move
  // below 0.01 must not notice.
  for (MeshFace& face : box_.Faces()) face.model.normal = -face.model.normal;
  ASSERT_TRUE(box_.ExtrudeSilhouette(target_, {0.005, 1, 0}));
  EXPECT_EQ(Written()[0].y, -1.0);
  ASSERT_TRUE(box_.ExtrudeSilhouette(target_, {0.5, 1, 0}));
  EXPECT_NE(Written()[0].y, -1.0);
}

TEST_F(Silhouette, WithoutABufferNothingIsWrittenAndTheCountIsZero) {
  target_.buffer.reset();
  target_.vertexCount = 99;
  EXPECT_FALSE(box_.ExtrudeSilhouette(target_, {0, 1, 0}));
  EXPECT_EQ(target_.vertexCount, 0u);
  // A light along a face's plane only (degenerate model) gives no silhouette at all.
  CPolyMesh empty;
  EXPECT_FALSE(empty.ExtrudeSilhouette(target_, {0, 1, 0}));
}

TEST_F(Silhouette, EdgesBeyondTheBufferAreDropped) {
  // Room for two edges of six 12-byte vertices each.
  target_.buffer = MakeBuffer(2 * 6 * 12);
  ASSERT_TRUE(box_.ExtrudeSilhouette(target_, {0, 1, 0}));
  EXPECT_EQ(target_.vertexCount, 12u);
}

}  // namespace
