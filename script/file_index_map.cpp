#include "script/file_index_map.h"

#include "script/global_mutexes.h"
#include "script/main_frame.h"

namespace {

// The names of the reserved indexes, which no document takes.
void AddReservedNames(std::map<std::int32_t, std::wstring>& names) {
  names[kImmediateFileIndex] = L"Immediate";
  names[kExternalFileIndex] = L"External";
}

}  // namespace

CFileIndexMap::CFileIndexMap() : nextIndex_(kFirstDocumentFileIndex) { AddReservedNames(names_); }

std::int32_t CFileIndexMap::GetFileIndex(const std::wstring& documentName) {
  CMutexLock lock(g_fileMapMutex);
  // A handful of documents are open at a time, so a scan is cheaper than a second map to keep.
  for (const auto& [index, name] : names_) {
    if (name == documentName) return index;
  }
  const std::int32_t index = nextIndex_++;
  names_[index] = documentName;
  return index;
}

std::wstring CFileIndexMap::GetFileName(std::int32_t fileIndex) const {
  CMutexLock lock(g_fileMapMutex);
  const auto it = names_.find(fileIndex);
  return it != names_.end() ? it->second : std::wstring();
}

void CFileIndexMap::Clear() {
  CMutexLock lock(g_fileMapMutex);
  names_.clear();
  AddReservedNames(names_);
  nextIndex_ = kFirstDocumentFileIndex;
}
