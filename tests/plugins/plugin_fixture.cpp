/*
 * Runs a fresh loader for each test against files in a folder of that test's own. SetUp binds the
 * plug-in and makes the folder, Load writes the bytes and passes the path on, and the list readers
 * then query the tables that this load left in the plug-in. A load must therefore come before the
 * readers, and a second load in the same test changes what they see.
 */
#include "tests/plugins/plugin_fixture.h"

#include <unistd.h>

#include <fstream>

namespace meshin_test {

namespace {

// Reads a list the way the program does: a count call, then fetches until one comes back short.
template <typename T, typename Fetch>
std::vector<T> ReadList(int count, int blockSize, Fetch fetch) {
  std::vector<T> all;
  std::vector<T> block(static_cast<std::size_t>(blockSize));
  for (;;) {
    // The fetch passes no offset, so the plug-in itself keeps the place between calls. Only a
    // short block ends the loop: 20 items in blocks of 10 take three calls, giving 10, 10 and 0.
    // blockSize must be at least 1.
    const int got = fetch(block.data(), blockSize);
    all.insert(all.end(), block.begin(), block.begin() + got);
    if (got < blockSize) break;
  }
  // An ASSERT needs a void function, so a mismatch is recorded here and the list is still
  // returned.
  EXPECT_EQ(static_cast<int>(all.size()), count) << "the fetches disagree with the count call";
  return all;
}

}  // namespace

void Meshin3dsTest::SetUp() {
  plugin_ = std::make_unique<MeshinLoader>(MESHIN_3DS_PATH);
  ASSERT_TRUE(plugin_->Bound()) << plugin_->Error();
  // A folder per process and test: ctest runs the tests of one program side by side.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "orx_meshin_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name();
  // Parameterised tests have slashes in their names. Left in, they would nest folders, and
  // TearDown would remove just the innermost.
  for (auto& c : name) {
    if (c == '/') c = '_';
  }
  dir_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir_);
}

void Meshin3dsTest::TearDown() {
  plugin_.reset();
  std::error_code ec;
  // This also runs after a failed ASSERT in SetUp. dir_ is then still empty and nothing is
  // removed.
  std::filesystem::remove_all(dir_, ec);
}

std::filesystem::path Meshin3dsTest::WriteFile(const std::string& bytes, const std::string& name) {
  const auto path = dir_ / name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is closed as the function returns, so the caller can load the complete file at
  // once.
  return path;
}

LoadResult Meshin3dsTest::LoadPath(const std::filesystem::path& path) {
  wchar_t message[10000];
  // A plug-in that leaves the message alone shows up as "?", unlike one that writes an empty text.
  message[0] = L'?';
  message[1] = L'\0';
  LoadResult r;
  r.result = plugin_->loadImportFile(path.wstring().c_str(), message, 10000);
  r.message = message;
  return r;
}

LoadResult Meshin3dsTest::Load(const std::string& bytes) {
  return LoadPath(WriteFile(bytes));
}

std::vector<int> Meshin3dsTest::MeshIds(int blockSize) {
  const int count = plugin_->getMeshIDs(nullptr, 0);
  return ReadList<int>(count, blockSize, [&](int* b, int n) { return plugin_->getMeshIDs(b, n); });
}

std::vector<int> Meshin3dsTest::Children(int objectId, int blockSize) {
  const int count = plugin_->getObjChildren(objectId, nullptr, 0);
  return ReadList<int>(count, blockSize,
                       [&](int* b, int n) { return plugin_->getObjChildren(objectId, b, n); });
}

std::vector<MeshFacetRecord> Meshin3dsTest::Facets(int objectId, int blockSize) {
  const int count = plugin_->getObjFacets(objectId, nullptr, 0);
  return ReadList<MeshFacetRecord>(
      count, blockSize, [&](MeshFacetRecord* b, int n) { return plugin_->getObjFacets(objectId, b, n); });
}

std::vector<MeshMaterialRecord> Meshin3dsTest::Materials(int blockSize) {
  const int count = plugin_->getMaterial(nullptr, 0);
  return ReadList<MeshMaterialRecord>(count, blockSize,
                                      [&](MeshMaterialRecord* b, int n) { return plugin_->getMaterial(b, n); });
}

std::vector<int> Meshin3dsTest::MaterialUses(int objectId, int blockSize) {
  const int count = plugin_->getObjMatUse(objectId, nullptr, 0);
  return ReadList<int>(count, blockSize,
                       [&](int* b, int n) { return plugin_->getObjMatUse(objectId, b, n); });
}

std::vector<int> Meshin3dsTest::UseFacets(int objectId, int materialId, int blockSize) {
  const int count = plugin_->getObjMatUseFacets(objectId, materialId, nullptr, 0);
  return ReadList<int>(count, blockSize, [&](int* b, int n) {
    return plugin_->getObjMatUseFacets(objectId, materialId, b, n);
  });
}

std::wstring Meshin3dsTest::Name(int objectId) {
  wchar_t buffer[511] = L"";
  plugin_->getObjName(objectId, buffer, 511);
  return buffer;
}

std::wstring Meshin3dsTest::TextureName(int materialId) {
  wchar_t buffer[260] = L"";
  plugin_->getTextureName(materialId, buffer, 260);
  return buffer;
}

MeshObjectInfo Meshin3dsTest::Info(int objectId) {
  // Zeroed first, so a call that fills nothing in reads as no facets and no flags.
  MeshObjectInfo info{};
  plugin_->getObjInfo(objectId, &info);
  return info;
}

}  // namespace meshin_test
