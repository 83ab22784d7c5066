// The recent-file list of the File menu: full paths, newest first, at most ten once the frame is
// created. Read from the settings when the frame is created, written when it closes.
//
// Two paths that differ only in letter case are two files here, so they are two entries.
#pragma once

#include <string>
#include <vector>

class CRecentFileList {
public:
  static constexpr int kMaxEntries = 10;

  // Puts the path at the top; an equal entry goes first, and beyond the maximum the oldest.
  void Add(const std::wstring& path);
  void MoveToTop(int position);
  void Remove(int position);
  const std::vector<std::wstring>& Entries() const { return entries_; }
  int Find(const std::wstring& path) const;

  // Replaces the list by the stored one ("mru/Recent Document List": "DocumentCount", then
  // "Document1" for the newest on). The stored count, kept between 2 and 16, limits what is read.
  void Read();
  // Stores the list: the maximum as the count, the entries newest first, and removes the values
  // of stored entries beyond them.
  void Write() const;

private:
  std::vector<std::wstring> entries_;  // newest first
};
