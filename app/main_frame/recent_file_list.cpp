/*
 * Keeps the paths in memory with the newest at position 0, and turns that order into numbered
 * settings values and back. Only Read and Write touch the settings, so a change made between them
 * lasts only if Write follows.
 */
#include "app/main_frame/recent_file_list.h"

#include <algorithm>

#include "platform/settings/settings.h"

namespace {

constexpr int kMinStoredCount = 2;
constexpr int kMaxStoredCount = 16;

std::string DocumentValue(int i) { return "Document" + std::to_string(i); }

}  // namespace

void CRecentFileList::Add(const std::wstring& path) {
  std::erase(entries_, path);
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > static_cast<std::size_t>(kMaxEntries)) entries_.resize(kMaxEntries);
}

void CRecentFileList::MoveToTop(int position) {
  if (position <= 0 || position >= static_cast<int>(entries_.size())) return;
  // With A, B, C, D and position 2, the range A, B, C turns into C, A, B and D stays where it is.
  std::rotate(entries_.begin(), entries_.begin() + position, entries_.begin() + position + 1);
}

void CRecentFileList::Remove(int position) {
  if (position < 0 || position >= static_cast<int>(entries_.size())) return;
  entries_.erase(entries_.begin() + position);
}

int CRecentFileList::Find(const std::wstring& path) const {
  const auto it = std::find(entries_.begin(), entries_.end(), path);
  return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

void CRecentFileList::Read() {
  const std::string_view key = platform::kRecentDocumentsKey;
  const int stored = platform::ReadSettingDword(key, platform::kDocumentCountValue, kMaxEntries);
  // Up to sixteen entries can come in here, more than kMaxEntries; the next Add cuts them to ten.
  const int count = std::clamp(stored, kMinStoredCount, kMaxStoredCount);
  entries_.clear();
  for (int i = 1; i <= count; ++i) {
    const std::wstring path = platform::ReadSettingString(key, DocumentValue(i));
    // Gaps close up: with Document2 empty, Document3 lands at position 1.
    if (!path.empty()) entries_.push_back(path);
  }
}

void CRecentFileList::Write() const {
  const std::string_view key = platform::kRecentDocumentsKey;
  platform::WriteSettingDword(key, platform::kDocumentCountValue, kMaxEntries);
  const int count = static_cast<int>(entries_.size());
  for (int i = 1; i <= count; ++i) platform::WriteSettingString(key, DocumentValue(i), entries_[i - 1]);
  // The count stored is ten however short the list is, so values left from a longer list would
  // come back at the next Read.
  for (int i = count + 1; i <= kMaxStoredCount; ++i) platform::RemoveSetting(key, DocumentValue(i));
}
