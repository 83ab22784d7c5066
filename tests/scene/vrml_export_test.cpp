// The VRML world written from a root context: the golden world of a moving object and a moving
// light, the strict syntax check, the motion's sensors and interpolators, the coordinates of a
// deforming mesh, quoting, and numbers written with a '.' whatever the stream's locale says.
#include "scene/vrml_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scene/graphic_object.h"
#include "scene/light.h"
#include "scene/mesh_vb.h"
#include "scene/state_records.h"
#include "script/root_context.h"
#include "script/vector3_ops.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/number_values.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vrml_syntax.h"

namespace {

// A placed object that exports as the drawn classes do: a Transform named after it around a node.
class CMovingProbe : public CGraphicObject {
public:
  std::wstring AsTypeName() override { return L"Probe"; }
  void RestoreDeviceObjects(platform::gfx::Device*) override {}
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override {
    if (ownerScopeId != scopeId || !IsVisible()) return;
    written.insert(id);
    const int inner = WriteVrmlTransform(out, indent, true);
    out << std::string(static_cast<std::size_t>(inner), '\t') << "Shape { geometry Box { size 1 1 1 } }\n";
    WriteVrmlTransform(out, indent, false);
  }
};

// A mesh whose vertices a test moves, written as a finite-element body is: its faces over the
// nodes that the recorded coordinates move. The four corners of a tetrahedron are its surface;
// vertex 2 lies inside and belongs to no face, as the interior nodes of a tetrahedral mesh do.
class CDeformingProbe : public CMeshVB {
public:
  CDeformingProbe() {
    auto mesh = std::make_unique<CPolyMesh>();
    for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.25, 0.25, 0.25}, Vector3{0, 1, 0},
                             Vector3{0, 0, 1}})
      mesh->AppendVertex(p, 0, 0, 0);
    // Each face's (second - first) x (third - first) points out of the solid.
    const int corners[4][3] = {{0, 3, 1}, {0, 1, 4}, {0, 4, 3}, {1, 3, 4}};
    for (const auto& c : corners) {
      MeshFace face;
      face.number = static_cast<int>(mesh->Faces().size()) + 1;
      for (const int v : c) face.corners.push_back(MeshCorner{v, 0.0f, 0.0f});
      mesh->Faces().push_back(face);
    }
    SetMesh(std::move(mesh));
  }
  std::wstring AsTypeName() override { return L"DeformingProbe"; }
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override {
    if (ownerScopeId != scopeId || !IsVisible()) return;
    written.insert(id);
    const int inner = WriteVrmlTransform(out, indent, true);
    if (writesMesh) {
      WriteVrmlDeformingFaces(out, inner, written, 0, 4, false);
      out << std::string(static_cast<std::size_t>(inner), '\t') << "}\n";
    } else {
      out << std::string(static_cast<std::size_t>(inner), '\t') << "Shape { geometry Box { size 1 1 1 } }\n";
    }
    WriteVrmlTransform(out, indent, false);
  }
  // Moves vertex i by d: the next recorded frame holds every vertex.
  void Move(int i, const Vector3& d) {
    Mesh().Vertices()[static_cast<std::size_t>(i)].model += d;
    changeBits |= kChangedCoordinates;
  }

  // Whether the mesh is written, or a primitive shape with no coordinates to move.
  bool writesMesh = true;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A decimal comma, as a German LC_NUMERIC would give.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

class VrmlExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    probe_ = new CMovingProbe();
    light_ = new CLight(ValueList{NumberArray({0, 2, 0})});
    // Registered as a construction registers (an identifier of the run's sequence, which the
    // records need), the root's end collects them. An identifier picked by hand would be handed
    // out again to the arrays the members make and take the object's place in the registry.
    started_.root.RegisterObject(probe_);
    started_.root.RegisterObject(light_);
    started_.root.DeclareVariable(L"probe", value(probe_), false);
    started_.root.DeclareVariable(L"lamp", value(light_), false);
  }

  // Three frames in which both the probe and the light move; the probe also turns.
  void RecordMotion() {
    for (int frame = 0; frame < 3; ++frame) {
      value ignored;
      probe_->SetPosition(ignored, NumberArray({0.5 * frame, 1, 2}), false);
      probe_->SetOrientation(ignored, NumberArray({0, 0, frame == 0 ? 0.0 : 0.6, frame == 0 ? 1.0 : 0.8}), false);
      light_->SetPosition(ignored, NumberArray({0, 2, 1.0 * frame}), false);
      started_.root.RecordFrame();
    }
  }

  std::string Write(const std::wstring& title, std::ostringstream out = std::ostringstream()) {
    WriteVrmlWorld(out, title, started_.root);
    return out.str();
  }

  CStartedRoot started_;
  CMovingProbe* probe_ = nullptr;
  CLight* light_ = nullptr;
};

TEST_F(VrmlExportTest, AMovingObjectMatchesTheGoldenWorldAndPassesTheSyntaxCheck) {
  RecordMotion();
  const std::string written = Write(L"moving.orx");
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  const std::vector<std::string> actual = Lines(written);
  const std::vector<std::string> golden = Lines(ReadText(ORX_VRML_GOLDEN_DIR "/moving_probe.wrl"));
  ASSERT_FALSE(golden.empty());
  for (std::size_t i = 0; i < std::max(actual.size(), golden.size()); ++i) {
    ASSERT_EQ(i < actual.size() ? actual[i] : "<end>", i < golden.size() ? golden[i] : "<end>") << "line " << i + 1;
  }
}

// The light moved as well, but it is a bare node without a Transform: a route to "T" + its id would
// name a node that does not exist.
TEST_F(VrmlExportTest, OnlyObjectsWrittenInATransformGetInterpolators) {
  RecordMotion();
  const std::string written = Write(L"moving.orx");
  const std::string probe = std::to_string(probe_->id);
  const std::string light = std::to_string(light_->id);
  EXPECT_NE(written.find("DEF P_INT" + probe + " "), std::string::npos);
  EXPECT_NE(written.find("DEF R_INT" + probe + " "), std::string::npos);
  EXPECT_EQ(written.find("INT" + light + " "), std::string::npos);
  EXPECT_NE(written.find("TimeSensor {cycleInterval 0.3 }"), std::string::npos);
}

TEST_F(VrmlExportTest, WithoutRecordsOrWithAHiddenMoverNoSensorIsWritten) {
  // No frames at all.
  EXPECT_EQ(Write(L"still.orx").find("TimeSensor"), std::string::npos);
  // Frames whose mover is hidden: it is not written, so its records are ignored.
  value ignored;
  probe_->SetVisible(ignored, value(false), false);
  RecordMotion();
  const std::string written = Write(L"hidden.orx");
  EXPECT_EQ(written.find("Transform"), std::string::npos);
  EXPECT_EQ(written.find("TimeSensor"), std::string::npos);
  EXPECT_EQ(CheckVrmlSyntax(written), "");
}

TEST_F(VrmlExportTest, TheTitleIsQuotedAndNumbersKeepTheirPointInAnyLocale) {
  value ignored;
  probe_->SetPosition(ignored, NumberArray({1.5, -0.25, 2}), false);
  std::ostringstream comma;
  comma.imbue(std::locale(std::locale::classic(), new CommaDecimal));
  const std::string written = Write(L"C:\\scripts\\say \"hi\".orx", std::move(comma));
  EXPECT_NE(written.find(" title \"C:\\\\scripts\\\\say \\\"hi\\\".orx\"\n"), std::string::npos);
  EXPECT_NE(written.find("\ttranslation 1.5 -0.25 -2\n"), std::string::npos);
  EXPECT_EQ(CheckVrmlSyntax(written), "");
}

// Scripts keep bodies in arrays as well as in variables: each object is still one node, so the
// world shows it once and its "T" + id names one Transform.
TEST_F(VrmlExportTest, AnObjectHeldTwiceIsWrittenOnce) {
  started_.root.DeclareVariable(L"sameProbe", value(probe_), false);
  started_.root.DeclareVariable(L"sameLamp", value(light_), false);
  CScriptObject* array = NewArrayObject();
  value held(array);
  array->GetArrayValues()->push_back(value(probe_));
  array->GetArrayValues()->push_back(value(light_));
  started_.root.DeclareVariable(L"all", held, false);
  const std::string written = Write(L"twice.orx");
  const auto count = [&written](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = written.find(text); at != std::string::npos; at = written.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("DEF T" + std::to_string(probe_->id) + " Transform"), 1u);
  EXPECT_EQ(count("PointLight"), 1u);
  EXPECT_EQ(CheckVrmlSyntax(written), "");
}

// A disk that fills up while a world is written over an earlier export: the earlier world stays
// whole, no part of the new one is left, and the export says it failed.
TEST_F(VrmlExportTest, AFullDiskLeavesTheEarlierWorldAsItWas) {
  CTempFolder folder;
  const std::string path = (folder.Path() / "world.wrl").string();
  ASSERT_EQ(WriteVrmlFile(path, L"still.orx", started_.root), VrmlFileResult::Written);
  const std::string earlier = ReadText(path);
  RecordMotion();
  ASSERT_GT(Write(L"moving.orx").size(), earlier.size());
  const int answer = RunUnderFileSizeLimit(earlier.size(), [&] {
    return WriteVrmlFile(path, L"moving.orx", started_.root) == VrmlFileResult::WriteFailed ? 0 : 1;
  });
  EXPECT_EQ(answer, 0) << "the export did not report the failed write";
  EXPECT_EQ(ReadText(path), earlier);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "a temporary was left";
  // With room on the disk the new world replaces the old.
  ASSERT_EQ(WriteVrmlFile(path, L"moving.orx", started_.root), VrmlFileResult::Written);
  EXPECT_EQ(ReadText(path), Write(L"moving.orx"));
}

class DeformingMeshExportTest : public VrmlExportTest {
protected:
  void SetUp() override {
    VrmlExportTest::SetUp();
    mesh_ = new CDeformingProbe();
    started_.root.RegisterObject(mesh_);
    started_.root.DeclareVariable(L"mesh", value(mesh_), false);
  }
  // The text of one line of the world that starts with `head`, after it; empty when none does.
  static std::string After(const std::string& written, const std::string& head) {
    const std::size_t at = written.find(head);
    if (at == std::string::npos) return "";
    const std::size_t from = at + head.size();
    return written.substr(from, written.find('\n', from) - from);
  }
  std::string Id() const { return std::to_string(mesh_->id); }

  CDeformingProbe* mesh_ = nullptr;
};

// The node lists the surface vertices 0, 1, 3 and 4 (not the inner 2) as the first frame recorded
// them, though the mesh moved on; each of the three keys gives those four points, z negated.
TEST_F(DeformingMeshExportTest, TheNodeStartsAsTheRecordingAndEachKeyMovesEverySurfaceVertex) {
  mesh_->Move(1, {0.5, 0, 0});
  started_.root.RecordFrame();
  mesh_->Move(3, {0, -0.5, 0});
  mesh_->Move(2, {0.1, 0, 0});
  started_.root.RecordFrame();
  mesh_->Move(1, {0.5, 0, 0});
  started_.root.RecordFrame();
  mesh_->Move(4, {0, 0, 3});
  const std::string written = Write(L"deform.orx");
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  EXPECT_EQ(After(written, "coord DEF CP" + Id() + " Coordinate { point ["), "0 0 -0, 1.5 0 -0, 0 1 -0, 0 0 -1] }");
  EXPECT_EQ(After(written, "DEF C_INT" + Id() + " CoordinateInterpolator {\n\tkey ["), "0, 0.5, 1]");
  EXPECT_EQ(After(written, "\tkey [0, 0.5, 1]\n\tkeyValue ["),
            "0 0 -0, 1.5 0 -0, 0 1 -0, 0 0 -1, 0 0 -0, 1.5 0 -0, 0 0.5 -0, 0 0 -1, "
            "0 0 -0, 2 0 -0, 0 0.5 -0, 0 0 -1] }");
  EXPECT_NE(written.find("ROUTE C_INT" + Id() + ".value_changed TO CP" + Id() + ".set_point\n"), std::string::npos);
}

// Records of a vertex count the mesh no longer has fit no node: the node starts at the first
// record that fits, and without one it shows the mesh as it stands, with no interpolator.
TEST_F(DeformingMeshExportTest, RecordsOfAnotherVertexCountArePassedOver) {
  mesh_->Move(1, {0.5, 0, 0});
  started_.root.RecordFrame();
  mesh_->Mesh().AppendVertex(Vector3{0.1, 0.1, 0.1}, 0, 0, 0);
  mesh_->Move(1, {0.5, 0, 0});
  started_.root.RecordFrame();
  mesh_->Move(3, {0, 1, 0});
  started_.root.RecordFrame();
  std::string written = Write(L"rebuilt.orx");
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  EXPECT_EQ(After(written, "coord DEF CP" + Id() + " Coordinate { point ["), "0 0 -0, 2 0 -0, 0 1 -0, 0 0 -1] }");
  EXPECT_EQ(After(written, "DEF C_INT" + Id() + " CoordinateInterpolator {\n\tkey ["), "0.5, 1]");

  mesh_->Mesh().AppendVertex(Vector3{0.1, 0.1, 0.2}, 0, 0, 0);
  written = Write(L"rebuilt.orx");
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  EXPECT_EQ(After(written, "coord DEF CP" + Id() + " Coordinate { point ["), "0 0 -0, 2 0 -0, 0 2 -0, 0 0 -1] }");
  EXPECT_EQ(written.find("C_INT"), std::string::npos);
}

// A shape written without the node (a primitive, or hidden) gets no coordinate interpolator for
// its records: a ROUTE would name a node that does not exist.
TEST_F(DeformingMeshExportTest, WithoutItsNodeTheRecordedCoordinatesAreLeftOut) {
  for (int frame = 0; frame < 2; ++frame) {
    mesh_->Move(1, {0.5, 0, 0});
    started_.root.RecordFrame();
  }
  mesh_->writesMesh = false;
  std::string written = Write(L"primitive.orx");
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  EXPECT_NE(written.find("DEF T" + Id() + " Transform"), std::string::npos);
  EXPECT_EQ(written.find("C_INT"), std::string::npos);

  mesh_->writesMesh = true;
  value ignored;
  mesh_->SetVisible(ignored, value(false), false);
  written = Write(L"hidden.orx");
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  EXPECT_EQ(written.find("CP" + Id()), std::string::npos);
}

TEST(VrmlSyntaxCheckTest, CatchesTheFaultsItIsMeantFor) {
  const std::string header = "#VRML V2.0 utf8\n\n";
  // A line set whose node has two points, and the route that moves them.
  const std::string twoPoints =
      "Shape { geometry IndexedLineSet { coord DEF CP7 Coordinate { point [0 0 0, 1 1 1] } } }\n";
  const std::string routed = "ROUTE C_INT7.value_changed TO CP7.set_point\n";
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {"Group {\n", "unclosed '{'"},
      {"Group { children [ }", "unbalanced '}'"},
      {"Gruop { }", "unknown node type Gruop"},
      {"DEF T1 Transform { }\nROUTE A.b TO T1.translation", "ROUTE to an undefined node A.b"},
      {"WorldInfo { title \"a } [\" }", ""},
      // What a finite-element box's world used to end with: no key values, and no node to move.
      {"DEF C_INT7 CoordinateInterpolator {\n\tkey [0.5, 1]\n\tkeyValue [, ] }", "empty list entry"},
      {"Group { children [Shape { }, ] }", "empty list entry"},
      {"DEF C_INT7 CoordinateInterpolator { key [0] keyValue [0 0 0] }\n" + routed,
       "ROUTE to an undefined node CP7.set_point"},
      {"Shape { geometry IndexedFaceSet { coord USE CP7 } }", "USE of an undefined node CP7"},
      // A CoordinateInterpolator gives each key one point per point of the node it moves.
      {twoPoints + "DEF C_INT7 CoordinateInterpolator { key [0, 1] keyValue [0 0 0, 1 1 1, 2 2 2] }\n" + routed,
       "CoordinateInterpolator C_INT7: 9 key values for 2 keys x 2 points"},
      {twoPoints + "DEF C_INT7 CoordinateInterpolator { key [0, 1] keyValue [0 0 0, 1 1 1, 2 2 2, 3 3 3] }\n" +
           routed + "Shape { geometry IndexedLineSet { coord USE CP7 } }",
       ""},
      {"DEF C_INT7 CoordinateInterpolator { key [0] keyValue [0 0 0] }",
       "CoordinateInterpolator C_INT7: 3 key values for 1 keys x 0 points"},
      {"DEF T7 Transform { }\nDEF C_INT7 CoordinateInterpolator { key [0] keyValue [] }\n"
       "ROUTE C_INT7.value_changed TO T7.set_point",
       "ROUTE from a CoordinateInterpolator to a Transform"},
      // Positions and rotations: three and four numbers a key.
      {"DEF P_INT5 PositionInterpolator { key [0, 1] keyValue [1 2 3] }",
       "PositionInterpolator P_INT5: 3 key values for 2 keys"},
      {"DEF R_INT5 OrientationInterpolator { key [0] keyValue [0 1 0 0.5] }", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckVrmlSyntax(header + c.text), c.fault) << c.text;
  EXPECT_EQ(CheckVrmlSyntax("Group { }"), "no VRML 2.0 header");
}

}  // namespace
