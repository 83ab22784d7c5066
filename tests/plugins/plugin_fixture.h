// A test fixture that loads the 3DS plug-in afresh for each test and feeds it files built in code.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/plugins/chunk_writer.h"
#include "tests/plugins/meshin_loader.h"

namespace meshin_test {

// What LoadImportFile returned.
struct LoadResult {
  int result = -1;
  std::wstring message;
};

class Meshin3dsTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes to a file of this test's own and returns its path.
  std::filesystem::path WriteFile(const std::string& bytes, const std::string& name = "mesh.3ds");
  // This test's own folder.
  const std::filesystem::path& Dir() const { return dir_; }
  // Loads a file through the plug-in.
  LoadResult LoadPath(const std::filesystem::path& path);
  // Writes bytes to a file and loads it.
  LoadResult Load(const std::string& bytes);
  LoadResult Load(const Chunk& main) { return Load(main.Bytes()); }

  // Whole lists, read by a count call and fetch calls of blockSize as the program reads them.
  std::vector<int> MeshIds(int blockSize = 10);
  std::vector<int> Children(int objectId, int blockSize = 10);
  std::vector<MeshFacetRecord> Facets(int objectId, int blockSize = 1000);
  std::vector<MeshMaterialRecord> Materials(int blockSize = 10);
  std::vector<int> MaterialUses(int objectId, int blockSize = 10);
  std::vector<int> UseFacets(int objectId, int materialId, int blockSize = 1000);
  std::wstring Name(int objectId);
  std::wstring TextureName(int materialId);
  MeshObjectInfo Info(int objectId);

  MeshinLoader& plugin() { return *plugin_; }

private:
  std::unique_ptr<MeshinLoader> plugin_;
  std::filesystem::path dir_;
};

}  // namespace meshin_test
