// The map between source documents and the small integers that syntax-tree nodes and errors carry.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Guarded by g_fileMapMutex, so any thread may build an error message while another maps a file.
class CFileIndexMap {
public:
  CFileIndexMap();

  // The index already mapped to the name, else a new one (the first is 10).
  std::int32_t GetFileIndex(const std::wstring& documentName);
  // The name of an index; the empty text when it is not mapped. 1 is "Immediate", 2 "External".
  std::wstring GetFileName(std::int32_t fileIndex) const;
  // Forgets the documents (the reserved names stay); the next index is 10 again.
  void Clear();

private:
  std::map<std::int32_t, std::wstring> names_;
  std::int32_t nextIndex_;
};
