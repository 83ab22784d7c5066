// The eleven exports' contract: load results and messages, the count-then-fetch protocol and its
// two cursors, id checks, name lookup and caller buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/plugins/plugin_fixture.h"

namespace meshin_test {
namespace {

using ContractTest = Meshin3dsTest;

// An object block holding one triangle mesh of n facets over three vertices.
Chunk ObjectOfFacets(const std::string& name, int n) {
  // All n faces are the same one, so tests can count an object's facets but not tell one from the
  // next.
  std::vector<Face> faces(static_cast<std::size_t>(n), Face{0, 1, 2});
  // The name's length becomes x of vertex 0: "ccc" gives 3, and names of equal length give equal
  // facets. A one-letter name puts vertex 0 onto vertex 1 at (1, 0, 0); the tests expect such
  // zero-area facets to be counted all the same.
  const float tag = static_cast<float>(name.size());  // tells objects' facets apart
  return ObjectBlock(name, {TriangleMesh({VertexList({{tag, 0, 0}, {1, 0, 0}, {0, 1, 0}}), FaceList(faces)})});
}

Chunk FileOfObjects(const std::vector<std::string>& names, int facets = 1) {
  std::vector<Chunk> objects;
  for (const auto& name : names) objects.push_back(ObjectOfFacets(name, facets));
  return MainChunk({Editor(objects)});
}

TEST_F(ContractTest, MissingFileFailsWithMessageNamingIt) {
  const auto path = Dir() / "absent.3ds";
  const auto r = LoadPath(path);
  EXPECT_EQ(r.result, 1);
  EXPECT_NE(r.message.find(path.wstring()), std::wstring::npos) << std::string(r.message.begin(), r.message.end());
  EXPECT_EQ(plugin().getMeshIDs(nullptr, 0), 0);
  EXPECT_EQ(plugin().getMaterial(nullptr, 0), 0);
}

TEST_F(ContractTest, DirectoryIsNotAFile) {
  const auto dir = Dir();
  const auto r = LoadPath(dir);
  EXPECT_EQ(r.result, 1);
  EXPECT_NE(r.message.find(dir.wstring()), std::wstring::npos);
}

TEST_F(ContractTest, FailedLoadEmptiesThePreviousTables) {
  ASSERT_EQ(Load(FileOfObjects({"a", "b"})).result, 0);
  ASSERT_EQ(LoadPath(Dir() / "absent.3ds").result, 1);
  EXPECT_EQ(plugin().getMeshIDs(nullptr, 0), 0);
}

TEST_F(ContractTest, FileWithoutMainChunkIsNotAFailure) {
  // The last entry needs its explicit length because it contains zero bytes: id 0x4D4D, then the
  // little-endian length 3, less than the 6 bytes that id and length take themselves.
  const std::vector<std::string> notes = {
      "",                                             // empty file
      "text that is no 3ds file",                    // foreign data
      Editor({ObjectOfFacets("a", 1)}).Bytes(),      // editor data without the main chunk
      std::string("\x4d\x4d\x03\x00\x00\x00", 6),    // main chunk shorter than its own header
  };
  for (const auto& bytes : notes) {
    // Fills the tables first in each pass; otherwise the zero count below could not show that
    // loading these bytes emptied them.
    ASSERT_EQ(Load(FileOfObjects({"old"})).result, 0);
    const auto r = Load(bytes);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, L"Not a 3ds file\r\n");
    EXPECT_EQ(plugin().getMeshIDs(nullptr, 0), 0);
  }
}

TEST_F(ContractTest, FileWithMainChunkGivesEmptyNote) {
  const auto r = Load(FileOfObjects({"a"}));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.message, L"");
}

TEST_F(ContractTest, FacetsComeInBlocksUntilAShortOne) {
  ASSERT_EQ(Load(FileOfObjects({"big"}, 2500)).result, 0);
  std::vector<MeshFacetRecord> block(1000);
  EXPECT_EQ(plugin().getObjFacets(0, nullptr, 0), 2500);
  EXPECT_EQ(plugin().getObjFacets(0, block.data(), 1000), 1000);
  EXPECT_EQ(plugin().getObjFacets(0, block.data(), 1000), 1000);
  EXPECT_EQ(plugin().getObjFacets(0, block.data(), 1000), 500);
  // 2500 facets came as 1000, 1000 and 500. The cursor then stays at the end, so a further fetch
  // gives 0 instead of starting over.
  EXPECT_EQ(plugin().getObjFacets(0, block.data(), 1000), 0);
  // A new count call starts the list again.
  EXPECT_EQ(plugin().getObjFacets(0, nullptr, 0), 2500);
  EXPECT_EQ(plugin().getObjFacets(0, block.data(), 1000), 1000);
}

TEST_F(ContractTest, CursorBelongsToThePluginNotToTheList) {
  ASSERT_EQ(Load(FileOfObjects({"a", "bb", "ccc"}, 3)).result, 0);
  // Counting object 1 sets the cursor to 0. The fetch below asks object 2 without a count call of
  // its own and still gets all 3 facets.
  EXPECT_EQ(plugin().getObjFacets(1, nullptr, 0), 3);
  std::vector<MeshFacetRecord> block(10);
  ASSERT_EQ(plugin().getObjFacets(2, block.data(), 10), 3);
  EXPECT_EQ(block[0].vertex[0].x, 3.0);  // object 2's facets, from its first one

  // The ids share the cursor: a facet count call in between starts the ids again.
  int ids[2];
  EXPECT_EQ(plugin().getMeshIDs(nullptr, 0), 3);
  // Takes ids 0 and 1 and leaves the cursor at 2. If it stayed there, the next id fetch would
  // return 1, for id 2 alone, instead of 2 ids from 0 on.
  EXPECT_EQ(plugin().getMeshIDs(ids, 2), 2);
  EXPECT_EQ(plugin().getObjFacets(0, nullptr, 0), 3);
  EXPECT_EQ(plugin().getMeshIDs(ids, 2), 2);
  EXPECT_EQ(ids[0], 0);
}

TEST_F(ContractTest, ChildrenHaveACursorOfTheirOwn) {
  // 25 objects in one chain below "n0", so every object but the last has a child.
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::int16_t>> nodes;
  for (int i = 0; i < 25; ++i) {
    names.push_back("n" + std::to_string(i));
    // The second value is the parent's index: -1 for n0, which has none, then 0 for n1 up to 23
    // for n24.
    nodes.emplace_back(names.back(), static_cast<std::int16_t>(i - 1));
  }
  std::vector<Chunk> objects;
  for (const auto& name : names) objects.push_back(ObjectOfFacets(name, 1));
  ASSERT_EQ(Load(MainChunk({Editor(objects), Keyframer(nodes)})).result, 0);

  std::vector<int> seenIds;
  std::vector<int> block(10);
  const int count = plugin().getMeshIDs(nullptr, 0);
  ASSERT_EQ(count, 25);
  // 25 ids in blocks of 10 arrive as 10, 10 and 5, and the short block ends the loop. A multiple
  // of 10 would take one more fetch, returning 0.
  for (;;) {
    const int got = plugin().getMeshIDs(block.data(), 10);
    for (int i = 0; i < got; ++i) {
      const int id = block[static_cast<std::size_t>(i)];
      seenIds.push_back(id);
      const auto children = Children(id);  // read inside the loop over ids
      EXPECT_EQ(children, id < 24 ? std::vector<int>{id + 1} : std::vector<int>{});
    }
    if (got < 10) break;
  }
  std::vector<int> expected(25);
  for (int i = 0; i < 25; ++i) expected[static_cast<std::size_t>(i)] = i;
  // Had reading children moved the id cursor, ids would be repeated or missing here.
  EXPECT_EQ(seenIds, expected);
}

TEST_F(ContractTest, IdsOutsideTheTablesReturnZeroAndWriteNothing) {
  // One object and one material, so 0 is the only valid id in both tables and 1 is the first past
  // the end.
  ASSERT_EQ(Load(MainChunk({Editor({MaterialBlock({MaterialName("m")}),
                                    ObjectBlock("a", {TriangleMesh({VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                                    FaceList({{0, 1, 2}}, {FaceMaterials("m", {0})})})})})}))
                .result,
            0);
  for (int id : {-1, -100, 1, 7}) {
    SCOPED_TRACE(id);
    // 42 and L'x' are marks: finding them unchanged afterwards shows that the calls wrote nothing
    // there.
    int ints[4] = {42, 42, 42, 42};
    wchar_t text[4] = {L'x', L'x', L'x', L'x'};
    MeshFacetRecord facet{};
    facet.nx = 42;
    MeshObjectInfo info{};
    info.facetCount = 42;
    EXPECT_EQ(plugin().getObjChildren(id, nullptr, 0), 0);
    EXPECT_EQ(plugin().getObjChildren(id, ints, 4), 0);
    EXPECT_EQ(plugin().getObjName(id, text, 4), 0);
    EXPECT_EQ(plugin().getObjInfo(id, &info), 0);
    EXPECT_EQ(plugin().getObjFacets(id, nullptr, 0), 0);
    EXPECT_EQ(plugin().getObjFacets(id, &facet, 1), 0);
    EXPECT_EQ(plugin().getObjMatUse(id, nullptr, 0), 0);
    EXPECT_EQ(plugin().getObjMatUse(id, ints, 4), 0);
    EXPECT_EQ(plugin().getObjMatUseFacets(id, 0, nullptr, 0), 0);
    EXPECT_EQ(plugin().getObjMatUseFacets(id, 0, ints, 4), 0);
    EXPECT_EQ(plugin().getTextureName(id, text, 4), 0);
    EXPECT_EQ(ints[0], 42);
    EXPECT_EQ(text[0], L'x');
    EXPECT_EQ(facet.nx, 42);
    EXPECT_EQ(info.facetCount, 42);
  }
  // A material the object does not use: nothing, even for the count call.
  EXPECT_EQ(plugin().getObjMatUseFacets(0, 5, nullptr, 0), 0);
  EXPECT_EQ(plugin().getObjMatUseFacets(0, -1, nullptr, 0), 0);
  // The valid pair gives 1, so the zeros above come from the material id and not from an empty use
  // list.
  EXPECT_EQ(plugin().getObjMatUseFacets(0, 0, nullptr, 0), 1);
}

TEST_F(ContractTest, NameLookupIsExactAndFindsTheLowestId) {
  ASSERT_EQ(Load(FileOfObjects({"Wheel", "Axle", "Wheel"})).result, 0);
  EXPECT_EQ(plugin().getObjMeshIDByName(L"Wheel"), 0);
  EXPECT_EQ(plugin().getObjMeshIDByName(L"Axle"), 1);
  EXPECT_EQ(plugin().getObjMeshIDByName(L"wheel"), -1);
  EXPECT_EQ(plugin().getObjMeshIDByName(L"Whee"), -1);
  EXPECT_EQ(plugin().getObjMeshIDByName(L"Wheels"), -1);
  // A null name counts as not found. The answer is -1 because 0 is a valid id.
  EXPECT_EQ(plugin().getObjMeshIDByName(nullptr), -1);
}

TEST_F(ContractTest, SecondLoadStartsIdsAndCursorsAgain) {
  ASSERT_EQ(Load(FileOfObjects({"a", "b", "c"}, 5)).result, 0);
  int ids[2];
  ASSERT_EQ(plugin().getMeshIDs(nullptr, 0), 3);
  // Leaves the cursor at 2, which is also the length of the next file's id list: if the load kept
  // it, the fetch after that load would return 0.
  ASSERT_EQ(plugin().getMeshIDs(ids, 2), 2);

  ASSERT_EQ(Load(FileOfObjects({"x", "y"}, 4)).result, 0);
  // No count call: the load itself put the cursor back to 0.
  EXPECT_EQ(plugin().getMeshIDs(ids, 2), 2);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(Name(0), L"x");
  EXPECT_EQ(plugin().getObjMeshIDByName(L"a"), -1);
  EXPECT_EQ(Facets(1).size(), 4u);
}

TEST_F(ContractTest, TextThatDoesNotFitIsCutAndTerminated) {
  ASSERT_EQ(Load(FileOfObjects({"LongObjectName"})).result, 0);
  wchar_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  // Room for 5 means 4 characters and the terminator at index 4. The mark still standing in
  // buffer[5] shows that nothing went past the room given.
  plugin().getObjName(0, buffer, 5);
  EXPECT_EQ(std::wstring(buffer), L"Long");
  EXPECT_EQ(buffer[5], L'#');
  plugin().getObjName(0, buffer, 0);  // no room at all: untouched
  EXPECT_EQ(buffer[0], L'L');

  wchar_t message[4];
  const auto path = WriteFile("no 3ds");
  // Room for 4 leaves "Not" and the terminator of the note "Not a 3ds file". Neither a cut message
  // nor a missing buffer changes the load's result.
  EXPECT_EQ(plugin().loadImportFile(path.wstring().c_str(), message, 4), 0);
  EXPECT_EQ(std::wstring(message), L"Not");
  EXPECT_EQ(plugin().loadImportFile(path.wstring().c_str(), nullptr, 0), 0);
}

TEST_F(ContractTest, FileNamesAndNamesCarryEveryCharacter) {
  // Names in the file are bytes, widened one to one; paths are Unicode text.
  WriteFile(FileOfObjects({"Kl\xe9" "ber"}).Bytes(), "m\xc3\xbcsli.3ds");  // UTF-8 on disk
  const std::string dir = Dir().string();
  const std::wstring path = std::wstring(dir.begin(), dir.end()) + L"/m\xfcsli.3ds";
  wchar_t message[100];
  ASSERT_EQ(plugin().loadImportFile(path.c_str(), message, 100), 0) << std::string(dir);
  // The literal is split after \xe9 because b and e are hex digits and would otherwise be taken
  // into the escape.
  EXPECT_EQ(Name(0), L"Kl\xe9" L"ber");
  EXPECT_EQ(plugin().getObjMeshIDByName(L"Kl\xe9" L"ber"), 0);
}

TEST_F(ContractTest, ObjectInfoLeavesTheReservedBytesToTheCaller) {
  ASSERT_EQ(Load(FileOfObjects({"a"}, 7)).result, 0);
  // Not cleared beforehand, so the fields checked below have to be written by the call, while the
  // two marks must survive it.
  MeshObjectInfo info;
  info.reserved[0] = 0xAB;
  info.reserved[1] = 0xCD;
  plugin().getObjInfo(0, &info);
  EXPECT_EQ(info.facetCount, 7);
  EXPECT_EQ(info.hasTextureCoords, 0);
  // The file has no keyframer data, so nothing gives the object a parent and it counts as a root.
  EXPECT_EQ(info.isRoot, 1);
  EXPECT_EQ(info.reserved[0], 0xAB);
  EXPECT_EQ(info.reserved[1], 0xCD);
}

}  // namespace
}  // namespace meshin_test
