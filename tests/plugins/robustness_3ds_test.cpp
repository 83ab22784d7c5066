// Broken 3DS files: chunk lengths that point backwards or wrap, files cut short anywhere, and
// damaged bytes. Each must load in finite time with what could be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/plugin_fixture.h"

namespace meshin_test {
namespace {

using Robustness3dsTest = Meshin3dsTest;

Chunk GoodObject(const std::string& name) {
  return ObjectBlock(name, {TriangleMesh({VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), FaceList({{0, 1, 2}})})});
}

// A file with a complete object "first" and then a sub-chunk of the editor with a broken length.
TEST_F(Robustness3dsTest, ChunkShorterThanItsHeaderEndsTheLoop) {
  for (std::uint32_t length : {0u, 1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(length);
    Chunk broken{0x4000, Data().Str("broken"), {}, length};
    const auto r = Load(MainChunk({Editor({GoodObject("first"), broken, GoodObject("after")})}));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(plugin().getMeshIDs(nullptr, 0), 1);
    EXPECT_EQ(Name(0), L"first");
  }
}

TEST_F(Robustness3dsTest, LengthsBeyondTheParentAreClamped) {
  // Lengths that would reach past the editor, and ones whose 32-bit end wraps to before the chunk.
  for (std::uint32_t length : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x80000000u, 4000u}) {
    SCOPED_TRACE(length);
    Chunk huge = GoodObject("huge");
    huge.forcedLength = length;
    const auto r = Load(MainChunk({Editor({GoodObject("first"), huge}), Keyframer({{"first", -1}})}));
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(plugin().getMeshIDs(nullptr, 0), 2);
    EXPECT_EQ(Facets(1).size(), 1u);  // the clamped chunk still reads its own data
  }
}

TEST_F(Robustness3dsTest, ChunkNeverReadsPastItsParent) {
  // The object block claims more than the editor holds; the stray mesh after the editor is no
  // part of it.
  Chunk huge = GoodObject("huge");
  huge.forcedLength = 4000;
  const auto stray = TriangleMesh({VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), FaceList({{0, 1, 2}, {0, 1, 2}})});
  ASSERT_EQ(Load(MainChunk({Editor({huge}), stray})).result, 0);
  ASSERT_EQ(plugin().getMeshIDs(nullptr, 0), 1);
  EXPECT_EQ(Facets(0).size(), 1u);
}

TEST_F(Robustness3dsTest, TruncatedListKeepsOnlyWhatWasRead) {
  // The faces come first; the vertex list promises six vertices and the file ends after three.
  std::string bytes = MainChunk({Editor({ObjectBlock(
                                     "cut", {TriangleMesh({FaceList({{0, 1, 2}, {0, 1, 5}}),
                                                           VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                                                       {7, 7, 7}, {8, 8, 8}, {9, 9, 9}})})})})})
                          .Bytes();
  bytes.resize(bytes.size() - 3 * 12 + 5);  // three vertices and part of the fourth remain
  ASSERT_EQ(Load(bytes).result, 0);
  const auto facets = Facets(0);
  ASSERT_EQ(facets.size(), 1u);  // the face on vertex 5 names a vertex that was never read
  EXPECT_EQ(facets[0].vertex[1].x, 1.0);
  EXPECT_EQ(facets[0].vertex[2].y, 1.0);
}

// A file that uses every chunk the reader understands.
std::string FullFile() {
  return MainChunk({Editor({MaterialBlock({MaterialName("red"), Colour(0xA020, {ColourBytes(0x0011, 200, 0, 0)}),
                                           Percent(0xA050, {PercentInt(10)}), TextureMap("red.png")}),
                            ObjectBlock("Box", {TriangleMesh({VertexList(CubeVertices()),
                                                              TextureCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                                                              FaceList(CubeFaces(), {FaceMaterials("red", {0, 1, 2})}),
                                                              Chunk{0x4160, std::string(48, '\1'), {}, {}}})}),
                            GoodObject("Lid")}),
                    Keyframer({{"Box", -1}, {"Lid", 0}})})
      .Bytes();
}

TEST_F(Robustness3dsTest, EveryPrefixOfAFileLoads) {
  const std::string full = FullFile();
  ASSERT_EQ(Load(full).result, 0);
  ASSERT_EQ(plugin().getMeshIDs(nullptr, 0), 2);
  for (std::size_t size = 0; size < full.size(); ++size) {
    SCOPED_TRACE(size);
    const auto r = Load(full.substr(0, size));
    ASSERT_EQ(r.result, 0);
    ASSERT_LE(plugin().getMeshIDs(nullptr, 0), 2);
    for (int id = 0; id < plugin().getMeshIDs(nullptr, 0); ++id) {
      EXPECT_LE(Facets(id).size(), 12u);
      EXPECT_EQ(Info(id).facetCount, static_cast<int>(Facets(id).size()));
    }
  }
}

TEST_F(Robustness3dsTest, DamagedBytesNeverHangOrFail) {
  const std::string full = FullFile();
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;  // a fixed sequence: every run damages the same bytes
    return seed >> 8;
  };
  for (int round = 0; round < 300; ++round) {
    std::string damaged = full;
    for (int k = 0; k < 1 + round % 4; ++k) {
      damaged[next() % damaged.size()] = static_cast<char>(next() & 0xFF);
    }
    SCOPED_TRACE(round);
    const auto r = Load(damaged);
    ASSERT_EQ(r.result, 0);
    const int objects = plugin().getMeshIDs(nullptr, 0);
    for (int id = 0; id < objects; ++id) {
      const auto facets = Facets(id);
      for (int use : MaterialUses(id)) {
        for (int index : UseFacets(id, use)) {
          EXPECT_GE(index, 0);
          EXPECT_LT(index, static_cast<int>(facets.size()));
        }
      }
    }
  }
}

// A chunk may claim up to 4 GiB: a file far beyond any real model is refused before it is read,
// however it starts (3 GB, sparse: no room on the disk).
TEST_F(Robustness3dsTest, AFileBeyondTheSizeLimitIsNotRead) {
  const std::filesystem::path path = WriteFile(MainChunk({Editor({GoodObject("first")})}).Bytes(), "big.3ds");
  std::filesystem::resize_file(path, 3'000'000'000);
  const LoadResult loaded = LoadPath(path);
  EXPECT_EQ(loaded.result, 1);
  EXPECT_EQ(loaded.message.rfind(L"The file is larger than 1 GiB: ", 0), 0u) << loaded.message;
  EXPECT_TRUE(MeshIds().empty());
}

}  // namespace
}  // namespace meshin_test
