// What the 3DS reader makes of a file: objects and facets, texture coordinates, materials and
// their uses, and the object hierarchy of the keyframer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugins/plugin_fixture.h"

namespace meshin_test {
namespace {

using Reader3dsTest = Meshin3dsTest;

// Builds an object of one face that takes a, b and c in that order, so the order of the arguments
// decides which way the normal points. The extra chunks go inside the same triangle mesh, after
// the two lists.
Chunk Triangle(const std::string& name, Vec3 a, Vec3 b, Vec3 c, std::vector<Chunk> extra = {}) {
  std::vector<Chunk> mesh = {VertexList({a, b, c}), FaceList({{0, 1, 2}})};
  mesh.insert(mesh.end(), extra.begin(), extra.end());
  return ObjectBlock(name, {TriangleMesh(mesh)});
}

// Objects and materials are each numbered from 0 in file order, so Steel is material 0 and Box01
// is object 0. No face is skipped here, which is why the facet indexes of the use equal the face
// numbers in the file.
TEST_F(Reader3dsTest, CubeWithOneFaceMaterialListGivesOneUseOfAllFacets) {
  std::vector<std::uint16_t> all(12);
  for (std::uint16_t i = 0; i < 12; ++i) all[i] = i;
  const auto file = MainChunk({Editor({MaterialBlock({MaterialName("Steel")}),
                                       ObjectBlock("Box01", {TriangleMesh({VertexList(CubeVertices()),
                                                                           FaceList(CubeFaces(), {FaceMaterials("Steel", all)})})})})});
  ASSERT_EQ(Load(file).result, 0);
  EXPECT_EQ(MeshIds(), std::vector<int>{0});
  EXPECT_EQ(Name(0), L"Box01");
  const auto info = Info(0);
  EXPECT_EQ(info.facetCount, 12);
  EXPECT_EQ(info.isRoot, 1);
  EXPECT_EQ(info.hasTextureCoords, 0);
  EXPECT_EQ(Facets(0).size(), 12u);
  EXPECT_EQ(MaterialUses(0), std::vector<int>{0});
  std::vector<int> expected(all.begin(), all.end());
  EXPECT_EQ(UseFacets(0, 0), expected);
}

TEST_F(Reader3dsTest, FacetTakesCornersInFaceOrderWithTheirNormal) {
  ASSERT_EQ(Load(MainChunk({Editor({ObjectBlock("t", {TriangleMesh({
                                        VertexList({{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0.1f, 0, 0}}),
                                        FaceList({{1, 2, 0}, {1, 2, 3}})})})})}))
                .result,
            0);
  const auto facets = Facets(0);
  ASSERT_EQ(facets.size(), 2u);
  // Face {1, 2, 0} gives a = (0, 0, 0), b = (1, 0, 0) and c = (0, 1, 0). With c - a first, (0, 1,
  // 0) x (1, 0, 0) is (0, 0, -1); the other order would give +1. The second face lies wholly on
  // the x axis and serves the widening and zero-normal checks.
  const auto& f = facets[0];
  EXPECT_EQ(f.vertex[0].x, 0.0);
  EXPECT_EQ(f.vertex[1].x, 1.0);
  EXPECT_EQ(f.vertex[2].y, 1.0);
  EXPECT_EQ(f.nx, 0.0);
  EXPECT_EQ(f.ny, 0.0);
  EXPECT_EQ(f.nz, -1.0);  // (c - a) x (b - a): the order of the factors is part of the format
  for (auto byte : f.reserved) EXPECT_EQ(byte, 0);
  // Single-precision coordinates widen to the same double.
  EXPECT_EQ(facets[1].vertex[2].x, static_cast<double>(0.1f));
  // Collinear corners: no normal, it stays zero.
  EXPECT_EQ(facets[1].nx, 0.0);
  EXPECT_EQ(facets[1].ny, 0.0);
  EXPECT_EQ(facets[1].nz, 0.0);
}

TEST_F(Reader3dsTest, NormalIsAUnitVector) {
  ASSERT_EQ(Load(MainChunk({Editor({Triangle("t", {0, 0, 0}, {0, 2, 0}, {0, 0, 3})})})).result, 0);
  const auto f = Facets(0).at(0);
  // The raw product is (-6, 0, 0), so a result of -1 shows the division by its length. The sides
  // of 2 and 3 are there for that: with unit sides an unscaled normal would pass as well.
  EXPECT_DOUBLE_EQ(f.nx, -1.0);  // (0, 0, 3) x (0, 2, 0)
  EXPECT_EQ(f.ny, 0.0);
  EXPECT_EQ(f.nz, 0.0);
}

TEST_F(Reader3dsTest, TextureCoordinatesFollowTheVertexIndexes) {
  // Three coordinates for four vertices: the fourth vertex gets (0, 0).
  const auto file = MainChunk({Editor({ObjectBlock(
      "t", {TriangleMesh({VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
                          TextureCoords({{0.25f, 0.5f}, {0.75f, 1}, {2, 3}}),
                          FaceList({{2, 1, 0}, {1, 3, 2}})})})})});
  ASSERT_EQ(Load(file).result, 0);
  EXPECT_EQ(Info(0).hasTextureCoords, 1);
  const auto facets = Facets(0);
  ASSERT_EQ(facets.size(), 2u);
  // Corner 0 of the first facet is vertex 2, so it takes the third pair (2, 3). Values above 1
  // come through unclamped. In the second facet, {1, 3, 2}, corner 1 is vertex 3, the one without
  // a pair.
  EXPECT_EQ(facets[0].vertex[0].u, 2.0f);
  EXPECT_EQ(facets[0].vertex[0].v, 3.0f);
  EXPECT_EQ(facets[0].vertex[1].u, 0.75f);
  EXPECT_EQ(facets[0].vertex[2].v, 0.5f);
  EXPECT_EQ(facets[1].vertex[1].u, 0.0f);
  EXPECT_EQ(facets[1].vertex[1].v, 0.0f);
}

TEST_F(Reader3dsTest, EveryTriangleMeshOfABlockIsAnObjectAndOtherBlocksAreNone) {
  const Chunk light{0x4600, Data().F32(1).F32(2).F32(3), {}, {}};
  const auto mesh = TriangleMesh({VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), FaceList({{0, 1, 2}})});
  ASSERT_EQ(Load(MainChunk({Editor({ObjectBlock("Lamp", {light}), ObjectBlock("Twin", {mesh, mesh}),
                                    ObjectBlock("Empty", {TriangleMesh({})})})}))
                .result,
            0);
  // The lamp comes first in the file but uses up no id, so Twin starts at 0. Its two meshes share
  // the block's name and get an id each, and a mesh without any lists still counts as an object.
  EXPECT_EQ(MeshIds(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Name(0), L"Twin");
  EXPECT_EQ(Name(1), L"Twin");
  EXPECT_EQ(Name(2), L"Empty");
  EXPECT_EQ(Info(2).facetCount, 0);
}

TEST_F(Reader3dsTest, SkippedFacesKeepFaceMaterialListsOnTheirFacets) {
  // Face 1 names a vertex that does not exist; face 4 does not exist at all.
  const auto file = MainChunk({Editor(
      {MaterialBlock({MaterialName("red")}), MaterialBlock({MaterialName("blue")}),
       ObjectBlock("o", {TriangleMesh({VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                       FaceList({{0, 1, 2}, {0, 1, 9}, {1, 2, 0}, {2, 0, 1}},
                                                {FaceMaterials("red", {0, 2, 4}), FaceMaterials("blue", {1, 3}),
                                                 FaceMaterials("green", {0})})})})})});
  ASSERT_EQ(Load(file).result, 0);
  ASSERT_EQ(Facets(0).size(), 3u);
  // Faces 0, 2 and 3 become facets 0, 1 and 2. The red list {0, 2, 4} turns into {0, 1}, and the
  // blue list {1, 3} into {2}. No material is called green, so its list is kept under id -1. Facet
  // 0 is then in two uses, since lists may overlap.
  EXPECT_EQ(MaterialUses(0), (std::vector<int>{0, 1, -1}));
  EXPECT_EQ(UseFacets(0, 0), (std::vector<int>{0, 1}));  // faces 0 and 2
  EXPECT_EQ(UseFacets(0, 1), (std::vector<int>{2}));     // face 3; face 1 made no facet
  EXPECT_EQ(UseFacets(0, -1), (std::vector<int>{0}));
}

TEST_F(Reader3dsTest, MaterialsDefinedAfterTheObjectAreNotFound) {
  const auto file = MainChunk({Editor({ObjectBlock("o", {TriangleMesh({VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                                       FaceList({{0, 1, 2}}, {FaceMaterials("late", {0})})})}),
                                       MaterialBlock({MaterialName("late")})})});
  ASSERT_EQ(Load(file).result, 0);
  // The name is looked up when the face list is read, and the use is not revisited once the
  // material turns up. The material itself still enters the table, as the size check shows.
  EXPECT_EQ(MaterialUses(0), std::vector<int>{-1});
  EXPECT_EQ(Materials().size(), 1u);
}

// The chunks are placed after the material's name, and expected is the whole record, so a case
// also catches a change to a field it does not mention.
struct MaterialCase {
  const char* what;
  std::vector<Chunk> chunks;
  MeshMaterialRecord expected;
};

// The starting point of each expectation. The record is filled by position, so a change to the
// order of its fields has to be followed here.
MeshMaterialRecord WhiteMaterial() {
  return {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
}

std::vector<MaterialCase> MaterialCases() {
  std::vector<MaterialCase> cases;
  // The parameter change is auto because each lambda has a type of its own. It is applied while
  // the table is built, so the stored case holds just the finished record.
  auto add = [&](const char* what, std::vector<Chunk> chunks, auto change) {
    MeshMaterialRecord m = WhiteMaterial();
    change(m);
    cases.push_back({what, std::move(chunks), m});
  };
  add("no description", {}, [](MeshMaterialRecord&) {});
  // 255 / 256 is 0.99609375 and 128 / 256 is 0.5. Both are exact in single precision, so the test
  // can compare without a tolerance. A full byte thus stays just below 1, and the alpha is
  // untouched.
  add("diffuse bytes scale by 1/256", {Colour(0xA020, {ColourBytes(0x0011, 255, 128, 0)})},
      [](MeshMaterialRecord& m) { m.diffuse[0] = 0.99609375f, m.diffuse[1] = 0.5f, m.diffuse[2] = 0; });
  add("gamma bytes too", {Colour(0xA010, {ColourBytes(0x0012, 64, 0, 32)})},
      [](MeshMaterialRecord& m) { m.ambient[0] = 0.25f, m.ambient[1] = 0, m.ambient[2] = 0.125f; });
  add("float colour, the later sub-chunk wins",
      {Colour(0xA030, {ColourFloats(0x0010, 0.1f, 0.2f, 0.3f), ColourFloats(0x0013, 0.4f, 0.5f, 0.6f)})},
      [](MeshMaterialRecord& m) { m.specular[0] = 0.4f, m.specular[1] = 0.5f, m.specular[2] = 0.6f; });
  // The percentage is how much shows through, so 25 gives an alpha of 1 - 0.25 = 0.75. The two
  // colours that start with alpha 0 are set as well.
  add("transparency sets all four alphas", {Percent(0xA050, {PercentInt(25)})}, [](MeshMaterialRecord& m) {
    m.diffuse[3] = m.ambient[3] = m.specular[3] = m.emissive[3] = 0.75f;
  });
  add("shininess as a float", {Percent(0xA040, {PercentFloat(0.6f)})},
      [](MeshMaterialRecord& m) { m.power = 0.6f; });
  // The comparison is exact, so the result has to be the very float that 0.6f is. Dividing 60 by
  // 100 in single precision gives it, while multiplying by 0.01f lands one step lower.
  add("shininess as a whole percentage", {Percent(0xA040, {PercentInt(60)})},
      [](MeshMaterialRecord& m) { m.power = 0.6f; });
  add("an empty percentage is 0", {Percent(0xA040, {})}, [](MeshMaterialRecord& m) { m.power = 0; });
  // The empty change means that colour, transparency and shininess all go back to the starting
  // values, although each was set by an earlier chunk.
  add("a texture makes it white again",
      {Colour(0xA020, {ColourBytes(0x0011, 255, 128, 0)}), Percent(0xA050, {PercentInt(25)}),
       Percent(0xA040, {PercentInt(60)}), TextureMap("wood.bmp")},
      [](MeshMaterialRecord&) {});
  return cases;
}

TEST_F(Reader3dsTest, MaterialColoursAndPercentages) {
  for (const auto& c : MaterialCases()) {
    SCOPED_TRACE(c.what);
    std::vector<Chunk> chunks = {MaterialName("m")};
    chunks.insert(chunks.end(), c.chunks.begin(), c.chunks.end());
    ASSERT_EQ(Load(MainChunk({Editor({MaterialBlock(chunks)})})).result, 0);
    const auto materials = Materials();
    // The cases share one plug-in, so a count of 1 in each round also shows that a load replaces
    // the materials of the one before.
    ASSERT_EQ(materials.size(), 1u);
    const auto& m = materials[0];
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(m.diffuse[i], c.expected.diffuse[i]) << "diffuse " << i;
      EXPECT_EQ(m.ambient[i], c.expected.ambient[i]) << "ambient " << i;
      EXPECT_EQ(m.specular[i], c.expected.specular[i]) << "specular " << i;
      EXPECT_EQ(m.emissive[i], c.expected.emissive[i]) << "emissive " << i;
    }
    EXPECT_EQ(m.power, c.expected.power);
  }
}

TEST_F(Reader3dsTest, MaterialsComeInFileOrderWithTheirTextureNames) {
  std::vector<Chunk> blocks;
  // Twelve materials exceed the default block of 10, so reading them takes two fetches, of 10 and
  // 2. The textured ones are 1, 6 and 11, which puts one of them in the second block.
  for (int i = 0; i < 12; ++i) {
    std::vector<Chunk> chunks = {MaterialName("m" + std::to_string(i))};
    // The texture comes before the shininess here but after it in the case table above. The power
    // ends as 0 both ways, so the reset must not depend on the order of the chunks.
    if (i % 5 == 1) chunks.push_back(TextureMap("tex" + std::to_string(i) + ".png"));
    chunks.push_back(Percent(0xA040, {PercentInt(static_cast<std::uint16_t>(i))}));
    blocks.push_back(MaterialBlock(chunks));
  }
  ASSERT_EQ(Load(MainChunk({Editor(blocks)})).result, 0);
  const auto materials = Materials();
  ASSERT_EQ(materials.size(), 12u);
  EXPECT_EQ(materials[3].power, 0.03f);
  EXPECT_EQ(materials[6].power, 0.0f);  // textured
  EXPECT_EQ(TextureName(1), L"tex1.png");
  EXPECT_EQ(TextureName(6), L"tex6.png");
  EXPECT_EQ(TextureName(11), L"tex11.png");
  EXPECT_EQ(TextureName(2), L"");
}

// Each node is a name and the position of its parent in the node list, counted from 0. The
// children and roots are indexed by object id instead, so the two numberings differ once the nodes
// leave A to D order.
struct HierarchyCase {
  const char* what;
  std::vector<std::pair<std::string, std::int16_t>> nodes;
  std::vector<std::vector<int>> children;  // per object A, B, C, D
  std::vector<int> roots;                  // isRoot per object
};

TEST_F(Reader3dsTest, KeyframerNodesLinkObjects) {
  // In "-1 makes a root", C names node 2, which is D, so object 3 gets child 2. In "unknown names
  // take a place", C names X, which is no object, and so goes to A, the parent of X. In "no
  // cycles", the second A would hang under its own child B; that link is dropped, and C, whose
  // parent is that node, becomes a child of A. Objects that no node names stay roots.
  const std::vector<HierarchyCase> cases = {
      {"no nodes", {}, {{}, {}, {}, {}}, {1, 1, 1, 1}},
      {"chain", {{"A", -1}, {"B", 0}, {"C", 1}}, {{1}, {2}, {}, {}}, {1, 0, 0, 1}},
      {"siblings", {{"A", -1}, {"B", 0}, {"C", 0}}, {{1, 2}, {}, {}, {}}, {1, 0, 0, 1}},
      {"back up two levels", {{"A", -1}, {"B", 0}, {"C", 1}, {"D", 0}}, {{1, 3}, {2}, {}, {}}, {1, 0, 0, 0}},
      // A parent of -1 always starts a new tree.
      {"-1 makes a root", {{"A", -1}, {"B", 0}, {"D", -1}, {"C", 2}}, {{1}, {}, {}, {2}}, {1, 0, 0, 1}},
      {"unknown names take a place", {{"A", -1}, {"X", 0}, {"C", 1}}, {{2}, {}, {}, {}}, {1, 1, 0, 1}},
      // Repeated names neither give an object two parents nor close a loop.
      {"no cycles", {{"A", -1}, {"B", 0}, {"A", 1}, {"C", 2}}, {{1, 2}, {}, {}, {}}, {1, 0, 0, 1}},
      {"not its own child", {{"A", -1}, {"A", 0}}, {{}, {}, {}, {}}, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Chunk> objects;
    // The order of the names fixes the ids: A is 0 and D is 3 in each case, whatever order the
    // nodes come in.
    for (const char* name : {"A", "B", "C", "D"}) {
      objects.push_back(Triangle(name, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    }
    ASSERT_EQ(Load(MainChunk({Editor(objects), Keyframer(c.nodes)})).result, 0);
    // All four objects are checked, including those a case leaves out, so a stray link or a
    // cleared root flag is noticed too.
    for (int id = 0; id < 4; ++id) {
      EXPECT_EQ(Children(id), c.children[static_cast<std::size_t>(id)]) << "children of " << id;
      EXPECT_EQ(Info(id).isRoot, c.roots[static_cast<std::size_t>(id)]) << "root flag of " << id;
    }
  }
}

}  // namespace
}  // namespace meshin_test
