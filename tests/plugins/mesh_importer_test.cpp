// The plug-in host: choosing and loading a plug-in by the file name's extension from the program's
// own folder, the errors for missing, incomplete and unsafe plug-in names, the block reads of the
// tables and the summary text; and `Mesh` objects of real files measured against the equal Box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "mechanics/box.h"
#include "mechanics/material.h"
#include "mechanics/mesh.h"
#include "mechanics/mesh_node.h"
#include "platform/text/utf8.h"
#include "scene/mesh_importer.h"
#include "scene/vrml_export.h"
#include "script/error.h"
#include "tests/plugins/chunk_writer.h"
#include "tests/support/number_values.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vrml_syntax.h"

namespace {

class MeshImporterTest : public ::testing::Test {
protected:
  // Writes a file of this test's own folder and gives its path.
  std::wstring Write(const std::string& name, const std::string& bytes) { return folder_.Write(name, bytes); }
  // The message of the error that LoadPlugin raises for the path, empty when none.
  static std::wstring LoadError(const std::wstring& path) {
    CMeshImporter importer;
    try {
      importer.LoadPlugin(path);
    } catch (const CError& e) {
      EXPECT_TRUE(importer.PluginName().empty());
      const std::wstring message = e.GetMessage();
      return message.substr(message.find(L"): ") + 3);  // without the position
    }
    return L"";
  }

  CTempFolder folder_;
};

TEST_F(MeshImporterTest, ExtensionComesFromTheFileNameOnly) {
  EXPECT_EQ(CMeshImporter::ExtensionOf(L"/a/b/cube.DXF"), L"dxf");
  EXPECT_EQ(CMeshImporter::ExtensionOf(L"/a/b.c/cube.x.3Ds"), L"3ds");
  EXPECT_EQ(CMeshImporter::ExtensionOf(L"dir.x/evil"), L"");
  EXPECT_EQ(CMeshImporter::ExtensionOf(L"cube."), L"");
}

TEST_F(MeshImporterTest, PluginNamesThatCannotBeLoadedAreRefused) {
  struct Case {
    const wchar_t* path;
    const wchar_t* message;
  };
  const Case cases[] = {
      {L"cube", L"E402: No filename extension given: 'cube'"},
      // A dot in a folder name never turns the rest of the path into a library name.
      {L"dir.x/evil", L"E402: No filename extension given: 'dir.x/evil'"},
      {L"/tmp/../lib.x/libc", L"E402: No filename extension given: '/tmp/../lib.x/libc'"},
      {L"model.nosuch", L"E401: Error on loading import dll 'Meshin_nosuch'"},
      {L"model.a-b", L"E401: Error on loading import dll 'Meshin_a-b'"},
      {L"model.A\\B", L"E401: Error on loading import dll 'Meshin_a\\b'"},
      // A library without GetObjMatUseFacets is not bound.
      {L"model.NoUse", L"E401: Error on loading import dll 'Meshin_nouse'"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.path), c.message) << platform::WideToUtf8(c.path);
  EXPECT_EQ(LoadError(L"model.Tst"), L"");
}

TEST_F(MeshImporterTest, PluginIsKeptForOneExtensionAndSwappedForAnother) {
  CMeshImporter importer;
  importer.LoadPlugin(L"a.tst");
  importer.LoadPlugin(L"b.TST");
  EXPECT_EQ(importer.PluginName(), L"Meshin_tst");
  importer.LoadPlugin(L"/x/y/cube.DXF");
  EXPECT_EQ(importer.PluginName(), L"Meshin_dxf");
  importer.Unload();
  EXPECT_TRUE(importer.PluginName().empty());
  EXPECT_EQ(importer.ReadMaterials(), -1);
}

TEST_F(MeshImporterTest, FailedLoadGivesThePluginsMessage) {
  CMeshImporter importer;
  std::wstring message;
  EXPECT_EQ(importer.LoadFile(Write("bad.tst", "object 1 a\nfail the file is broken\n"), message), 1);
  EXPECT_EQ(message, L"the file is broken");
  std::wstring text;
  EXPECT_EQ(importer.DescribeFile(Write("bad2.tst", "fail no good\n"), text), 1);
  EXPECT_EQ(text, L"\r\nSummary of file '" + folder_.PathOf("bad2.tst") + L"':\r\nno good\r\n");
}

// Whatever the plug-in, a file beyond the size limit (3 GB, sparse) or a FIFO is not handed to it:
// read, the one would take minutes and the other could block for good.
TEST_F(MeshImporterTest, FilesBeyondTheSizeLimitAndFifosNeverReachThePlugin) {
  const std::filesystem::path fifo = folder_.Path() / "pipe.tst";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::wstring path;
    std::wstring reason;
  } cases[] = {
      {Write("big.tst", "object 1 a\n"), L"The file is larger than 1 GiB"},
      {Write("big.dxf", "  0\nSECTION\n"), L"The file is larger than 1 GiB"},
      {Write("big.3ds", "MM"), L"The file is larger than 1 GiB"},
      {fifo.wstring(), L"The name is not that of a regular file"},
  };
  for (const auto& c : cases) {
    if (c.path != fifo.wstring()) std::filesystem::resize_file(c.path, 3'000'000'000);
    CMeshImporter importer;
    std::wstring message;
    EXPECT_EQ(importer.LoadFile(c.path, message), 1) << platform::WideToUtf8(c.path);
    EXPECT_EQ(message, c.reason + L": " + c.path + L".");
  }
}

TEST_F(MeshImporterTest, MaterialsAreReadInBlocksWithTheirOwnTextureNames) {
  std::string file;
  for (int i = 0; i < 25; ++i) file += "material 1 1 1 " + (i % 2 ? "t" + std::to_string(i) + ".png" : "") + "\n";
  CMeshImporter importer;
  std::wstring message;
  ASSERT_EQ(importer.LoadFile(Write("m.tst", file), message), 0);
  ASSERT_EQ(importer.ReadMaterials(), 0);
  ASSERT_EQ(importer.Materials().size(), 25u);
  EXPECT_EQ(importer.Materials()[17].textureName, L"t17.png");
  EXPECT_EQ(importer.Materials()[24].textureName, L"");
  EXPECT_EQ(importer.Materials()[9].textureName, L"t9.png");
}

TEST_F(MeshImporterTest, MaterialUsesOutsideTheListAreDropped) {
  CMeshImporter importer;
  std::wstring message;
  ASSERT_EQ(importer.LoadFile(Write("u.tst", "material 1 0 0 a.png\nobject 1 o\ncube 1 1 1\nuse 0 3 1\nuse 7 2\n"
                                             "use -1 0\n"),
                              message),
            0);
  importer.ReadMaterials();
  std::vector<ImportedObject> objects;
  EXPECT_EQ(importer.ReadObjectList(L"o", objects), 0);
  std::vector<ImportedMaterialUse> uses;
  EXPECT_EQ(importer.ReadMaterialUse(0, uses), 0);
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(uses[0].facets, (std::vector<int>{3, 1}));
  EXPECT_EQ(uses[0].textureName, L"a.png");
  int facets = 0;
  EXPECT_EQ(importer.ReadFacets(0, [&](const MeshFacetRecord&) { ++facets; }), 0);
  EXPECT_EQ(facets, 12);
}

TEST_F(MeshImporterTest, SummaryDrawsTheObjectTree) {
  const std::wstring path = Write("tree.tst",
                                  "note read 4 objects\n"
                                  "object 1 body\ncube 1 1 1\nchild 1\nchild 2\n"
                                  "object 0 arm\ncube 1 1 1\nchild 3\n"
                                  "object 0 leg\n"
                                  "object 0 hand\ncube 1 1 1\n"
                                  "object 1 lamp\n");
  CMeshImporter importer;
  std::wstring text;
  ASSERT_EQ(importer.DescribeFile(path, text), 0);
  EXPECT_EQ(text, L"\r\nSummary of file '" + path +
                      L"':\r\nread 4 objects\r\n"
                      L"Object tree: (object name and size)\r\n"
                      L"|  \r\n+--- body (12)\r\n"
                      L"   |  \r\n   +--- arm (12)\r\n"
                      L"   |  |  \r\n   |  +-- hand (12)\r\n"
                      L"   |  \r\n   +-- leg (0)\r\n"
                      L"|  \r\n+-- lamp (0)\r\n");
}

TEST_F(MeshImporterTest, SummaryEndsOnCyclesAndSkipsChildIdsOutsideTheList) {
  const std::wstring path = Write("cycle.tst", "object 1 a\nchild 1\nchild 99\nchild -4\nobject 0 b\nchild 0\nchild 1\n");
  CMeshImporter importer;
  std::wstring text;
  ASSERT_EQ(importer.DescribeFile(path, text), 0);
  EXPECT_NE(text.find(L"+--- a (0)\r\n   |  \r\n   +--- b (0)\r\n"), std::wstring::npos) << platform::WideToUtf8(text);
  EXPECT_EQ(text.find(L"b (0)"), text.rfind(L"b (0)"));
}

TEST_F(MeshImporterTest, TwoImportersOfOnePluginTakeTurns) {
  const std::wstring path = Write("a.tst", "object 1 a\ncube 1 1 1\n");
  CMeshImporter first;
  std::wstring message;
  ASSERT_EQ(first.LoadFile(path, message), 0);
  // The second waits for the plug-in's tables until the first is done with them.
  auto second = std::async(std::launch::async, [&] {
    CMeshImporter importer;
    std::wstring text;
    return importer.DescribeFile(path, text);
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // Another plug-in is not held up.
  std::wstring dxfText;
  CMeshImporter other;
  EXPECT_EQ(other.DescribeFile(Write("e.dxf", "  0\nEOF\n"), dxfText), 0);
  first.Unload();
  EXPECT_EQ(second.get(), 0);
}

// --- Mesh objects of real files against the equal Box ---------------------------------------------

class MeshObjectTest : public MeshImporterTest {
protected:
  // Volume (m^3) and mass (kg) at density 2.
  static std::pair<double, double> VolumeAndMass(CMechanicsBody& body, CScriptObject& object) {
    value ignored;
    material_.SetDensity(ignored, value(2.0), false);
    object.SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
    return {body.ComputeVolume(), body.GetMassProperties().mass};
  }
  // The mesh's node of that name, or null.
  static CMeshNode* Node(CMesh& mesh, const wchar_t* name) {
    value member;
    if (!mesh.FindMember(name, member, 0, false)) return nullptr;
    return dynamic_cast<CMeshNode*>(member.Deref().ToObject());
  }
  // What the node writes into a world file, and the written set it fills.
  static std::string Vrml(CMeshNode& node, ObjectIdSet& written) {
    std::ostringstream out;
    node.WriteVrml(out, 0, written, node.ownerScopeId);
    return out.str();
  }
  static CMaterial material_;
};
CMaterial MeshObjectTest::material_;

TEST_F(MeshObjectTest, ThreeDsCubeWeighsAsTheBox) {
  using namespace meshin_test;
  const Chunk file = MainChunk({Editor({ObjectBlock(
      "Unit Cube", {TriangleMesh({VertexList(CubeVertices()), FaceList(CubeFaces())})})})});
  CMesh mesh({value(Write("cube.3ds", file.Bytes()))});
  value member;
  ASSERT_TRUE(mesh.FindMember(L"Unit_Cube", member, 0, false));
  ASSERT_NE(member.Deref().ToObject(), nullptr);
  EXPECT_EQ(member.Deref().ToObject()->AsTypeName(), L"Mesh node");
  CBox box({NumberArray({1, 1, 1})});
  const auto [meshVolume, meshMass] = VolumeAndMass(mesh, mesh);
  const auto [boxVolume, boxMass] = VolumeAndMass(box, box);
  EXPECT_NEAR(meshVolume, boxVolume, 1e-9);
  EXPECT_NEAR(meshMass, boxMass, 1e-9);
  EXPECT_NEAR(meshMass, 2.0, 1e-9);
}

TEST_F(MeshObjectTest, TstTreeBuildsEachObjectOnceAndSizeScalesTheVolume) {
  // "late" is listed before its parent: it is built once, under "top", not again at the top.
  CMesh mesh({value(Write("t.tst", "object 0 late\ncube 1 1 1 5 0 0\nobject 1 top part\ncube 2 1 1\nchild 0\n"
                                   "child 7\nchild 1\n"))});
  value top;
  value late;
  value lateInside;
  ASSERT_TRUE(mesh.FindMember(L"top_part", top, 0, false));
  ASSERT_TRUE(mesh.FindMember(L"late", late, 0, false));
  EXPECT_EQ(late.Deref().ToObject()->AsTypeName(), L"Mesh");
  ASSERT_TRUE(late.Deref().ToObject()->FindMember(L"late", lateInside, 0, false));
  EXPECT_EQ(lateInside.Deref().ToObject()->AsTypeName(), L"Mesh node");
  EXPECT_NEAR(mesh.ComputeVolume(), 3.0, 1e-9);
  auto* node = dynamic_cast<CMeshNode*>(top.Deref().ToObject());
  ASSERT_NE(node, nullptr);
  node->SetSizeVector({2, 1, 1});
  EXPECT_NEAR(node->ComputeVolume(), 4.0, 1e-9);
  EXPECT_NEAR(mesh.ComputeVolume(), 5.0, 1e-9);
}

TEST_F(MeshObjectTest, NodeGroupsFacetsByMaterialUseWithTheUngroupedFirst) {
  // Facets 0..11; the uses list 2 twice, an index outside the facets and a material outside the list.
  CMesh mesh({value(Write("g.tst", "material 1 0 0\nmaterial 0 1 0\nobject 1 n\ncube 1 1 1\n"
                                   "use 1 2 2 3 40 -1\nuse 5 0\nuse 0 4 5 6 7 8 9 10 11\n"))});
  CMeshNode* node = Node(mesh, L"n");
  ASSERT_NE(node, nullptr);
  // Facets 0 and 1 belong to no group: they lead. Then the green group (2, 2, 3), the red one.
  ASSERT_EQ(node->Groups().size(), 2u);
  EXPECT_EQ(node->Groups()[0].firstFacet, 2);
  EXPECT_EQ(node->Groups()[0].facetCount, 3);
  EXPECT_EQ(node->Groups()[0].material.diffuse[1], 1.0f);
  EXPECT_EQ(node->Groups()[1].firstFacet, 5);
  EXPECT_EQ(node->Groups()[1].facetCount, 8);
  EXPECT_EQ(node->Facets().size(), 13u);
  EXPECT_EQ(std::memcmp(&node->Facets()[2], &node->Facets()[3], sizeof(MeshFacetRecord)), 0);
  // The world file has the leading facets and one face set per group.
  ObjectIdSet written;
  const std::string vrml = Vrml(*node, written);
  std::size_t shapes = 0;
  for (std::size_t at = vrml.find("IndexedFaceSet"); at != std::string::npos; at = vrml.find("IndexedFaceSet", at + 1))
    ++shapes;
  EXPECT_EQ(shapes, 3u);
  EXPECT_NE(vrml.find("diffuseColor 0 1 0"), std::string::npos) << vrml;
  // A colour set on the mesh reaches every node and replaces the imported materials, until the
  // construction's end clears what the defaults set.
  EXPECT_FALSE(node->HasMaterialOverride());
  value ignored;
  mesh.SetDiffuse(ignored, NumberArray({0.5, 0.5, 0.5}), false);
  EXPECT_TRUE(node->HasMaterialOverride());
  mesh.OnCreated();
  EXPECT_FALSE(node->HasMaterialOverride());
}

// A finite-element node deforms: its three face sets (the leading facets and two groups) share one
// Coordinate node of the cube's eight corners, which its recorded coordinates move, and each keeps
// its facets' texture coordinates.
TEST_F(MeshObjectTest, AFiniteElementNodesFaceSetsShareTheCornersItsRecordsMove) {
  CMaterial finite;
  // The test owns the material: the hold taken here outlasts the node's.
  finite.AddRef();
  value ignored;
  finite.SetType(ignored, value(7), false);
  CMesh mesh({value(Write("g.tst", "material 1 0 0\nmaterial 0 1 0\nobject 1 n\ncube 1 1 1\n"
                                   "use 1 2 3 4\nuse 0 5 6 7 8 9 10 11\n"))});
  CMeshNode* node = Node(mesh, L"n");
  ASSERT_NE(node, nullptr);
  node->SetMaterial(ignored, value(static_cast<CScriptObject*>(&finite)), false);
  ASSERT_NE(node->GetFEState(), nullptr);
  ObjectIdSet written;
  const std::string vrml = Vrml(*node, written);
  EXPECT_EQ(CheckVrmlSyntax("#VRML V2.0 utf8\n" + vrml), "");
  const auto count = [&vrml](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = vrml.find(text); at != std::string::npos; at = vrml.find(text, at + 1)) ++n;
    return n;
  };
  const std::string cp = "CP" + std::to_string(node->id);
  EXPECT_EQ(count("IndexedFaceSet"), 3u);
  EXPECT_EQ(count("coord DEF " + cp + " Coordinate"), 1u);
  EXPECT_EQ(count("coord USE " + cp + "\n"), 2u);
  EXPECT_EQ(count("texCoordIndex [0, 1, 2, -1"), 3u);
  const VrmlCoordinateNode* nodes = written.FindCoordinateNode(node->id);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes->points, 8u);
  EXPECT_EQ(nodes->meshVertexCount, node->Mesh().Vertices().size());
}

}  // namespace
