// The box and the polyhedral solid base: sizes and closed-form mass properties, containment, the
// contact of two solids, the finite-element surface with its chunked vertex buffers, and the box's
// VRML nodes, whose faces must all be seen from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "mechanics/box.h"
#include "mechanics/cylinder.h"
#include "mechanics/hollow_cylinder.h"
#include "mechanics/material.h"
#include "platform/gfx/device_core.h"
#include "scene/contact_point_set.h"
#include "scene/polyhedron.h"
#include "scene/state_records.h"
#include "scene/texture.h"
#include "scene/vrml_export.h"
#include "script/context.h"
#include "script/root_context.h"
#include "script/vector3_ops.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"
#include "tests/support/vrml_syntax.h"

namespace {

class BoxTest : public ::testing::Test {
protected:
  static value Array(std::initializer_list<double> numbers) { return NumberArray(numbers); }
  static std::unique_ptr<CBox> MakeBox(std::initializer_list<double> size) {
    return std::make_unique<CBox>(ValueList{Array(size)});
  }
  static void Place(CBox& box, std::initializer_list<double> position) {
    value ignored;
    box.SetPosition(ignored, Array(position), false);
  }
  void GiveMaterial(CBox& box, double density) {
    value ignored;
    material_.SetDensity(ignored, value(density), false);
    box.SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
  }
  static std::vector<double> RotMass(CBox& box) {
    value v;
    box.GetRotMass(v);
    std::vector<double> out;
    for (const value& element : *v.Deref().ToObject()->GetArrayValues()) out.push_back(element.Deref().ToDouble());
    return out;
  }
  static std::string Vrml(CBox& box) {
    std::ostringstream out;
    ObjectIdSet written;
    box.WriteVrml(out, 0, written, box.ownerScopeId);
    return out.str();
  }

  CMaterial material_;
  CStartedRoot started_;
};

TEST_F(BoxTest, SizeVolumeAndInertiaFollowTheEdgeLengths) {
  auto box = MakeBox({2, 4, 6});
  const Vector3 h = box->HalfExtents();
  EXPECT_EQ(h.x, 1.0);
  EXPECT_EQ(h.y, 2.0);
  EXPECT_EQ(h.z, 3.0);
  Vector3 size;
  box->GetSizeVector(size);
  EXPECT_EQ(size.z, 6.0);
  EXPECT_EQ(box->ComputeVolume(), 48.0);
  GiveMaterial(*box, 1.0);
  value mass;
  EXPECT_EQ(box->GetMass(mass).ToDouble(), 48.0);
  EXPECT_EQ(RotMass(*box), (std::vector<double>{208, 160, 80, 0, 0, 0}));
  // A new size is a new mesh and new mass properties.
  box->SetSizeVector(Vector3{2, 2, 2});
  EXPECT_EQ(box->GetMass(mass).ToDouble(), 8.0);
  EXPECT_EQ(box->Mesh().Vertices()[7].model.z, 1.0);
  EXPECT_EQ(box->Mesh().Faces()[4].model.w, -1.0);
}

TEST_F(BoxTest, TheBoxMeshHasOutwardPlanesAndEdgesWithOneFaceOnEachSide) {
  auto box = MakeBox({2, 4, 6});
  const CPolyMesh& mesh = box->Mesh();
  ASSERT_EQ(mesh.Vertices().size(), 8u);
  ASSERT_EQ(mesh.Faces().size(), 6u);
  ASSERT_EQ(mesh.Edges().size(), 12u);
  EXPECT_EQ(mesh.SurfaceVertexCount(), 8);
  EXPECT_EQ(mesh.SurfaceEdgeCount(), 12);
  for (const MeshVertex& v : mesh.Vertices()) {
    // Every corner lies on its three faces' planes and inside the other three.
    for (const MeshFace& f : mesh.Faces()) {
      const double d = Vec3Dot(f.model.normal, v.model) + f.model.w;
      if (v.faces.count(f.number)) EXPECT_EQ(d, 0.0);
      else EXPECT_LT(d, 0.0);
    }
  }
  for (const MeshEdge& e : mesh.Edges()) {
    ASSERT_EQ(e.faces.size(), 2u);
    EXPECT_EQ(*e.faces.begin() * *e.faces.rbegin() < 0, true);
    // The face filed +f runs along the edge in its own turning sense: its outward normal, the
    // edge direction and the way into the face form a right-handed triple.
    const int f = *e.faces.rbegin();
    const int g = -*e.faces.begin();
    const Vector3 nf = mesh.Faces()[f - 1].model.normal;
    const Vector3 ng = mesh.Faces()[g - 1].model.normal;
    EXPECT_GT(Vec3Dot(Vec3Cross(nf, e.modelDirection), -ng), 0.0) << e.first << "-" << e.second;
    EXPECT_NEAR(e.length, Vec3Length(mesh.Vertices()[e.second].model - mesh.Vertices()[e.first].model), 1e-15);
  }
}

TEST_F(BoxTest, ATurnedBoxContainsItsTopFaceAndNothingBeyondIt) {
  auto box = MakeBox({2, 4, 6});
  Place(*box, {1, 2, 3});
  box->RotateEuler(0.3, 0.5, 0.7);
  const Matrix4 world = *box->GetWorldMatrix();
  const Vector3 up = Vec3TransformDirection(Vector3{0, 1, 0}, world);
  const Vector3 onTop = Vec3TransformPoint(Vector3{0.5, 2, -1}, world);
  EXPECT_TRUE(box->ContainsWorldPoint(onTop, nullptr));
  EXPECT_FALSE(box->ContainsWorldPoint(onTop + up * 1e-9, nullptr));
  // Within the top face's rectangle whatever the height above it.
  EXPECT_TRUE(box->ContainsWorldPoint(onTop + up * 5.0, &box->Mesh().Faces()[2]));
  EXPECT_FALSE(box->ContainsWorldPoint(Vec3TransformPoint(Vector3{1.5, 2, 0}, world), &box->Mesh().Faces()[2]));
}

// Two boxes: apart, touching with force, and without material.
TEST_F(BoxTest, TwoSolidsCollideOnlyWithMaterialsAndOverlappingBoxes) {
  auto a = MakeBox({2, 2, 2});
  auto b = MakeBox({2, 2, 2});
  Place(*b, {0, 1.9, 0});
  EXPECT_EQ(a->Collide(b.get()), 0) << "no material";
  GiveMaterial(*a, 1.0);
  value ignored;
  b->SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
  EXPECT_EQ(a->Collide(b.get()), 2);
  // The upper box is pushed up, the lower one down, equally.
  EXPECT_GT(b->GetForceSum().y, 0.0);
  EXPECT_LT(a->GetForceSum().y, 0.0);
  EXPECT_NEAR(a->GetForceSum().y, -b->GetForceSum().y, 1e-9);
  Place(*b, {0, 2.5, 0});
  EXPECT_EQ(a->Collide(b.get()), 0) << "boxes apart";
  EXPECT_EQ(b->Collide(a.get()), 0);
}

// The contact search keeps to the overlap of the two solids' world boxes. It must file exactly
// what testing every vertex, edge and face files, bit for bit, in every pose that matters: sides
// in one plane, turned, edge on face, corner into a side, a cylinder and a tube among boxes.
TEST_F(BoxTest, ASearchKeptToTheBoxesOverlapFilesWhatTheFullSearchFiles) {
  struct Pose {
    const char* name;
    std::function<std::unique_ptr<CPolySolid>()> first;
    std::function<std::unique_ptr<CPolySolid>()> second;
  };
  // Sizes and places are kept as vectors: an initializer list captured in a factory would
  // outlive the array it refers to.
  const auto place = [](CPolySolid& solid, Vector3 at, Vector3 turn) {
    value ignored;
    solid.SetPosition(ignored, Array({at.x, at.y, at.z}), false);
    solid.RotateEuler(turn.x, turn.y, turn.z);
  };
  const auto box = [place](Vector3 size, Vector3 at, Vector3 turn) {
    return [=]() -> std::unique_ptr<CPolySolid> {
      auto b = MakeBox({size.x, size.y, size.z});
      place(*b, at, turn);
      return b;
    };
  };
  const auto cylinder = [place](Vector3 size, Vector3 at, Vector3 turn) {
    return [=]() -> std::unique_ptr<CPolySolid> {
      auto c = std::make_unique<CCylinder>(ValueList{Array({size.x, size.y, size.z})});
      place(*c, at, turn);
      return c;
    };
  };
  const auto tube = [place](Vector3 at, Vector3 turn) {
    return [=]() -> std::unique_ptr<CPolySolid> {
      auto t = std::make_unique<CHollowCylinder>(ValueList{Array({0.3, 0.3, 0.4}), Array({0.2, 0.2, 0.4})});
      place(*t, at, turn);
      return t;
    };
  };
  const std::vector<Pose> poses = {
      {"stacked true", box({0.2, 0.2, 0.2}, {0, 0, 0}, {}), box({0.2, 0.2, 0.2}, {0, 0.19999, 0}, {})},
      {"side by side", box({0.2, 0.2, 0.2}, {0, 0, 0}, {}), box({0.2, 0.2, 0.2}, {0.19999, 0.05, 0}, {})},
      {"turned on a floor", box({4, 1, 4}, {0, -0.5, 0}, {}), box({0.2, 0.3, 0.4}, {0.3, 0.1, -0.2}, {0.2, 0.7, 0.1})},
      {"edge on a face", box({1, 1, 1}, {0, 0, 0}, {}), box({0.5, 0.5, 0.5}, {0.1, 0.85, 0.2}, {0, 0, 0.785398})},
      {"corner into a side", box({1, 1, 1}, {0, 0, 0}, {}), box({0.4, 0.4, 0.4}, {0.83, 0.2, 0.1}, {0.6, 0.6, 0.6})},
      {"far apart corners", box({1, 2, 3}, {1, 2, 3}, {0.3, 0.5, 0.7}), box({1, 1, 1}, {1.6, 3.1, 4.2}, {0.1, 0.2, 0.3})},
      {"cylinder on a box", box({2, 1, 2}, {0, -0.5, 0}, {}), cylinder({0.1, 0.1, 0.3}, {0.2, 0.099, 0}, {0.2, 0, 0})},
      {"box on a cylinder's cap", cylinder({0.5, 0.5, 0.5}, {0, 0, 0}, {1.5707963, 0, 0}), box({0.3, 0.3, 0.3}, {0.45, 0.39, 0.1}, {0.1, 0.2, 0})},
      {"box in a tube", tube({0, 0, 0}, {}), box({0.3, 0.3, 0.3}, {0.15, 0.1, 0.3}, {0.3, 0.2, 0.1})},
  };
  const auto search = [](CPolySolid& a, CPolySolid& b, const BoundingBox* reach) {
    ContactPointSet set;
    set.sign = 1;
    a.CollideMeshVB(b, set, reach);
    set.sign = -1;
    b.CollideMeshVB(a, set, reach);
    set.Finish();
    return set;
  };
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.name);
    auto a = pose.first();
    auto b = pose.second();
    const BoundingBox ba = a->GetWorldBounds();
    const BoundingBox bb = b->GetWorldBounds();
    ASSERT_TRUE(BoundingBoxOverlap(ba, bb));
    const BoundingBox shared = BoundingBoxIntersection(ba, bb);
    const ContactPointSet full = search(*a, *b, nullptr);
    const ContactPointSet kept = search(*a, *b, &shared);
    EXPECT_EQ(kept.pointCount, full.pointCount);
    ASSERT_EQ(kept.Faces().size(), full.Faces().size());
    if (std::string(pose.name) != "far apart corners") {
      EXPECT_GT(full.pointCount, 0);
    }
    for (std::size_t f = 0; f < full.Faces().size(); ++f) {
      EXPECT_EQ(kept.Faces()[f].ref, full.Faces()[f].ref);
      const ContactPointList p = full.PointsOf(full.Faces()[f]);
      const ContactPointList q = kept.PointsOf(kept.Faces()[f]);
      ASSERT_EQ(p.size(), q.size());
      for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].key, q[i].key);
        EXPECT_EQ(std::memcmp(&p[i].position, &q[i].position, sizeof(Vector3)), 0);
      }
    }
  }
}

// A solid drawn from a mesh too large for one buffer.
class CManyTriangles : public CPolySolid {
public:
  // A fan of n thin triangles, each with its own three vertices.
  explicit CManyTriangles(int n) {
    auto model = std::make_unique<CPolyhedron>();
    for (int i = 0; i < n; ++i) {
      model->Faces().emplace_back();
      MeshFace& face = model->Faces().back();
      face.number = i + 1;
      for (int k = 0; k < 3; ++k) {
        model->AppendVertex(Vector3{static_cast<double>(i), static_cast<double>(k), 0.0}, i + 1, 0, 0);
        face.corners.push_back(MeshCorner{3 * i + k, 0.0f, 0.0f});
      }
    }
    SetMesh(std::move(model));
    SetOptions(kOptionChunked);
  }
  std::wstring AsTypeName() override { return L"ManyTriangles"; }
  bool IsSimpleShape() override { return false; }
};

class ChunkTest : public BoxTest {
protected:
  ChunkTest() {
    CVertexBufferPool::Delete(g_vertexBufferPool);
    g_vertexBufferPool = new CVertexBufferPool(
        [this](platform::gfx::Device*, std::uint32_t length, std::uint32_t usage) {
          return std::make_shared<platform::gfx::VertexBuffer>(core_, length, usage, kDrawnVertexFvf,
                                                               platform::gfx::Pool::Managed);
        });
  }
  ~ChunkTest() override { CVertexBufferPool::Delete(g_vertexBufferPool); }

  std::shared_ptr<platform::gfx::DeviceCore> core_ = std::make_shared<platform::gfx::DeviceCore>();
};

TEST_F(ChunkTest, AMeshOf45000TrianglesTakesThreeChunksAndARangeCrossesThem) {
  CManyTriangles solid(45000);
  solid.RestoreDeviceObjects(nullptr);
  EXPECT_EQ(solid.VertexCount(), 60000u);
  EXPECT_EQ(solid.TriangleChunkSizes(), (std::vector<std::uint32_t>{60000, 15000}));
  // Triangles 25000 to 44999: the first extra chunk from its vertex 15000, then the second.
  const auto draws = solid.PlanTriangleRange(25000, 20000);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].chunk, 1u);
  EXPECT_EQ(draws[0].startVertex, 15000u);
  EXPECT_EQ(draws[0].triangles, 15000u);
  EXPECT_EQ(draws[1].chunk, 2u);
  EXPECT_EQ(draws[1].startVertex, 0u);
  EXPECT_EQ(draws[1].triangles, 5000u);
  // A whole mesh needs one call per chunk.
  EXPECT_EQ(solid.PlanTriangleRange(0, 45000).size(), 3u);
  solid.ReleaseDeviceObjects(nullptr);
  EXPECT_TRUE(solid.TriangleChunkSizes().empty());
  EXPECT_FALSE(solid.HasVertexStorage());
}

TEST_F(ChunkTest, AMeshOfExactly20000TrianglesNeedsNoExtraChunk) {
  CManyTriangles solid(20000);
  solid.RestoreDeviceObjects(nullptr);
  EXPECT_EQ(solid.VertexCount(), 60000u);
  EXPECT_TRUE(solid.TriangleChunkSizes().empty());
  EXPECT_EQ(solid.PlanTriangleRange(0, 20000).size(), 1u);
}

TEST_F(ChunkTest, TheFiniteElementSurfaceReplacesTheBoxMeshWithTheSameVolume) {
  auto box = MakeBox({2, 4, 6});
  box->BuildFEMesh();
  EXPECT_EQ(box->Mesh().Faces().size(), 6u) << "nothing without a material";
  GiveMaterial(*box, 1.0);
  Place(*box, {5, 0, 0});
  box->BuildFEMesh();
  EXPECT_EQ(box->Mesh().Faces().size(), 12u);
  EXPECT_NEAR(box->ComputeVolume(), 48.0, 1e-12);
  value mass;
  EXPECT_NEAR(box->GetMass(mass).ToDouble(), 48.0, 1e-12);
  const std::vector<double> inertia = RotMass(*box);
  EXPECT_NEAR(inertia[0], 208.0, 1e-9);
  EXPECT_NEAR(inertia[2], 80.0, 1e-9);
  // Contained by the surface model at the box's place.
  EXPECT_TRUE(box->ContainsWorldPoint(Vector3{5.5, 1.5, 2.5}, nullptr));
  EXPECT_FALSE(box->ContainsWorldPoint(Vector3{6.5, 0, 0}, nullptr));
  // Drawn from the chunks: 36 face vertices and the surface's edges.
  box->RestoreDeviceObjects(nullptr);
  EXPECT_EQ(box->VertexCount(), 36u);
  const auto edgeVertices = static_cast<std::uint32_t>(2 * box->Mesh().Edges().size());
  EXPECT_EQ(box->EdgeChunkSizes(), (std::vector<std::uint32_t>{edgeVertices}));
}

// --- VRML ------------------------------------------------------------------------------------------

TEST_F(BoxTest, AnUntexturedBoxIsABoxNodeOfItsFullSize) {
  auto box = MakeBox({1, 1, 1});
  const std::string vrml = Vrml(*box);
  EXPECT_NE(vrml.find("\t\tShape {\n\t\t\tgeometry Box {\n\t\t\t\tsize  1 1 1\n\t\t\t}\n"
                      "\t\t\tappearance Appearance {\n\t\t\t\tmaterial Material {\n\t\t\t\t\tdiffuseColor 1 1 1\n"),
            std::string::npos)
      << vrml;
  EXPECT_EQ(vrml.find("IndexedFaceSet"), std::string::npos);
  // An invisible box or one of another scope writes nothing.
  ObjectIdSet written;
  std::ostringstream other;
  box->WriteVrml(other, 0, written, box->ownerScopeId + 1);
  EXPECT_TRUE(other.str().empty());
}

struct VrmlFace {
  std::vector<Vector3> points;
  bool textured = false;
};

// The faces of a textured box's VRML, with their corners as written.
std::vector<VrmlFace> ParseFaces(const std::string& vrml) {
  std::vector<VrmlFace> faces;
  const std::regex point(R"((-?[0-9.e+-]+) (-?[0-9.e+-]+) (-?[0-9.e+-]+))");
  std::istringstream lines(vrml);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("geometry IndexedFaceSet") != std::string::npos) faces.emplace_back();
    if (line.find("texture ImageTexture") != std::string::npos && !faces.empty()) faces.back().textured = true;
    const auto at = line.find("coord Coordinate { point [");
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at);
    for (std::smatch m; std::regex_search(rest, m, point); rest = m.suffix())
      faces.back().points.push_back(Vector3{std::stod(m[1]), std::stod(m[2]), std::stod(m[3])});
  }
  return faces;
}

TEST_F(BoxTest, EveryFaceOfATexturedBoxWindsOutward) {
  // The texture outlives the box, which releases it.
  CTexture texture(L"/nonexistent/wood.bmp", L"wood.bmp");
  auto box = MakeBox({2, 4, 6});
  value ignored;
  box->useTexture(ignored, nullptr, {value(static_cast<CScriptObject*>(&texture)), value(20)});
  const std::vector<VrmlFace> faces = ParseFaces(Vrml(*box));
  ASSERT_EQ(faces.size(), 6u);
  // The outward normals in VRML's frame (z negated), parts 0 to 5.
  const Vector3 outward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (int part = 0; part < 6; ++part) {
    SCOPED_TRACE(part);
    const std::vector<Vector3>& p = faces[static_cast<std::size_t>(part)].points;
    ASSERT_EQ(p.size(), 4u);
    // Counter-clockwise seen from outside: both triangles of the quad have the outward normal.
    for (int k : {1, 2}) {
      const Vector3 n = Vec3Cross(p[static_cast<std::size_t>(k)] - p[0], p[static_cast<std::size_t>(k + 1)] - p[0]);
      EXPECT_GT(Vec3Dot(n, outward[part]), 0.0);
      EXPECT_NEAR(Vec3Length(Vec3Cross(n, outward[part])), 0.0, 1e-12);
    }
    // FACE_TOP | FACE_FRONT texture parts 2 and 4 only.
    EXPECT_EQ(faces[static_cast<std::size_t>(part)].textured, part == 2 || part == 4);
  }
}

// The boxes of the golden script moving_box.orx, made and moved here as its run makes and moves
// them, with the ids that run gives them. The world below the scene's own nodes (the scene is the
// program's, not this test's) matches the golden file line for line.
TEST_F(BoxTest, AMovingAndATexturedBoxWriteTheGoldenWorld) {
  // The objects of this test number from far above the ids given below, so no registration
  // replaces another (which would leave the replaced object uncollected).
  g_nextObjectId = 100;
  auto* texture = new CTexture(L"/scripts/t.png", L"t.png");
  auto* box = new CBox(ValueList{Array({2, 4, 6})});
  auto* crate = new CBox(ValueList{Array({1, 1, 1}), Array({-3, 0.5, 0})});
  CRootContext& root = started_.root;
  root.RegisterObjectWithId(texture, 20);
  root.RegisterObjectWithId(box, 5);
  root.RegisterObjectWithId(crate, 8);
  root.DeclareVariable(L"b", value(box), false);
  root.DeclareVariable(L"crate", value(crate), false);
  value ignored;
  box->SetDiffuse(ignored, value(static_cast<std::int32_t>(0xFFFF0000)), false);
  box->SetSpecular(ignored, value(static_cast<std::int32_t>(0xFFFFFFFF)), false);
  box->SetSharpness(ignored, value(10), false);
  crate->useTexture(ignored, nullptr, {value(static_cast<CScriptObject*>(texture)), value(4 | 16)});
  for (int frame = 0; frame < 3; ++frame) {
    box->move(ignored, nullptr, {value(0.5), value(0), value(0)});
    box->rotate(ignored, nullptr, {value(0), value(0.2), value(0)});
    root.RecordFrame();
  }
  std::ostringstream out;
  WriteVrmlWorld(out, L"moving_box.orx", root);
  const std::string written = out.str();
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  std::ifstream in(ORX_VRML_GOLDEN_DIR "/moving_box.wrl", std::ios::binary);
  std::ostringstream golden;
  golden << in.rdbuf();
  // From the first placed object on.
  const auto objects = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text.substr(std::min(text.find("DEF T"), text.size())));
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> actual = objects(written);
  const std::vector<std::string> expected = objects(golden.str());
  ASSERT_GT(expected.size(), 100u);
  for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i)
    ASSERT_EQ(i < actual.size() ? actual[i] : "<end>", i < expected.size() ? expected[i] : "<end>") << "line " << i + 1;
}

// --- VRML of the finite-element surface -----------------------------------------------------------

// A box of type 7, whose nodes are its eight corners, at (0, 2, 0) as the fault's script made it.
// Its corner (0.5, 0.5, 0.5) is pushed in by hand while the box sinks, so that the world does not
// depend on how the nodes are integrated.
class FEBoxVrmlTest : public BoxTest {
protected:
  void SetUp() override {
    // The objects of this test number from far above the ids given below.
    g_nextObjectId = 100;
    // The fixture owns the material: the hold taken here outlasts the box's.
    material_.AddRef();
    value ignored;
    material_.SetType(ignored, value(7), false);
    box_ = new CBox(ValueList{Array({1, 1, 1}), Array({0, 2, 0})});
    started_.root.RegisterObjectWithId(box_, 7);
    started_.root.DeclareVariable(L"b", value(box_), false);
    box_->SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
  }
  // Three frames: the rest shape, then the corner pushed in by 0.1 along each axis per frame.
  void RecordDeformation() {
    std::vector<MeshVertex>& nodes = box_->Mesh().Vertices();
    const auto corner = std::find_if(nodes.begin(), nodes.end(), [](const MeshVertex& v) {
      return v.model.x == 0.5 && v.model.y == 0.5 && v.model.z == 0.5;
    });
    ASSERT_NE(corner, nodes.end());
    for (int frame = 0; frame < 3; ++frame) {
      if (frame > 0) {
        corner->model += Vector3{-0.1, -0.1, -0.1};
        box_->changeBits |= kChangedCoordinates;
        value ignored;
        box_->move(ignored, nullptr, {value(0), value(-0.25), value(0)});
      }
      started_.root.RecordFrame();
    }
  }
  std::string World() {
    std::ostringstream out;
    WriteVrmlWorld(out, L"fe_box.orx", started_.root);
    return out.str();
  }

  CBox* box_ = nullptr;
};

TEST_F(FEBoxVrmlTest, ItsWorldMatchesTheGoldenFileAndPassesTheStrictCheck) {
  RecordDeformation();
  const std::string written = World();
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  std::ifstream in(ORX_VRML_GOLDEN_DIR "/fe_box.wrl", std::ios::binary);
  std::ostringstream golden;
  golden << in.rdbuf();
  ASSERT_FALSE(golden.str().empty());
  EXPECT_EQ(written, golden.str());
}

// Seen from outside, every triangle of the surface turns counter-clockwise in VRML's frame (z
// negated): its normal by the right-hand rule points away from the box's centre.
TEST_F(FEBoxVrmlTest, EveryTriangleOfTheSurfaceWindsOutward) {
  RecordDeformation();
  const std::string written = World();
  const std::regex number(R"(-?[0-9.]+(e[+-]?[0-9]+)?)");
  const auto numbers = [&](const std::string& head) {
    const std::size_t at = written.find(head);
    std::vector<double> out;
    if (at == std::string::npos) return out;
    const std::string list = written.substr(at + head.size(), written.find(']', at) - at - head.size());
    for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it)
      out.push_back(std::stod(it->str()));
    return out;
  };
  const std::vector<double> index = numbers("coordIndex [");
  const std::vector<double> p = numbers("coord DEF CP7 Coordinate { point [");
  ASSERT_EQ(index.size(), 12u * 4u);
  ASSERT_EQ(p.size(), 8u * 3u);
  const auto point = [&](double k) {
    const auto i = static_cast<std::size_t>(3 * k);
    return Vector3{p[i], p[i + 1], p[i + 2]};
  };
  for (std::size_t t = 0; t < 12; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(index[4 * t + 3], -1.0);
    const Vector3 a = point(index[4 * t]);
    const Vector3 b = point(index[4 * t + 1]);
    const Vector3 c = point(index[4 * t + 2]);
    EXPECT_GT(Vec3Dot(Vec3Cross(b - a, c - a), (a + b + c) * (1.0 / 3.0)), 0.0);
  }
}

}  // namespace
