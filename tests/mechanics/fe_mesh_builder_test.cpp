// The finite-element meshes a box builds through its material: the tetrahedral mesh of type 1
// (and a failing meshing run), the element lattice of type 2 and the plain box of other types.
#include <gtest/gtest.h>

#include <algorithm>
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
  ~FEMeshTest() override { box_.reset(); }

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
                                           FailureRow{10, L"W206: Mesh 'triangulize': tetrahedral meshing failed (10)"}));

}  // namespace
