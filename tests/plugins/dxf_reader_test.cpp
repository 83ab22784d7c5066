// What the DXF plug-in makes of a file, loaded as the program loads it: layers as objects and
// materials, polyface meshes and 3D faces as facets, in ASCII and binary files alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugins/dxf/dxf_group_reader.h"
#include "tests/plugins/meshin_loader.h"

namespace meshin_test {
namespace {

// One group as a test writes it: the value always as text, encoded by the code's type.
struct Group {
  int code;
  std::string value;
};
using Groups = std::vector<Group>;

// How a fixture file is written.
enum class Encoding { kAsciiLf, kAsciiCrLf, kAsciiCr, kBinary };

std::string Ascii(const Groups& groups, const std::string& lineEnd) {
  std::string out;
  for (const auto& g : groups) {
    std::string code = std::to_string(g.code);
    if (code.size() < 3) code.insert(0, 3 - code.size(), ' ');
    out += code + lineEnd + g.value + lineEnd;
  }
  return out;
}

void AppendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string Binary(const Groups& groups) {
  std::string out("AutoCAD Binary DXF\r\n\x1A\0", 22);
  using T = meshin::DxfValueType;
  for (const auto& g : groups) {
    AppendLittleEndian(out, static_cast<std::uint16_t>(g.code), 2);
    switch (meshin::ValueTypeOfGroupCode(g.code)) {
      case T::kText:
      case T::kHandle:
        out += g.value;
        out.push_back('\0');
        break;
      case T::kInt16:
        AppendLittleEndian(out, static_cast<std::uint16_t>(std::atoi(g.value.c_str())), 2);
        break;
      case T::kInt32:
        AppendLittleEndian(out, static_cast<std::uint32_t>(std::atoi(g.value.c_str())), 4);
        break;
      case T::kReal: {
        const double v = std::atof(g.value.c_str());
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        AppendLittleEndian(out, bits, 8);
        break;
      }
      case T::kBoolean:
        AppendLittleEndian(out, static_cast<std::uint64_t>(std::atoi(g.value.c_str())), 1);
        break;
      case T::kNone:
        break;
    }
  }
  return out;
}

std::string Encode(const Groups& groups, Encoding encoding) {
  switch (encoding) {
    case Encoding::kAsciiLf: return Ascii(groups, "\n");
    case Encoding::kAsciiCrLf: return Ascii(groups, "\r\n");
    case Encoding::kAsciiCr: return Ascii(groups, "\r");
    case Encoding::kBinary: return Binary(groups);
  }
  return {};
}

void Append(Groups& to, const Groups& more) { to.insert(to.end(), more.begin(), more.end()); }

// A layer table entry.
Groups Layer(const std::string& name, int color) {
  return {{0, "LAYER"}, {2, name}, {70, "0"}, {62, std::to_string(color)}, {6, "CONTINUOUS"}};
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", v);
  return text;
}

struct P {
  double x, y, z;
};

// A 3D face with four corners; corner 4 is left out when drop4 is set.
Groups Face3d(const std::string& layer, P a, P b, P c, P d, bool drop4 = false) {
  Groups g = {{0, "3DFACE"}, {8, layer}, {62, "1"}};
  const P corners[4] = {a, b, c, d};
  for (int i = 0; i < (drop4 ? 3 : 4); ++i) {
    g.push_back({10 + i, Num(corners[i].x)});
    g.push_back({20 + i, Num(corners[i].y)});
    g.push_back({30 + i, Num(corners[i].z)});
  }
  return g;
}

// A polyface mesh: its vertices, then face records of up to four indexes (0 = not written).
Groups Polyface(const std::string& layer, const std::vector<P>& vertices,
                const std::vector<std::vector<int>>& faces, int color = 0) {
  Groups g = {{0, "POLYLINE"}, {8, layer}, {66, "1"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {70, "64"},
              {71, std::to_string(vertices.size())}, {72, std::to_string(faces.size())}};
  if (color != 0) g.push_back({62, std::to_string(color)});
  for (const auto& v : vertices) {
    Append(g, {{0, "VERTEX"}, {8, layer}, {10, Num(v.x)}, {20, Num(v.y)}, {30, Num(v.z)}, {70, "192"}});
  }
  for (const auto& f : faces) {
    Append(g, {{0, "VERTEX"}, {8, layer}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {70, "128"}});
    for (std::size_t i = 0; i < f.size(); ++i) g.push_back({71 + static_cast<int>(i), std::to_string(f[i])});
  }
  Append(g, {{0, "SEQEND"}, {8, layer}});
  return g;
}

// A whole file: a header, a layer table, entities and the end.
Groups Document(const std::vector<std::pair<std::string, int>>& layers, const Groups& entities,
                bool withEof = true) {
  Groups g = {{999, "written by a test"}, {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"},
              {9, "$EXTMIN"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {0, "ENDSEC"},
              {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "1"},
              {0, "LTYPE"}, {2, "CONTINUOUS"}, {70, "0"}, {0, "ENDTAB"},
              {0, "TABLE"}, {2, "LAYER"}, {70, std::to_string(layers.size())}};
  for (const auto& [name, color] : layers) Append(g, Layer(name, color));
  Append(g, {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"},
             {2, "B"}, {0, "3DFACE"}, {8, "0"}, {10, "5.0"}, {0, "ENDBLK"}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "ENTITIES"}});
  Append(g, entities);
  g.push_back({0, "ENDSEC"});
  if (withEof) g.push_back({0, "EOF"});
  return g;
}

std::vector<P> CubeCorners() {
  return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}

Groups CubeFaces(const std::string& layer) {
  const auto c = CubeCorners();
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  Groups g;
  for (const auto& q : quads) Append(g, Face3d(layer, c[q[0]], c[q[1]], c[q[2]], c[q[3]]));
  return g;
}

// Loads the DXF plug-in afresh for each test and feeds it files written in code.
class DxfPluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    plugin_ = std::make_unique<MeshinLoader>(MESHIN_DXF_PATH);
    ASSERT_TRUE(plugin_->Bound()) << plugin_->Error();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "orx_dxf_" + std::to_string(getpid()) + "_" + info->name();
    for (auto& ch : name) {
      if (ch == '/') ch = '_';
    }
    path_ = std::filesystem::temp_directory_path() / (name + ".dxf");
  }

  void TearDown() override {
    plugin_.reset();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  // Writes the bytes and loads them; returns the result, the message in message_.
  int LoadBytes(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return LoadBytesWritten();
  }

  // Loads the file written; the result, the message in message_.
  int LoadBytesWritten() {
    wchar_t text[2048] = L"?";
    const int result = plugin_->loadImportFile(path_.wstring().c_str(), text, 2048);
    message_ = text;
    return result;
  }

  // Writes the head and makes the file `size` bytes long, the rest a sparse run of zero bytes
  // (no room on the disk); loads it.
  int LoadSparse(const std::string& head, std::uint64_t size) {
    std::ofstream(path_, std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));
    std::filesystem::resize_file(path_, size);
    return LoadBytesWritten();
  }

  int Count() { return plugin_->getMeshIDs(nullptr, 0); }
  std::wstring Name(int id) {
    wchar_t text[256] = L"";
    plugin_->getObjName(id, text, 256);
    return text;
  }
  MeshObjectInfo Info(int id) {
    MeshObjectInfo info{};
    plugin_->getObjInfo(id, &info);
    return info;
  }
  std::vector<MeshFacetRecord> Facets(int id) {
    std::vector<MeshFacetRecord> facets(static_cast<std::size_t>(plugin_->getObjFacets(id, nullptr, 0)));
    if (!facets.empty()) plugin_->getObjFacets(id, facets.data(), static_cast<int>(facets.size()));
    return facets;
  }
  std::vector<MeshMaterialRecord> Materials() {
    std::vector<MeshMaterialRecord> m(static_cast<std::size_t>(plugin_->getMaterial(nullptr, 0)));
    if (!m.empty()) plugin_->getMaterial(m.data(), static_cast<int>(m.size()));
    return m;
  }
  std::vector<int> Uses(int id) {
    std::vector<int> u(static_cast<std::size_t>(plugin_->getObjMatUse(id, nullptr, 0)));
    if (!u.empty()) plugin_->getObjMatUse(id, u.data(), static_cast<int>(u.size()));
    return u;
  }
  std::vector<int> UseFacets(int id, int materialId) {
    std::vector<int> f(static_cast<std::size_t>(plugin_->getObjMatUseFacets(id, materialId, nullptr, 0)));
    if (!f.empty()) plugin_->getObjMatUseFacets(id, materialId, f.data(), static_cast<int>(f.size()));
    return f;
  }

  std::wstring message_;

private:
  std::unique_ptr<MeshinLoader> plugin_;
  std::filesystem::path path_;
};

// The same files in each encoding: every line end of ASCII files, and binary.
class DxfReaderTest : public DxfPluginTest, public ::testing::WithParamInterface<Encoding> {
protected:
  int Load(const Groups& groups) { return LoadBytes(Encode(groups, GetParam())); }
};

void ExpectCorner(const MeshFacetRecord::Vertex& v, P p) {
  EXPECT_EQ(v.x, p.x);
  EXPECT_EQ(v.y, p.y);
  EXPECT_EQ(v.z, p.z);
  EXPECT_EQ(v.u, 0.0f);
  EXPECT_EQ(v.v, 0.0f);
}

void ExpectDiffuse(const MeshMaterialRecord& m, float r, float g, float b) {
  EXPECT_FLOAT_EQ(m.diffuse[0], r);
  EXPECT_FLOAT_EQ(m.diffuse[1], g);
  EXPECT_FLOAT_EQ(m.diffuse[2], b);
  EXPECT_EQ(m.diffuse[3], 1.0f);
}

TEST_P(DxfReaderTest, CubeOf3dFacesBecomesTheLayersFacetsOutsideAnyMaterialUse) {
  ASSERT_EQ(Load(Document({{"0", 7}, {"Cube", 1}}, CubeFaces("Cube"))), 0) << message_;
  EXPECT_TRUE(message_.empty());
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Name(0), L"0");
  EXPECT_EQ(Name(1), L"Cube");
  const auto info = Info(1);
  EXPECT_EQ(info.facetCount, 12);
  EXPECT_EQ(info.hasTextureCoords, 0);
  EXPECT_EQ(info.isRoot, 1);
  EXPECT_EQ(Info(0).facetCount, 0);
  const auto facets = Facets(1);
  ASSERT_EQ(facets.size(), 12u);
  const auto c = CubeCorners();
  // The bottom face 0, 3, 2, 1: triangles of corners 1, 2, 3 and 1, 3, 4, facing down.
  ExpectCorner(facets[0].vertex[0], c[0]);
  ExpectCorner(facets[0].vertex[1], c[3]);
  ExpectCorner(facets[0].vertex[2], c[2]);
  ExpectCorner(facets[1].vertex[0], c[0]);
  ExpectCorner(facets[1].vertex[1], c[2]);
  ExpectCorner(facets[1].vertex[2], c[1]);
  for (const auto& f : {facets[0], facets[1]}) {
    EXPECT_EQ(f.nx, 0.0);
    EXPECT_EQ(f.ny, 0.0);
    EXPECT_EQ(f.nz, 1.0);  // (c - a) x (b - a)
  }
  EXPECT_EQ(Uses(1), std::vector<int>{1});  // the layer's own material
  EXPECT_TRUE(UseFacets(1, 1).empty());
  const auto materials = Materials();
  ASSERT_EQ(materials.size(), 2u);
  ExpectDiffuse(materials[0], 1, 1, 1);
  ExpectDiffuse(materials[1], 1, 0, 0);
}

TEST_P(DxfReaderTest, PolyfaceFaceRecordsBecomeFacetsOfTheLayersUse) {
  const std::vector<P> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  // A quad, a triangle given as 1, 2, 3, 3 with an invisible edge, a record with an index past
  // the vertex list (only its first triangle is kept) and one with a missing index (nothing).
  const auto entities =
      Polyface("Mesh", square, {{1, 2, 3, 4}, {-1, 2, -3, 3}, {4, 1, 2, 9}, {1, 2}}, 0);
  Groups all = entities;
  Append(all, Face3d("Mesh", {0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 1, 5}));
  ASSERT_EQ(Load(Document({{"Mesh", 3}}, all)), 0) << message_;
  const auto facets = Facets(0);
  ASSERT_EQ(facets.size(), 5u);
  EXPECT_EQ(Info(0).facetCount, 5);
  ExpectCorner(facets[0].vertex[0], square[0]);
  ExpectCorner(facets[0].vertex[1], square[1]);
  ExpectCorner(facets[0].vertex[2], square[2]);
  ExpectCorner(facets[1].vertex[0], square[2]);
  ExpectCorner(facets[1].vertex[1], square[3]);
  ExpectCorner(facets[1].vertex[2], square[0]);
  ExpectCorner(facets[2].vertex[0], square[0]);
  ExpectCorner(facets[2].vertex[2], square[2]);
  ExpectCorner(facets[3].vertex[0], square[3]);
  ExpectCorner(facets[3].vertex[1], square[0]);
  ExpectCorner(facets[3].vertex[2], square[1]);
  EXPECT_EQ(facets[0].nz, -1.0);
  ExpectCorner(facets[4].vertex[0], {0, 0, 5});  // the 3D face after the polyline is read
  EXPECT_EQ(Uses(0), std::vector<int>{0});
  EXPECT_EQ(UseFacets(0, 0), (std::vector<int>{0, 1, 2, 3}));  // not the 3D face
  ExpectDiffuse(Materials().at(0), 0, 1, 0);
}

TEST_P(DxfReaderTest, PolylineColourRecoloursItsWholeLayer) {
  Groups entities = Face3d("L", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
  Append(entities, Polyface("L", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, 5));
  Append(entities, Polyface("Other", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, -1));
  ASSERT_EQ(Load(Document({{"L", 1}, {"Other", -3}}, entities)), 0) << message_;
  EXPECT_EQ(Info(0).facetCount, 2);
  EXPECT_EQ(Info(1).facetCount, 1);
  const auto materials = Materials();
  ASSERT_EQ(materials.size(), 2u);
  ExpectDiffuse(materials[0], 0, 0, 1);
  ExpectDiffuse(materials[1], 1, 1, 1);  // switched off (-3): white, not recoloured by -1
}

TEST_P(DxfReaderTest, ThreeCornerFacesAndFacesWithCornerFourOnThreeGiveOneTriangle) {
  Groups entities = Face3d("L", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
  Append(entities, Face3d("L", {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {9, 9, 9}, true));
  Append(entities, Face3d("L", {0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {0, 1, 2.5}));
  ASSERT_EQ(Load(Document({{"L", 7}}, entities)), 0) << message_;
  const auto facets = Facets(0);
  ASSERT_EQ(facets.size(), 4u);
  EXPECT_EQ(facets[1].vertex[0].z, 1.0);
  ExpectCorner(facets[3].vertex[2], {0, 1, 2.5});
}

TEST_P(DxfReaderTest, EntitiesOnUnlistedLayersAreDropped) {
  Groups entities = Polyface("Nowhere", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  Append(entities, Face3d("Nowhere", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}));
  Append(entities, Face3d("L", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}));
  ASSERT_EQ(Load(Document({{"L", 7}}, entities)), 0) << message_;
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Info(0).facetCount, 1);
  EXPECT_TRUE(UseFacets(0, 0).empty());
}

TEST_P(DxfReaderTest, FileWithoutTablesLoadsNoObjects) {
  Groups g = {{0, "SECTION"}, {2, "ENTITIES"}};
  Append(g, CubeFaces("0"));
  Append(g, {{0, "ENDSEC"}, {0, "EOF"}});
  ASSERT_EQ(Load(g), 0) << message_;
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Materials().size(), 0u);
}

std::string EncodingName(const ::testing::TestParamInfo<Encoding>& param) {
  static const char* const kNames[] = {"AsciiLf", "AsciiCrLf", "AsciiCr", "Binary"};
  return kNames[static_cast<int>(param.param)];
}

INSTANTIATE_TEST_SUITE_P(Encodings, DxfReaderTest,
                         ::testing::Values(Encoding::kAsciiLf, Encoding::kAsciiCrLf, Encoding::kAsciiCr,
                                           Encoding::kBinary),
                         EncodingName);

using DxfEndTest = DxfPluginTest;

TEST_F(DxfEndTest, AsciiEndsQuietlyWhereverTheFileStops) {
  const auto whole = Ascii(Document({{"L", 2}}, CubeFaces("L"), false), "\n");
  ASSERT_EQ(LoadBytes(whole), 0) << message_;
  EXPECT_EQ(Info(0).facetCount, 12);
  // Cut after the code line of the last face: its group has no value; what was read stays.
  const auto cut = whole.substr(0, whole.rfind("  0\n3DFACE\n") + 4);
  ASSERT_EQ(LoadBytes(cut), 0) << message_;
  EXPECT_EQ(Info(0).facetCount, 10);
}

TEST_F(DxfEndTest, BinaryWithoutEofGroupFailsWithAMessage) {
  ASSERT_EQ(LoadBytes(Binary(Document({{"L", 2}}, CubeFaces("L"), false))), 1);
  EXPECT_FALSE(message_.empty());
  EXPECT_NE(message_.find(L".dxf"), std::wstring::npos) << message_;  // names the file
  EXPECT_EQ(Count(), 1);  // what was read before the failure stays, counted
  EXPECT_EQ(Info(0).facetCount, 12);
  EXPECT_EQ(Facets(0).size(), 12u);
}

TEST_F(DxfEndTest, BinaryBooleansAreSkippedAndUnknownCodesStopTheLoad) {
  Groups entities = {{0, "LINE"}, {8, "L"}, {290, "1"}, {291, "0"}};
  Append(entities, CubeFaces("L"));
  ASSERT_EQ(LoadBytes(Binary(Document({{"L", 2}}, entities))), 0) << message_;
  EXPECT_EQ(Info(0).facetCount, 12);

  Groups unknown = {{0, "LINE"}, {8, "L"}, {1200, "junk"}};
  Append(unknown, CubeFaces("L"));
  ASSERT_EQ(LoadBytes(Binary(Document({{"L", 2}}, unknown))), 1);
  EXPECT_NE(message_.find(L"1200"), std::wstring::npos) << message_;
}

// A file without line ends would be read into one string: a line, or a binary text, beyond a
// sane length stops the load with a message instead, after reading no more than that line.
TEST_F(DxfEndTest, ALineBeyondTheLimitStopsTheLoad) {
  ASSERT_EQ(LoadSparse("  0\nSECTION\n  2\n", 100'000'000), 1) << "a 100 MB line";
  EXPECT_NE(message_.find(L"A line longer than 65536 bytes in the DXF file"), std::wstring::npos) << message_;
  EXPECT_NE(message_.find(L".dxf"), std::wstring::npos) << message_;

  const std::string longText = Binary({{0, "SECTION"}, {2, std::string(1'000'000, 'x')}});
  ASSERT_EQ(LoadBytes(longText), 1) << "a binary text of 1 MB";
  EXPECT_NE(message_.find(L"A line longer than 65536 bytes"), std::wstring::npos) << message_;

  // A long but sane line is read as before.
  Groups comment = {{999, std::string(60'000, 'c')}};
  Append(comment, Document({{"L", 2}}, CubeFaces("L")));
  ASSERT_EQ(LoadBytes(Ascii(comment, "\n")), 0) << message_;
  EXPECT_EQ(Info(0).facetCount, 12);
}

// The plug-in looks at the size before it reads: a 3 GB file (sparse) is refused at once.
TEST_F(DxfEndTest, AFileBeyondTheSizeLimitIsNotRead) {
  ASSERT_EQ(LoadSparse("  0\nSECTION\n", 3'000'000'000), 1);
  EXPECT_EQ(message_.rfind(L"The file is larger than 1 GiB: ", 0), 0u) << message_;
  EXPECT_EQ(Count(), 0);
}

}  // namespace
}  // namespace meshin_test
