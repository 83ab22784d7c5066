/*
 * Hands out small integers for document names and tracks which view shows each document, in three
 * containers keyed by the same index: names, open views and closed views. The public operations
 * take g_fileMapMutex themselves, while the helpers ending in Locked rely on the caller holding
 * it. That mutex has to be recursive, because RegisterView calls GetFileIndex while it already
 * holds the lock. An index moves from the open views to the closed ones when its view leaves or
 * takes another path, and back when a view registers under it again.
 */
#include "script/file_index_map.h"

#include <algorithm>
#include <cwctype>

#include "script/global_mutexes.h"
#include "script/main_frame.h"

namespace {

constexpr std::wstring_view kUntitledPrefix = L"Untitled_";

// The names of the reserved indexes, which no document takes.
void AddReservedNames(std::map<std::int32_t, std::wstring>& names) {
  names[kImmediateFileIndex] = L"Immediate";
  names[kExternalFileIndex] = L"External";
}

// The number of a name that reads as "Untitled_%d" (sign and digits after the prefix, anything
// after them ignored); nothing for any other name.
bool ReadUntitledNumber(const std::wstring& name, long long& number) {
  if (name.compare(0, kUntitledPrefix.size(), kUntitledPrefix) != 0) return false;
  std::size_t at = kUntitledPrefix.size();
  const bool negative = at < name.size() && name[at] == L'-';
  if (at < name.size() && (name[at] == L'-' || name[at] == L'+')) ++at;
  if (at >= name.size() || !std::iswdigit(name[at])) return false;
  long long value = 0;
  for (; at < name.size() && std::iswdigit(name[at]); ++at) {
    // The value is at most 2^40 before each step, so ten times that plus a digit still fits in a
    // long long.
    value = std::min(value * 10 + (name[at] - L'0'), 1LL << 40);  // no overflow on absurd names
  }
  number = negative ? -value : value;
  return true;
}

}  // namespace

CFileIndexMap::CFileIndexMap() : nextIndex_(kFirstDocumentFileIndex) { AddReservedNames(names_); }

std::int32_t CFileIndexMap::GetFileIndex(const std::wstring& documentName) {
  CMutexLock lock(g_fileMapMutex);
  if (documentName.empty()) return NewIndexLocked(NextUntitledNameLocked());
  // A handful of documents are open at a time, so a scan is cheaper than a second map to keep.
  for (const auto& [index, name] : names_) {
    // The match is exact, case included, and covers the reserved names: a document called
    // "Immediate" gets the reserved index.
    if (name == documentName) return index;
  }
  return NewIndexLocked(documentName);
}

std::int32_t CFileIndexMap::NewIndexLocked(const std::wstring& name) {
  const std::int32_t index = nextIndex_++;
  names_[index] = name;
  return index;
}

std::wstring CFileIndexMap::NextUntitledNameLocked() const {
  long long largest = 0;
  for (const auto& [index, name] : names_) {
    long long number = 0;
    if (ReadUntitledNumber(name, number)) largest = std::max(largest, number);
  }
  // Gaps are not filled: with Untitled_1 and Untitled_3 mapped the result is Untitled_4. Negative
  // numbers never count, as the search starts from 0.
  return std::wstring(kUntitledPrefix) + std::to_wstring(largest + 1);
}

std::wstring CFileIndexMap::GetFileName(std::int32_t fileIndex) const {
  CMutexLock lock(g_fileMapMutex);
  const auto it = names_.find(fileIndex);
  return it != names_.end() ? it->second : std::wstring();
}

void CFileIndexMap::Clear() {
  CMutexLock lock(g_fileMapMutex);
  names_.clear();
  views_.clear();
  closedViews_.clear();
  AddReservedNames(names_);
  nextIndex_ = kFirstDocumentFileIndex;
}

std::int32_t CFileIndexMap::RegisterView(const std::wstring& path, CScriptView* view, std::int32_t oldIndex) {
  CMutexLock lock(g_fileMapMutex);
  const std::int32_t index = GetFileIndex(path);
  if (index != oldIndex) {
    // Another view may have taken the old index meanwhile, and its entry must stay. A view going
    // from index 10 to 12 otherwise leaves 10 marked closed and is entered under 12.
    const auto old = views_.find(oldIndex);
    if (old != views_.end() && old->second == view) {
      views_.erase(old);
      closedViews_.insert(oldIndex);
    }
  }
  views_[index] = view;
  closedViews_.erase(index);
  return index;
}

void CFileIndexMap::UnregisterView(const CScriptView* view) {
  CMutexLock lock(g_fileMapMutex);
  const auto it = std::find_if(views_.begin(), views_.end(), [view](const auto& entry) { return entry.second == view; });
  if (it == views_.end()) return;
  closedViews_.insert(it->first);
  views_.erase(it);
}

CScriptView* CFileIndexMap::FindView(std::int32_t fileIndex) const {
  CMutexLock lock(g_fileMapMutex);
  const auto it = views_.find(fileIndex);
  return it != views_.end() ? it->second : nullptr;
}

bool CFileIndexMap::ViewClosed(std::int32_t fileIndex) const {
  CMutexLock lock(g_fileMapMutex);
  return closedViews_.contains(fileIndex);
}

void CFileIndexMap::PurgeFileIndexes() {
  CMutexLock lock(g_fileMapMutex);
  // nextIndex_ stays as it is, so an index kept from before the purge yields an empty name, not
  // another document's.
  std::erase_if(names_, [this](const auto& entry) {
    return entry.first >= kFirstDocumentFileIndex && !views_.contains(entry.first);
  });
  closedViews_.clear();
}
