// The map between source documents and the small integers that syntax-tree nodes and errors carry,
// and which open editor view shows each document.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// The editor view of an open document. The map only stores and hands back the pointer; the
// application that owns the views is the only one that looks behind it.
class CScriptView;

// Guarded by g_fileMapMutex, so any thread may build an error message while another maps a file.
// The view operations are the user-interface thread's: no other thread may reach a view.
class CFileIndexMap {
public:
  CFileIndexMap();

  // The index already mapped to the name, else a new one (the first is 10; indexes are never
  // given twice). An empty name becomes "Untitled_<n>", n one above the largest such number mapped.
  std::int32_t GetFileIndex(const std::wstring& documentName);
  // The name of an index; the empty text when it is not mapped. 1 is "Immediate", 2 "External".
  std::wstring GetFileName(std::int32_t fileIndex) const;
  // Forgets the documents (the reserved names stay); the next index is 10 again.
  void Clear();

  // Binds a view to the index of a path (an empty path gets a new untitled name) and returns the
  // index; the view's entry under its old index, when that differs, goes.
  std::int32_t RegisterView(const std::wstring& path, CScriptView* view, std::int32_t oldIndex);
  // The view leaves the map (its document's name stays until the next purge).
  void UnregisterView(const CScriptView* view);
  // The view of an index; null when none is open.
  CScriptView* FindView(std::int32_t fileIndex) const;
  // Whether the document of the index was shown by a view that has closed since (until the purge).
  bool ViewClosed(std::int32_t fileIndex) const;
  // Forgets every document name above 9 that no view shows, so that a closed untitled name is
  // free again and an included file gets a new index at the next run. Indexes are not reused.
  void PurgeFileIndexes();

private:
  std::int32_t NewIndexLocked(const std::wstring& name);
  std::wstring NextUntitledNameLocked() const;

  std::map<std::int32_t, std::wstring> names_;
  std::map<std::int32_t, CScriptView*> views_;
  std::set<std::int32_t> closedViews_;
  std::int32_t nextIndex_;
};
