// Building the polyhedral model: welding, edge topology, validation warnings, orientation repair
// and the stop request.
#include "scene/polyhedron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "script/main_frame.h"
#include "tests/scene/box_facets.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"

namespace {

const Vector3 kOrigin{0, 0, 0};
const Vector3 kOne{1, 1, 1};
const wchar_t kNotClosed[] = L"W202: Mesh 'cube' is not closed. Mechanical properties will be inaccurate.";

// A model built with the output pane captured.
class PolyhedronTest : public ::testing::Test {
protected:
  std::wstring Output() const { return frame_.PaneText(kOutputPane); }

  CPolyhedron model_;
  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
};

// Every surface edge of a closed, consistently oriented model holds +face and -face.
void ExpectClosedAndConsistent(const CPolyhedron& model) {
  for (const MeshEdge& edge : model.Edges()) {
    ASSERT_EQ(edge.faces.size(), 2u);
    EXPECT_LT(*edge.faces.begin(), 0);
    EXPECT_GT(*edge.faces.rbegin(), 0);
  }
}

// Every face's stored winding agrees with its plane normal, and the normal points away from c.
void ExpectWoundOutward(const CPolyhedron& model, const Vector3& c) {
  for (const MeshFace& face : model.Faces()) {
    const Vector3& p0 = model.Vertices()[face.corners[0].vertex].model;
    const Vector3& p1 = model.Vertices()[face.corners[1].vertex].model;
    const Vector3& p2 = model.Vertices()[face.corners[2].vertex].model;
    EXPECT_GT(Vec3Dot(Vec3Cross(p1 - p0, p2 - p0), face.model.normal), 0.0) << "face " << face.number;
    EXPECT_GT(Vec3Dot(p0 - c, face.model.normal), 0.0) << "face " << face.number;
  }
}

TEST_F(PolyhedronTest, UnitCubeWeldsIntoEightVerticesAndEighteenEdges) {
  BuildFromFacets(model_, BoxFacets(kOrigin, kOne), L"cube");
  EXPECT_EQ(model_.Vertices().size(), 8u);
  EXPECT_EQ(model_.Edges().size(), 18u);
  EXPECT_EQ(model_.Faces().size(), 12u);
  ExpectClosedAndConsistent(model_);
  ExpectWoundOutward(model_, {0.5, 0.5, 0.5});
  EXPECT_EQ(model_.GetFaceCounter(), 0);
  EXPECT_FALSE(model_.IsMisoriented());
  EXPECT_FALSE(model_.HasBuildMaps());
  EXPECT_EQ(Output(), L"");
  // Every corner of the cube is a corner of three to six of its triangles.
  for (const MeshVertex& vertex : model_.Vertices()) {
    EXPECT_GE(vertex.faces.size(), 3u);
    EXPECT_LE(vertex.faces.size(), 6u);
  }
}

TEST_F(PolyhedronTest, EdgesGetTheirGeometryWhenFinished) {
  BuildFromFacets(model_, BoxFacets(kOrigin, {2, 3, 4}), L"box");
  for (const MeshEdge& edge : model_.Edges()) {
    const Vector3 d = model_.Vertices()[edge.second].model - model_.Vertices()[edge.first].model;
    EXPECT_DOUBLE_EQ(edge.length, Vec3Length(d));
    EXPECT_NEAR(Vec3Length(edge.modelDirection), 1.0, 1e-15);
    EXPECT_NEAR(Vec3Dot(edge.modelDirection, d), edge.length, 1e-12);
  }
}

TEST_F(PolyhedronTest, CubeWoundInwardStaysConsistentWithoutWarnings) {
  BuildFromFacets(model_, BoxFacets(kOrigin, kOne, true), L"cube");
  EXPECT_EQ(model_.Vertices().size(), 8u);
  EXPECT_EQ(model_.Edges().size(), 18u);
  ExpectClosedAndConsistent(model_);
  EXPECT_EQ(Output(), L"");
}

TEST_F(PolyhedronTest, MissingFacetReportsTheMeshAsOpen) {
  std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne);
  facets.pop_back();
  BuildFromFacets(model_, facets, L"cube");
  EXPECT_EQ(Output(), std::wstring(L"\r\n") + kNotClosed + L"\r\n");
}

TEST_F(PolyhedronTest, WithoutANameNothingIsReported) {
  std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne);
  facets.pop_back();
  BuildFromFacets(model_, facets, nullptr);
  EXPECT_EQ(Output(), L"");
}

TEST_F(PolyhedronTest, NegativeZeroCoordinatesWeldWithPositiveZero) {
  std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne);
  // Every other facet writes its zero coordinates as -0, as some exporters do.
  for (std::size_t i = 0; i < facets.size(); i += 2) {
    for (MeshFacetRecord::Vertex& v : facets[i].vertex) {
      for (double* c : {&v.x, &v.y, &v.z}) {
        if (*c == 0.0) *c = -0.0;
      }
    }
  }
  BuildFromFacets(model_, facets, L"cube");
  EXPECT_EQ(model_.Vertices().size(), 8u);
  EXPECT_EQ(model_.Edges().size(), 18u);
  EXPECT_EQ(Output(), L"");
}

TEST_F(PolyhedronTest, CubeWithCornersJitteredBelowTheWeldDistanceStaysClosed) {
  // Points a few micrometres off, on both sides of coordinate planes, as an exporter's rounding
  // leaves them: still one vertex per corner.
  std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne);
  const double jitter[] = {3e-8, -2e-6, 1e-6, 6e-6, -4e-6, 2e-6};
  int n = 0;
  for (MeshFacetRecord& facet : facets) {
    for (MeshFacetRecord::Vertex& v : facet.vertex) v.x += jitter[n++ % 6];
  }
  BuildFromFacets(model_, facets, L"cube");
  EXPECT_EQ(model_.Vertices().size(), 8u);
  EXPECT_EQ(Output(), L"");
}

// Two points in turn: whether the second welds to the vertex of the first.
struct WeldCase {
  const char* name;
  Vector3 first;
  Vector3 second;
  bool welds;
};

std::string CaseName(const ::testing::TestParamInfo<WeldCase>& param) { return param.param.name; }
void PrintTo(const WeldCase& c, std::ostream* os) { *os << c.name; }

class WeldTest : public ::testing::TestWithParam<WeldCase> {};

TEST_P(WeldTest, SecondPointWeldsOnlyWithinTheWeldDistance) {
  const WeldCase& c = GetParam();
  CPolyhedron model;
  model.BeginBuild();
  Vector3 p = c.first;
  Vector3 q = c.second;
  const int a = model.FindOrAddVertex(p, 0);
  const int b = model.FindOrAddVertex(q, 0);
  EXPECT_EQ(a == b, c.welds);
  if (c.welds) {
    // The welded point comes back at the vertex.
    EXPECT_EQ(q.x, c.first.x);
    EXPECT_EQ(model.Vertices().size(), 1u);
  } else {
    EXPECT_EQ(q.x, c.second.x);
    EXPECT_EQ(model.Vertices().size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeldTest,
    ::testing::Values(WeldCase{"FiveMicrometresApart", {1, 2, 3}, {1 + 5e-6, 2, 3}, true},
                      WeldCase{"TenthOfAMillimetreApart", {1, 2, 3}, {1 + 1e-4, 2, 3}, false},
                      WeldCase{"JustBeyondTheWeldDistance", {1, 2, 3}, {1, 2 + 1.01e-5, 3}, false},
                      WeldCase{"PositiveAndNegativeZero", {0.0, 0.0, 0.0}, {-0.0, -0.0, -0.0}, true},
                      WeldCase{"NearACoordinatePlane", {1e-6, 0, 0}, {6e-6, 0, 0}, true},
                      WeldCase{"ZeroAndThirtyNanometres", {0, 0, 0}, {3e-8, 0, 0}, true},
                      WeldCase{"AcrossACellBoundary", {9.999e-6, 5, 5}, {1.0001e-5, 5, 5}, true},
                      WeldCase{"AcrossZeroOnEveryAxis", {-3e-6, -3e-6, -3e-6}, {2e-6, 2e-6, 2e-6}, true},
                      WeldCase{"DiagonalBeyondTheDistance", {0, 0, 0}, {6e-6, 6e-6, 6e-6}, false}),
    CaseName);

TEST(WeldChoice, PointWeldsToTheNearestVertexAndOnATieToTheLowestIndex) {
  CPolyhedron model;
  model.BeginBuild();
  Vector3 left{-6e-6, 0, 0}, right{6e-6, 0, 0};
  ASSERT_EQ(model.FindOrAddVertex(left, 0), 0);
  ASSERT_EQ(model.FindOrAddVertex(right, 0), 1);
  Vector3 nearerRight{1e-6, 0, 0};
  EXPECT_EQ(model.FindOrAddVertex(nearerRight, 3), 1);
  EXPECT_EQ(model.Vertices()[1].faces, FaceSet{3});
  Vector3 middle{0, 0, 0};
  EXPECT_EQ(model.FindOrAddVertex(middle, 0), 0);
}

TEST_F(PolyhedronTest, FacetWoundAgainstItsOutwardNormalIsStoredTheOtherWayRound) {
  std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne);
  std::swap(facets[0].vertex[1], facets[0].vertex[2]);  // the stored normal still points out
  BuildFromFacets(model_, facets, L"cube");
  ExpectClosedAndConsistent(model_);
  ExpectWoundOutward(model_, {0.5, 0.5, 0.5});
  EXPECT_EQ(Output(), L"");
}

TEST_F(PolyhedronTest, FacetFacingInwardIsFlippedBackByTheRepair) {
  std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne);
  std::swap(facets[5].vertex[1], facets[5].vertex[2]);
  facets[5].nx = -facets[5].nx;
  facets[5].ny = -facets[5].ny;
  facets[5].nz = -facets[5].nz;
  BuildFromFacets(model_, facets, L"cube");
  ExpectClosedAndConsistent(model_);
  ExpectWoundOutward(model_, {0.5, 0.5, 0.5});
  EXPECT_FALSE(model_.IsMisoriented());
  EXPECT_EQ(Output(), L"");
}

TEST_F(PolyhedronTest, NonOrientableStripIsReportedAsMisoriented) {
  // The smallest Möbius strip: five triangles (i, i+1, i+2) around a pentagon. No orientation
  // makes all its inner edges agree.
  model_.BeginBuild();
  for (int i = 0; i < 5; ++i) {
    const double angle = 2 * std::numbers::pi * i / 5;
    Vector3 p{std::cos(angle), std::sin(angle), 0.1 * i};
    model_.FindOrAddVertex(p, 0);
  }
  for (int i = 0; i < 5; ++i) model_.AddTriangle(i, (i + 1) % 5, (i + 2) % 5);
  model_.SetSurfaceCounts(5, static_cast<int>(model_.Edges().size()));
  model_.Finish(L"strip", false);
  EXPECT_TRUE(model_.IsMisoriented());
  ASSERT_GT(model_.GetFaceCounter(), 0);
  const std::wstring expected = L"W205: Mesh 'strip': " + std::to_wstring(model_.GetFaceCounter()) +
                                L" incorrect oriented face(s). Mechanical properties will be inaccurate. Shadows "
                                L"will be incorrect.";
  EXPECT_NE(Output().find(expected), std::wstring::npos) << Output();
  EXPECT_NE(Output().find(L"W202: Mesh 'strip' is not closed."), std::wstring::npos);
}

TEST_F(PolyhedronTest, CollinearFacetWithoutNormalIsRedundant) {
  model_.BeginBuild();
  model_.AddFacet(MakeFacet({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}), {1, 1, 1});
  model_.Finish(L"line", false);
  ASSERT_EQ(model_.Faces().size(), 1u);
  EXPECT_TRUE(model_.Faces()[0].degenerate);
  EXPECT_EQ(Vec3Length(model_.Faces()[0].model.normal), 0.0);
  EXPECT_NE(Output().find(L"W203: Mesh 'line': 1 redundant face(s)"), std::wstring::npos) << Output();
}

TEST_F(PolyhedronTest, SliverFacetWhoseCornersWeldLeavesTheCubeClosed) {
  // Two corners of the extra facet weld into one vertex: the facet collapses to an edge of the
  // cube and must not open it.
  std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne);
  facets.push_back(MakeFacet({0, 0, 0}, {2e-6, 0, 0}, {1, 0, 0}, {0, -1, 0}));
  BuildFromFacets(model_, facets, L"cube");
  EXPECT_EQ(model_.Vertices().size(), 8u);
  EXPECT_EQ(model_.Edges().size(), 18u);
  EXPECT_TRUE(model_.Faces().back().degenerate);
  EXPECT_EQ(Output(), L"\r\nW203: Mesh 'cube': 1 redundant face(s)\r\n");
}

TEST_F(PolyhedronTest, KeptMapsLetALaterFacetWeldToEarlierVertices) {
  std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne);
  const MeshFacetRecord last = facets.back();
  facets.pop_back();
  model_.Reset();
  model_.BeginBuild();
  for (const MeshFacetRecord& facet : facets) model_.AddFacet(facet, {1, 1, 1});
  model_.Finish(nullptr, true);
  EXPECT_TRUE(model_.HasBuildMaps());
  model_.AddFacet(last, {1, 1, 1});
  model_.SetSurfaceCounts(static_cast<int>(model_.Vertices().size()), static_cast<int>(model_.Edges().size()));
  model_.Finish(L"cube", false);
  EXPECT_FALSE(model_.HasBuildMaps());
  EXPECT_EQ(model_.Vertices().size(), 8u);
  ExpectClosedAndConsistent(model_);
  EXPECT_EQ(Output(), L"");
  // Once the maps are gone, the same facet no longer finds the cube's vertices.
  model_.AddFacet(last, {1, 1, 1});
  EXPECT_EQ(model_.Vertices().size(), 11u);
}

TEST_F(PolyhedronTest, RebuildKeepsEdgesThatNameFacesNoLongerThere) {
  // A new build drops the faces but keeps the edges, whose references then name faces beyond
  // the new face list: validation and repair must leave them alone.
  BuildFromFacets(model_, BoxFacets(kOrigin, kOne), nullptr);
  model_.BeginBuild();
  const std::vector<MeshFacetRecord> facets = BoxFacets(kOrigin, kOne, true);
  model_.AddFacet(facets[0], {1, 1, 1});
  model_.AddFacet(facets[7], {1, 1, 1});
  model_.Finish(L"cube", false);
  EXPECT_EQ(model_.Faces().size(), 2u);
  EXPECT_GT(model_.Edges().size(), 18u);
}

TEST_F(PolyhedronTest, AddSegmentWeldsBothEndsAndFilesTheEdgeOnce) {
  model_.BeginBuild();
  Vector3 a{0, 0, 0}, b{1, 0, 0};
  int ia = -1, ib = -1;
  model_.AddSegment(a, b, ia, ib, 4);
  Vector3 b2{1 + 1e-6, 0, 0}, a2{1e-6, 0, 0};
  int ja = -1, jb = -1;
  model_.AddSegment(b2, a2, jb, ja, 5);
  EXPECT_EQ(ia, ja);
  EXPECT_EQ(ib, jb);
  EXPECT_EQ(b2.x, 1.0);  // the caller's points come back welded
  ASSERT_EQ(model_.Edges().size(), 1u);
  // The second segment runs second -> first, so its reference is stored negated.
  EXPECT_EQ(model_.Edges()[0].faces, (FaceSet{-5, 4}));
}

TEST_F(PolyhedronTest, StopRequestDuringFinishEmptiesTheModel) {
  CStartedRoot root;
  root.services.stopRequested = true;
  model_.BeginBuild();
  for (const MeshFacetRecord& facet : BoxFacets(kOrigin, kOne)) model_.AddFacet(facet, {1, 1, 1});
  EXPECT_EQ(ErrorText([&] { model_.Finish(L"cube", false); }), L"User stop");
  EXPECT_TRUE(model_.Vertices().empty());
  EXPECT_TRUE(model_.Edges().empty());
  EXPECT_TRUE(model_.Faces().empty());
  EXPECT_FALSE(model_.HasBuildMaps());
  EXPECT_EQ(Output(), L"");
}

TEST_F(PolyhedronTest, FinishPollsTheStopCheckEveryFiveHundredEdges) {
  CStartedRoot root;
  // A strip of 300 quads: 1201 edges, polled before edges 0, 500 and 1000.
  model_.BeginBuild();
  for (int i = 0; i < 300; ++i) {
    const double x0 = i, x1 = i + 1;
    model_.AddFacet(MakeFacet({x0, 0, 0}, {x1, 0, 0}, {x1, 1, 0}, {0, 0, 1}), {1, 1, 1});
    model_.AddFacet(MakeFacet({x0, 0, 0}, {x1, 1, 0}, {x0, 1, 0}, {0, 0, 1}), {1, 1, 1});
  }
  ASSERT_EQ(model_.Edges().size(), 1201u);
  model_.Finish(nullptr, false);
  EXPECT_EQ(root.services.stopPolls, 3);
}

}  // namespace
