// The body of the mesh reader fuzz targets: any bytes must load (or, where the reader allows it,
// fail with a message) without a crash, a hang or a leak, and the tables handed out afterwards must
// hold together (indexes in range, counts matching the lists, texts terminated).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/common/meshin_api.h"

namespace {

// The reader works on files, so each input goes through one file of this process's own.
std::wstring InputPath(const char* extension) {
  const std::string narrow =
      "/tmp/orx_meshin_" + std::string(extension) + "_fuzz_" + std::to_string(getpid()) + "." + extension;
  return std::wstring(narrow.begin(), narrow.end());
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads a list by count and fetches of block entries; checks that the fetches add up to the count.
template <typename T, typename Call>
std::vector<T> ReadList(Call call, int block) {
  const int count = call(nullptr, 0);
  std::vector<T> all;
  std::vector<T> buffer(static_cast<std::size_t>(block));
  for (;;) {
    const int got = call(buffer.data(), block);
    Check(got >= 0 && got <= block);
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    if (got < block) break;
  }
  Check(static_cast<int>(all.size()) == count);
  return all;
}

void CheckTables() {
  const auto ids = ReadList<int>([](int* b, int n) { return GetMeshIDs(b, n); }, 10);
  const int objects = static_cast<int>(ids.size());
  const int materials = GetMaterial(nullptr, 0);
  for (int id : ids) {
    wchar_t name[511];
    GetObjName(id, name, 511);
    const auto children = ReadList<int>([id](int* b, int n) { return GetObjChildren(id, b, n); }, 10);
    for (int child : children) Check(child >= 0 && child < objects && child != id);
    const auto facets =
        ReadList<MeshFacetRecord>([id](MeshFacetRecord* b, int n) { return GetObjFacets(id, b, n); }, 1000);
    MeshObjectInfo info{};
    GetObjInfo(id, &info);
    Check(info.facetCount == static_cast<int>(facets.size()));
    const auto uses = ReadList<int>([id](int* b, int n) { return GetObjMatUse(id, b, n); }, 10);
    for (int use : uses) {
      Check(use >= -1 && use < materials);
      const auto indexes =
          ReadList<int>([id, use](int* b, int n) { return GetObjMatUseFacets(id, use, b, n); }, 1000);
      for (int index : indexes) Check(index >= 0 && index < static_cast<int>(facets.size()));
    }
  }
  for (int m = 0; m < materials; ++m) {
    wchar_t name[260];
    GetTextureName(m, name, 260);
  }
}

// One fuzz input: the bytes as a file with the extension, loaded by the reader linked in. A load
// must succeed, or (when loadMayFail) fail with a message; the tables must hold together after.
int FuzzMeshinLoad(const std::uint8_t* data, std::size_t size, const char* extension, bool loadMayFail) {
  const std::wstring path = InputPath(extension);
  const std::string narrow(path.begin(), path.end());
  std::FILE* file = std::fopen(narrow.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  wchar_t message[10000];
  message[0] = L'\0';
  const int result = LoadImportFile(path.c_str(), message, 10000);
  Check(result == 0 || (loadMayFail && result == 1 && message[0] != L'\0'));
  std::remove(narrow.c_str());
  CheckTables();
  return 0;
}

}  // namespace

