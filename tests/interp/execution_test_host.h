// A host for execution control in tests: a real file-index map and breakpoint set, editor texts
// the test sets, and a record of the panes, the editor indicators and the inspect pane. Script
// threads write to it while the test thread waits for what it expects.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "interp/breakpoint_set.h"
#include "interp/execution_host.h"
#include "interp/output_queue.h"
#include "script/file_index_map.h"

class CTestExecutionHost : public IExecutionHost {
public:
  // One editor indicator shown or removed.
  struct Marker {
    SourcePosition position;
    int kind;
  };

  std::int32_t GetFileIndex(const std::wstring& documentName) override { return files.GetFileIndex(documentName); }
  std::wstring GetFileName(std::int32_t fileIndex) override { return files.GetFileName(fileIndex); }
  // Queued and shown at once; clear-first empties the pane's record.
  void WriteOutput(int pane, const std::wstring& text, bool clearFirst) override;
  void ShowMessageBox(const std::wstring&, const std::wstring&) override {}

  bool HasBreakpoint(std::int32_t fileIndex, std::int32_t line) override { return breakpoints.Has(fileIndex, line); }
  const CBreakpointSet* GetBreakpointSet() const override { return &breakpoints; }
  std::map<std::int32_t, std::wstring> SnapshotEditorTexts() override;
  void ShowSourcePosition(const SourcePosition& position, int kind) override;
  void ClearCurrentLineMarks() override;
  void RefreshInspectView(const std::function<void(IInspectTree&)>& fill) override;
  void RemoveAllGraphPanes() override {}
  // Keeps the data of every graph pane asked for; promises one when showsGraphPanes is set.
  bool AddGraphPane(const std::wstring& title, std::shared_ptr<CGraphData> data) override;
  void RepaintGraphPanes() override;
  void PurgeFileIndexes() override {}
  // Runs the work at once: the tests have no user-interface loop.
  void PostToUiThread(std::function<void()> work) override { work(); }
  // Nothing is ever queued (posted work runs at once): a short sleep keeps the waiting loop calm.
  bool PumpEvents() override;
  // No event loop to serve.
  void ServeEvents() override {}
  void OnRunStateChanged(int) override { Changed(); }
  IClassInstance* CreateClassInstance(std::shared_ptr<CClassDef> definition) override;

  // What the panes show now.
  std::wstring PaneText(int pane) const;
  // The output pane's lines (CR LF separated; a last unfinished line included).
  std::vector<std::wstring> OutputLines() const;
  std::vector<Marker> Markers() const;
  // The labels of the inspect pane as the last refresh left it, and how many refreshes there were.
  std::vector<std::wstring> InspectLabels() const;
  int InspectRefreshes() const;
  // Waits until the test holds for the recorded state (checked after every record); false when the
  // time ran out first.
  bool WaitUntil(const std::function<bool()>& test, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The positions shown with the current-line indicator since the last clearing, in order: one
  // for each break.
  std::vector<SourcePosition> Breaks() const;
  // The data of the graph panes asked for, in order, and how often the panes were repainted.
  std::vector<std::shared_ptr<CGraphData>> GraphPanes() const;
  int GraphRepaints() const;

  CFileIndexMap files;
  CBreakpointSet breakpoints;
  // Set by the test before a run: the texts that open editors hold.
  std::map<std::int32_t, std::wstring> editorTexts;
  std::atomic<bool> showsGraphPanes{false};

private:
  // Wakes the waiters; called after every record.
  void Changed();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  COutputQueue queue_;
  std::wstring panes_[2];
  std::vector<Marker> markers_;
  std::vector<std::wstring> inspectLabels_;
  int inspectRefreshes_ = 0;
  std::vector<std::shared_ptr<CGraphData>> graphPanes_;
  int graphRepaints_ = 0;
  std::uint64_t version_ = 0;  // counts the records
};
