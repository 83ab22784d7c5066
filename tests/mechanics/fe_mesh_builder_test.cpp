// The finite-element meshes a box builds through its material: the tetrahedral mesh of type 1
// (and a failing meshing run), the element lattice of type 2 and the plain box of other types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#define TETLIBRARY
#include <tetgen.h>

#include "mechanics/box.h"
#include "mechanics/fe_element.h"
#include "mechanics/fe_mesh_builder.h"
#include "mechanics/material.h"
#include "scene/polyhedron.h"
#include "script/array.h"
#include "script/main_frame.h"
#include "script/vector3_ops.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"

namespace {

// A unit box at the origin whose material is set up by each test; the output pane is captured.
class FEMeshTest : public ::testing::Test {
protected:
  FEMeshTest() { material_.AddRef(); }
  ~FEMeshTest() override {
    box_.reset();
    // Nodes that hold each other let go first, so none releases one already gone.
    for (auto& e : elements_) e->Reset();
  }

  // A cell node at the position (relative to the box's minimum corner when the lattice starts).
  CFEElement& Element(std::initializer_list<double> position) {
    elements_.push_back(std::make_unique<CFEElement>(ValueList{NumberArray(position)}));
    return *elements_.back();
  }
  static void Connect(CFEElement& e, CFEElement& f, int flags) {
    value ignored;
    e.connect(ignored, nullptr, ValueList{value(static_cast<CScriptObject*>(&f)), value(flags)});
  }
  // A type-2 material whose element list holds the values.
  void SetCell(const ValueList& entries) {
    cell_ = std::make_unique<CArray>(entries);
    SetMaterial(L"type", value(2));
    SetMaterial(L"elements", value(static_cast<CScriptObject*>(cell_.get())));
  }
  static value Of(CFEElement& e) { return value(static_cast<CScriptObject*>(&e)); }
  // The vertex at the model point, or -1.
  int VertexAt(const Vector3& p) const {
    const std::vector<MeshVertex>& vertices = box_->Mesh().Vertices();
    for (std::size_t i = 0; i < vertices.size(); ++i)
      if (Vec3LengthSquared(vertices[i].model - p) < 1e-20) return static_cast<int>(i);
    return -1;
  }
  bool HasEdge(const Vector3& p, const Vector3& q) const {
    const int a = VertexAt(p), b = VertexAt(q);
    for (const MeshEdge& e : box_->Mesh().Edges())
      if (std::minmax(e.first, e.second) == std::minmax(a, b)) return a >= 0 && b >= 0;
    return false;
  }

  void SetMaterial(const wchar_t* name, const value& v) {
    value ignored;
    if (std::wstring(name) == L"type") material_.SetType(ignored, v, false);
    if (std::wstring(name) == L"maxTetrahedronVol") material_.SetMaxTetrahedronVol(ignored, v, false);
    if (std::wstring(name) == L"elements") material_.SetElements(ignored, v, false);
  }
  // Assigning the material makes the finite-element state, which builds the mesh.
  const CPolyMesh& Build() {
    value ignored;
    material_.SetDensity(ignored, value(1.0), false);
    box_->SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
    return box_->Mesh();
  }
  std::wstring Output() const { return frame_.PaneText(kOutputPane); }

  std::vector<std::unique_ptr<CFEElement>> elements_;
  std::unique_ptr<CArray> cell_;
  CStartedRoot started_;
  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  CMaterial material_;
  std::unique_ptr<CBox> box_ = std::make_unique<CBox>(ValueList{NumberArray({1, 1, 1})});
};

// Every edge of the first count holds two face references of opposite sign; the others none.
void ExpectSurfaceEdgesFirst(const CPolyMesh& mesh) {
  const std::vector<MeshEdge>& edges = mesh.Edges();
  for (std::size_t j = 0; j < edges.size(); ++j) {
    if (static_cast<int>(j) < mesh.SurfaceEdgeCount()) {
      ASSERT_EQ(edges[j].faces.size(), 2u) << j;
      EXPECT_LT(*edges[j].faces.begin(), 0);
      EXPECT_GT(*edges[j].faces.rbegin(), 0);
    } else {
      EXPECT_TRUE(edges[j].faces.empty()) << j;
    }
  }
}

// --- Type 1: tetrahedral mesh ------------------------------------------------------------------------

TEST_F(FEMeshTest, TheTetrahedralMeshPutsBoundaryPointsAndSurfaceEdgesFirst) {
  SetMaterial(L"type", value(1));
  SetMaterial(L"maxTetrahedronVol", value(0.1));
  const CPolyMesh& mesh = Build();
  EXPECT_EQ(Output(), L"");
  // The face corners are exactly the leading vertices.
  std::set<int> corners;
  for (const MeshFace& face : mesh.Faces())
    for (const MeshCorner& c : face.corners) corners.insert(c.vertex);
  ASSERT_FALSE(corners.empty());
  EXPECT_EQ(*corners.rbegin() + 1, static_cast<int>(corners.size()));
  EXPECT_EQ(mesh.SurfaceVertexCount(), static_cast<int>(mesh.Vertices().size()));
  ExpectSurfaceEdgesFirst(mesh);
  EXPECT_GT(mesh.Edges().size(), static_cast<std::size_t>(mesh.SurfaceEdgeCount()));
  // Each face seen from outside: the centre lies behind every plane.
  for (const MeshFace& face : mesh.Faces()) EXPECT_LT(face.model.w, 0.0);
  EXPECT_NEAR(box_->ComputeVolume(), 1.0, 1e-9);
}

TEST_F(FEMeshTest, TheSpringsAreExactlyTheTetrahedronEdges) {
  // The library's run, with its points and tetrahedra kept for the comparison.
  std::vector<Vector3> points;
  std::vector<int> tetrahedra;
  CFEMeshBuilder builder(0.05, -1, [&](tetgenbehavior& switches, tetgenio& in, tetgenio& out) {
    CFEMeshBuilder::RunLibrary(switches, in, out);
    for (int i = 0; i < out.numberofpoints; ++i)
      points.push_back({out.pointlist[3 * i], out.pointlist[3 * i + 1], out.pointlist[3 * i + 2]});
    tetrahedra.assign(out.tetrahedronlist, out.tetrahedronlist + 4 * out.numberoftetrahedra);
  });
  SetMaterial(L"type", value(7));
  Build();
  builder.Build(box_->Mesh());
  const CPolyMesh& mesh = box_->Mesh();
  ASSERT_EQ(mesh.Vertices().size(), points.size());
  // Library point -> model vertex, by position (each vertex takes its point's coordinates).
  std::vector<int> vertexOf(points.size(), -1);
  for (std::size_t p = 0; p < points.size(); ++p)
    for (std::size_t v = 0; v < mesh.Vertices().size(); ++v)
      if (Vec3LengthSquared(mesh.Vertices()[v].model - points[p]) == 0.0) vertexOf[p] = static_cast<int>(v);
  std::set<std::pair<int, int>> expected, springs;
  for (std::size_t t = 0; t < tetrahedra.size(); t += 4)
    for (int i = 0; i < 4; ++i)
      for (int k = i + 1; k < 4; ++k)
        expected.insert(std::minmax(vertexOf[tetrahedra[t + i]], vertexOf[tetrahedra[t + k]]));
  for (const MeshEdge& e : mesh.Edges()) springs.insert(std::minmax(e.first, e.second));
  EXPECT_EQ(springs.size(), mesh.Edges().size()) << "no edge twice";
  EXPECT_EQ(springs, expected);
  EXPECT_GT(mesh.Edges().size(), static_cast<std::size_t>(mesh.SurfaceEdgeCount()));
  EXPECT_EQ(Output(), L"");
}

// A failing run of the library keeps the box's surface and warns, naming the mesh "triangulize".
struct FailureRow {
  int code;
  const wchar_t* warning;
};

class FEMeshFailureTest : public FEMeshTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(FEMeshFailureTest, AFailingMeshingRunLeavesTheModelAndWarns) {
  SetMaterial(L"type", value(7));
  Build();  // the twelve-triangle surface
  const CPolyMesh& before = box_->Mesh();
  const std::size_t vertices = before.Vertices().size(), edges = before.Edges().size(), faces = before.Faces().size();
  const int code = GetParam().code;
  CFEMeshBuilder builder(0.1, -1, [code](tetgenbehavior&, tetgenio&, tetgenio&) { throw code; });
  builder.Build(box_->Mesh());
  EXPECT_EQ(Output(), L"\r\n" + std::wstring(GetParam().warning) + L"\r\n");
  EXPECT_EQ(box_->Mesh().Vertices().size(), vertices);
  EXPECT_EQ(box_->Mesh().Edges().size(), edges);
  EXPECT_EQ(box_->Mesh().Faces().size(), faces);
}

INSTANTIATE_TEST_SUITE_P(Codes, FEMeshFailureTest,
                         ::testing::Values(FailureRow{1, L"W200: Out of memory"},
                                           FailureRow{3, L"W206: Mesh 'triangulize': tetrahedral meshing failed (3)"},
                                           FailureRow{10,
                                                      L"W206: Mesh 'triangulize': tetrahedral meshing failed (10)"}));

// Boxes the library would abort on, or mesh for minutes, are refused before it runs: the box
// keeps the surface a box of corner nodes has, and the warning gives the check's code (10 input
// the library cannot mesh, 11 too many tetrahedra). Corners closer than the weld distance are
// one vertex already, so the thinnest boxes reach the check flat.
struct RefusedRow {
  Vector3 size;      // m
  double maxVolume;  // m^3
  int code;
};

class FEMeshRefusalTest : public FEMeshTest, public ::testing::WithParamInterface<RefusedRow> {
protected:
  struct Counts {
    std::size_t vertices, faces, edges;
    bool operator==(const Counts&) const = default;
  };
  // A new box of the parameter's size given the material of this type; its model's counts.
  Counts BuildBox(int type) {
    const Vector3 size = GetParam().size;
    box_ = std::make_unique<CBox>(ValueList{NumberArray({size.x, size.y, size.z})});
    SetMaterial(L"type", value(type));
    const CPolyMesh& mesh = Build();
    return {mesh.Vertices().size(), mesh.Faces().size(), mesh.Edges().size()};
  }
};

TEST_P(FEMeshRefusalTest, ABoxTheLibraryCannotMeshKeepsItsSurfaceAndWarns) {
  const Counts corners = BuildBox(7);
  ASSERT_EQ(Output(), L"");
  SetMaterial(L"maxTetrahedronVol", value(GetParam().maxVolume));
  EXPECT_EQ(BuildBox(1), corners);
  EXPECT_EQ(Output(), L"\r\nW206: Mesh 'triangulize': tetrahedral meshing failed (" +
                          std::to_wstring(GetParam().code) + L")\r\n");
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Boxes, FEMeshRefusalTest,
    ::testing::Values(RefusedRow{{0, 1, 1}, 0, 10}, RefusedRow{{0, 0, 0}, 0, 10}, RefusedRow{{1e-300, 1, 1}, 0, 10},
                      RefusedRow{{kNaN, 1, 1}, 0, 10}, RefusedRow{{1, kInfinity, 1}, 0, 10},
                      RefusedRow{{1e300, 1, 1}, 0, 10}, RefusedRow{{1e13, 1e13, 1e13}, 0, 10},
                      // Corners welded across the thinnest side only: faces collapse, edges fold.
                      RefusedRow{{4.7e-5, 5.6e-6, 1.48e-5}, 0, 10},
                      // Billions of tetrahedra by the volume limit; a slab the quality bound alone
                      // fills with millions.
                      RefusedRow{{1, 1, 1}, 1e-9, 11}, RefusedRow{{1, 1, 1}, 1e-300, 11},
                      RefusedRow{{1, 1, 1e-3}, 0, 11}, RefusedRow{{1, 1, 1e-3}, 1e-3, 11}));

// The check on any model, built here without welding: the ends of each accepted range and just
// beyond them, points that are not finite, and surfaces that close nothing.
struct CheckRow {
  const char* what;
  Vector3 size;      // m, of a box of corners and twelve triangles
  Vector3 offset;    // m, of its centre from the origin
  double maxVolume;  // m^3
  int code;
};

// A box model of twelve triangles over eight corners, the first faces of it only when fewer.
std::unique_ptr<CPolyhedron> BoxModel(const Vector3& size, const Vector3& offset, int faces = 12) {
  auto model = std::make_unique<CPolyhedron>();
  model->Reset();
  model->BeginBuild();
  for (int i = 0; i < 8; ++i)
    model->AppendVertex(offset + Vector3{(i & 1 ? 0.5 : -0.5) * size.x, (i & 2 ? 0.5 : -0.5) * size.y,
                                         (i & 4 ? 0.5 : -0.5) * size.z},
                        0, 0, 0);
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int t = 0; t < faces; ++t) {
    const int* q = quads[t / 2];
    if (t % 2 == 0) model->AddTriangle(q[0], q[1], q[2]);
    else model->AddTriangle(q[0], q[2], q[3]);
  }
  return model;
}

class FEMeshCheckTest : public FEMeshTest, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(FEMeshCheckTest, TheCheckRefusesWhatTheLibraryCannotMeshSoon) {
  const CheckRow& row = GetParam();
  const auto model = BoxModel(row.size, row.offset);
  EXPECT_EQ(CFEMeshBuilder(row.maxVolume, -1).CheckInput(*model), row.code) << row.what;
}

constexpr double kMin = CFEMeshBuilder::kMinExtent;
constexpr double kMax = CFEMeshBuilder::kMaxExtent;

INSTANTIATE_TEST_SUITE_P(
    Models, FEMeshCheckTest,
    ::testing::Values(CheckRow{"smallest", {kMin, kMin, kMin}, {0, 0, 0}, 0, 0},
                      CheckRow{"too small", {0.9 * kMin, 1, 1}, {0, 0, 0}, 0, 10},
                      CheckRow{"largest", {kMax, kMax, kMax}, {0, 0, 0}, 0, 0},
                      CheckRow{"too large", {1.1 * kMax, kMax, kMax}, {0, 0, 0}, 0, 10},
                      CheckRow{"too far out", {1, 1, 1}, {0, 0, 1.1 * kMax}, 0, 10},
                      CheckRow{"far out", {1, 1, 1}, {0, 0.9 / CFEMeshBuilder::kMinExtentRatio, 0}, 0, 0},
                      CheckRow{"too far for its size", {1, 1, 1}, {0, 1.1 / CFEMeshBuilder::kMinExtentRatio, 0}, 0, 10},
                      CheckRow{"not a number", {1, 1, 1}, {kNaN, 0, 0}, 0, 10},
                      CheckRow{"infinite", {1, 1, 1}, {0, 0, -kInfinity}, 0, 10},
                      CheckRow{"flat", {1, 1, 0}, {0, 0, 0}, 0, 10},
                      // About 2.5 tetrahedra per volume limit: the finest limit a unit box may ask.
                      CheckRow{"fine", {1, 1, 1}, {0, 0, 0}, 2.6e-5, 0},
                      CheckRow{"too fine", {1, 1, 1}, {0, 0, 0}, 2.4e-5, 11},
                      // About 3.5 tetrahedra per cube of the thinnest side.
                      CheckRow{"thin", {1, 1, 0.0062}, {0, 0, 0}, 0, 0},
                      CheckRow{"too thin", {1, 1, 0.0056}, {0, 0, 0}, 0, 11},
                      CheckRow{"no volume limit", {1, 1, 1}, {0, 0, 0}, kNaN, 0},
                      CheckRow{"an infinite limit", {1, 1, 1}, {0, 0, 0}, kInfinity, 0}));

TEST_F(FEMeshTest, ASurfaceThatClosesNothingIsRefused) {
  // None, too few, and all but one of the box's triangles.
  for (const int faces : {0, 3, 11})
    EXPECT_EQ(CFEMeshBuilder(0, -1).CheckInput(*BoxModel({1, 1, 1}, {0, 0, 0}, faces)), CFEMeshBuilder::kInputError)
        << faces;
  // A triangle turned against its neighbours.
  auto model = BoxModel({1, 1, 1}, {0, 0, 0}, 11);
  model->AddTriangle(1, 5, 7);
  EXPECT_EQ(CFEMeshBuilder(0, -1).CheckInput(*model), CFEMeshBuilder::kInputError);
  model = BoxModel({1, 1, 1}, {0, 0, 0}, 11);
  model->AddTriangle(1, 7, 5);
  EXPECT_EQ(CFEMeshBuilder(0, -1).CheckInput(*model), 0) << "the same triangle turned right closes the box";
}

// The ends of the accepted range of sizes mesh.
TEST_F(FEMeshTest, TheEndsOfTheAcceptedSizesMesh) {
  for (const double side : {kMin, kMax}) {
    const auto model = BoxModel({side, side, side}, {0, 0, 0});
    CFEMeshBuilder(0, -1).Build(*model);
    EXPECT_GT(model->Edges().size(), static_cast<std::size_t>(model->SurfaceEdgeCount())) << side;
  }
  EXPECT_EQ(Output(), L"");
}

// The expected count the bound is applied to follows the library's own for each way a mesh
// refines: by the volume limit, and by the quality bound in slabs and rods (0.8 to 2 times it).
struct EstimateRow {
  Vector3 size;      // m
  double maxVolume;  // m^3
};

class FEMeshEstimateTest : public FEMeshTest, public ::testing::WithParamInterface<EstimateRow> {};

TEST_P(FEMeshEstimateTest, TheExpectedCountFollowsTheLibrarys) {
  const Vector3 size = GetParam().size;
  box_ = std::make_unique<CBox>(ValueList{NumberArray({size.x, size.y, size.z})});
  SetMaterial(L"type", value(7));
  Build();
  int made = 0;
  const CFEMeshBuilder builder(GetParam().maxVolume, -1, [&](tetgenbehavior& switches, tetgenio& in, tetgenio& out) {
    CFEMeshBuilder::RunLibrary(switches, in, out);
    made = out.numberoftetrahedra;
  });
  builder.Build(box_->Mesh());
  const double expected = builder.ExpectedTetrahedra(size);
  EXPECT_GE(expected, 0.8 * made);
  EXPECT_LE(expected, 2.0 * made);
  EXPECT_EQ(Output(), L"");
}

INSTANTIATE_TEST_SUITE_P(Shapes, FEMeshEstimateTest,
                         ::testing::Values(EstimateRow{{1, 1, 1}, 1e-3}, EstimateRow{{2, 0.5, 0.1}, 1e-4},
                                           EstimateRow{{1, 1, 0.03}, 0}, EstimateRow{{1, 1, 0.02}, 1e-4},
                                           EstimateRow{{10, 1, 0.1}, 0}, EstimateRow{{1, 0.01, 0.01}, 0}));

// --- Type 2: element lattice ------------------------------------------------------------------------

TEST_F(FEMeshTest, TheLatticeStartsAtTheMinimumCorner) {
  CFEElement& e = Element({0, 0, 0});
  CFEElement& f = Element({0.25, 0, 0});
  Connect(e, f, CFEElement::kSpring);
  SetCell({Of(e), Of(f)});
  const CPolyMesh& mesh = Build();
  // The node at (0, 0, 0) is the corner itself; the spring runs along the bottom edge.
  EXPECT_EQ(mesh.Vertices().size(), 9u);
  EXPECT_EQ(mesh.Edges().size(), 19u);
  EXPECT_TRUE(HasEdge({-0.5, -0.5, -0.5}, {-0.25, -0.5, -0.5}));
  // On the surface, so in the surface group.
  EXPECT_LT(VertexAt({-0.25, -0.5, -0.5}), mesh.SurfaceVertexCount());
  EXPECT_EQ(Output(), L"");
}

TEST_F(FEMeshTest, SpringsWithoutStepsPlaceTheCellOnce) {
  CFEElement& e = Element({0.2, 0.2, 0.2});
  CFEElement& f = Element({0.4, 0.2, 0.2});
  CFEElement& g = Element({0.2, 0.6, 0.2});
  CFEElement& outsider = Element({0.3, 0.3, 0.3});
  Connect(e, f, CFEElement::kSpring);
  Connect(e, g, CFEElement::kSpring);
  Connect(f, g, CFEElement::kSpring);
  // Not in the list: skipped. Entries that are no node are empty slots.
  Connect(e, outsider, CFEElement::kSpring);
  SetCell({Of(e), value(5), Of(f), Of(g)});
  const CPolyMesh& mesh = Build();
  EXPECT_EQ(mesh.Vertices().size(), 8u + 3u);
  EXPECT_EQ(mesh.Edges().size(), 18u + 3u);
  EXPECT_TRUE(HasEdge({-0.3, -0.3, -0.3}, {-0.1, -0.3, -0.3}));
  EXPECT_TRUE(HasEdge({-0.3, -0.3, -0.3}, {-0.3, 0.1, -0.3}));
  EXPECT_TRUE(HasEdge({-0.1, -0.3, -0.3}, {-0.3, 0.1, -0.3}));
  // Inside the body: not in the surface group.
  EXPECT_EQ(mesh.SurfaceVertexCount(), 8);
}

TEST_F(FEMeshTest, StepsWithoutSpringsLeaveTheBoxAlone) {
  CFEElement& e = Element({0, 0, 0});
  CFEElement& f = Element({0.25, 0, 0});
  CFEElement& g = Element({0, 0.25, 0});
  // Steps both ways along x: the one towards the minimum must end too.
  Connect(e, f, CFEElement::kLatticeStep);
  Connect(f, e, CFEElement::kLatticeStep);
  Connect(e, g, CFEElement::kLatticeStep);
  SetCell({Of(e), Of(f), Of(g)});
  const CPolyMesh& mesh = Build();
  EXPECT_EQ(mesh.Vertices().size(), 8u);
  EXPECT_EQ(mesh.Edges().size(), 18u);
  EXPECT_EQ(mesh.Faces().size(), 12u);
}

TEST_F(FEMeshTest, ASteppingSpringLatticeFillsTheBox) {
  // A cubic cell of side 0.5: springs and steps along the three axes.
  CFEElement& o = Element({0, 0, 0});
  CFEElement& x = Element({0.5, 0, 0});
  CFEElement& y = Element({0, 0.5, 0});
  CFEElement& z = Element({0, 0, 0.5});
  for (CFEElement* to : {&x, &y, &z}) Connect(o, *to, CFEElement::kSpring | CFEElement::kLatticeStep);
  SetCell({Of(o), Of(x), Of(y), Of(z)});
  const CPolyMesh& mesh = Build();
  // 3 x 3 x 3 lattice points, the corners among them; springs between neighbours.
  EXPECT_EQ(mesh.Vertices().size(), 27u);
  EXPECT_TRUE(HasEdge({0, 0, 0}, {0.5, 0, 0}));
  EXPECT_TRUE(HasEdge({0, -0.5, 0}, {0, 0, 0}));
  EXPECT_EQ(VertexAt({0, 0, 0}), 26) << "the only point inside comes last";
  EXPECT_EQ(mesh.SurfaceVertexCount(), 26);
  EXPECT_NEAR(box_->ComputeVolume(), 1.0, 1e-12);
}

TEST_F(FEMeshTest, ASpringLeavingTheBodyIsCutAndAnchored) {
  // Two springs inside leave through the right face at z = 0; the first cut's wedge (+x, +y)
  // sees the second cut's vertex.
  CFEElement& e = Element({0.9, 0.5, 0.5});
  CFEElement& f = Element({1.4, 0.5, 0.5});
  CFEElement& e2 = Element({0.9, 0.8, 0.5});
  CFEElement& f2 = Element({1.4, 0.8, 0.5});
  Connect(e, f, CFEElement::kSpring);
  Connect(e, e2, CFEElement::kSpring);
  Connect(e2, f2, CFEElement::kSpring);
  SetCell({Of(e), Of(f), Of(e2), Of(f2)});
  const CPolyMesh& mesh = Build();
  const Vector3 x1{0.5, 0, 0}, x2{0.5, 0.3, 0};
  EXPECT_TRUE(HasEdge({0.4, 0, 0}, x1));
  EXPECT_TRUE(HasEdge({0.4, 0.3, 0}, x2));
  EXPECT_TRUE(HasEdge(x1, x2));
  EXPECT_LT(VertexAt(x1), mesh.SurfaceVertexCount());
  EXPECT_LT(VertexAt(x2), mesh.SurfaceVertexCount());
  EXPECT_EQ(VertexAt({0.9, 0, 0}), -1) << "nothing outside the body";
}

TEST_F(FEMeshTest, AnElementListThatIsNoArrayBuildsNothing) {
  SetMaterial(L"type", value(2));
  SetMaterial(L"elements", value(5));
  const CPolyMesh& mesh = Build();
  EXPECT_EQ(mesh.Vertices().size(), 8u);
  EXPECT_EQ(mesh.Edges().size(), 18u);
}

// --- Other types ---------------------------------------------------------------------------------------

TEST_F(FEMeshTest, OtherTypesKeepTheCornersAndEdgesOfTheBox) {
  SetMaterial(L"type", value(7));
  const CPolyMesh& mesh = Build();
  EXPECT_EQ(mesh.Vertices().size(), 8u);
  EXPECT_EQ(mesh.Edges().size(), 18u);
  ExpectSurfaceEdgesFirst(mesh);
  EXPECT_EQ(Output(), L"");
}

// --- Symmetry of the springs -------------------------------------------------------------------------

// The springs of a box's mesh as pairs of model points: the same network, whatever the vertex order.
std::set<std::pair<std::vector<double>, std::vector<double>>> Springs(const CPolyMesh& mesh,
                                                                      Vector3 (*map)(const Vector3&)) {
  // Rounded to 1e-9 m, so that points the map carries onto each other compare equal.
  const auto key = [map](const Vector3& p) {
    const Vector3 q = map(p);
    return std::vector<double>{std::round(q.x * 1e9), std::round(q.y * 1e9), std::round(q.z * 1e9)};
  };
  std::set<std::pair<std::vector<double>, std::vector<double>>> springs;
  for (const MeshEdge& e : mesh.Edges())
    springs.insert(std::minmax(key(mesh.Vertices()[e.first].model), key(mesh.Vertices()[e.second].model)));
  return springs;
}

struct SymmetryRow {
  const char* what;
  Vector3 (*map)(const Vector3&);
};

class FEMeshSymmetryTest : public FEMeshTest, public ::testing::WithParamInterface<int> {};

// A box squashed squarely on a face must not shear to one side: the springs of its corners (type
// 7) and of its tetrahedra (type 1) share the box's half turns about its axes and its mirror
// planes through two opposite edges. With the drawn table's face diagonals, all from the low to
// the high corner, and with the library's six tetrahedra about one long diagonal, a box dropped
// on a floor with friction walked centimetres sideways.
TEST_P(FEMeshSymmetryTest, TheSpringsShareTheBoxsHalfTurnsAndDiagonalMirrors) {
  SetMaterial(L"type", value(GetParam()));
  const CPolyMesh& mesh = Build();
  ASSERT_EQ(Output(), L"");
  const auto same = Springs(mesh, [](const Vector3& p) -> Vector3 { return p; });
  ASSERT_FALSE(same.empty());
  const SymmetryRow rows[] = {
      {"half turn about x", [](const Vector3& p) -> Vector3 { return {p.x, -p.y, -p.z}; }},
      {"half turn about y", [](const Vector3& p) -> Vector3 { return {-p.x, p.y, -p.z}; }},
      {"half turn about z", [](const Vector3& p) -> Vector3 { return {-p.x, -p.y, p.z}; }},
      {"mirror x = z", [](const Vector3& p) -> Vector3 { return {p.z, p.y, p.x}; }},
      {"mirror x = -z", [](const Vector3& p) -> Vector3 { return {-p.z, p.y, -p.x}; }},
      {"mirror x = y", [](const Vector3& p) -> Vector3 { return {p.y, p.x, p.z}; }},
      {"mirror y = z", [](const Vector3& p) -> Vector3 { return {p.x, p.z, p.y}; }},
  };
  for (const SymmetryRow& row : rows) EXPECT_EQ(Springs(mesh, row.map), same) << row.what;
}

INSTANTIATE_TEST_SUITE_P(Types, FEMeshSymmetryTest, ::testing::Values(1, 7));

}  // namespace
