// The host of the headless script runner: the output pane is standard output, written with one
// write per drain as the main thread flushes it; the immediate pane, the editors, the inspect pane
// and the graph panes do not exist; message boxes go to standard error. The main thread plays the
// part of the user-interface thread: its Qt event loop runs the posted work and serves the
// automation server.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "interp/execution_host.h"
#include "app/output_router.h"
#include "script/file_index_map.h"

class CHeadlessHost : public IExecutionHost {
public:
  explicit CHeadlessHost(std::FILE* out);

  // --- The main frame ---
  std::int32_t GetFileIndex(const std::wstring& documentName) override { return fileMap_.GetFileIndex(documentName); }
  std::wstring GetFileName(std::int32_t fileIndex) override { return fileMap_.GetFileName(fileIndex); }
  // Queues the text; the main thread prints the output pane's finished lines when it flushes.
  void WriteOutput(int pane, const std::wstring& text, bool clearFirst) override;
  // Queued and held back as the router holds printed text (at most kPrintDelayMs).
  void PrintOutput(const std::wstring& text) override { output_.Print(text); }
  void FlushOutput() override { output_.FlushSoon(); }
  void ShowMessageBox(const std::wstring& caption, const std::wstring& text) override;

  // --- Execution control's host: nothing to show without windows ---
  bool HasBreakpoint(std::int32_t, std::int32_t) override { return false; }
  const CBreakpointSet* GetBreakpointSet() const override { return &noBreakpoints_; }
  std::map<std::int32_t, std::wstring> SnapshotEditorTexts() override { return {}; }
  void ShowSourcePosition(const SourcePosition&, int) override {}
  void ClearCurrentLineMarks() override {}
  void RefreshInspectView(const std::function<void(IInspectTree&)>&) override {}
  void RemoveAllGraphPanes() override {}
  void RepaintGraphPanes() override {}
  // The documents are named on the command line, never in an editor: their indexes stay.
  void PurgeFileIndexes() override {}
  // Queues the work and wakes the main thread's event loop for it.
  void PostToUiThread(std::function<void()> work) override;
  // Serves the main thread's events (the automation server's calls among them) while it waits for
  // the script thread; false once the program is going down.
  bool PumpEvents() override;
  void ServeEvents() override;
  // The end of a run posts the run-end action to the main thread, which need not poll for it.
  void OnRunStateChanged(int state) override;
  // The program's own instances of script classes.
  IClassInstance* CreateClassInstance(std::shared_ptr<CClassDef> definition) override;

  // --- The main thread ---
  // What the main thread does once a run has announced its end (before its thread has quite
  // ended); main thread only, set before the run starts and cleared after it.
  void SetRunEndAction(std::function<void()> action) { runEndAction_ = std::move(action); }
  // Runs the work posted so far, in order.
  void RunPostedWork();
  // Prints the output pane's pending text and ends a last unfinished line.
  void FlushAll();

private:
  // Prints the output pane's drained text, an unfinished line included; the immediate pane is
  // not shown.
  void ShowPane(int pane, const std::vector<COutputQueue::Entry>& entries);
  // Adds text with its line breaks as "\n" to the bytes that the next Emit writes.
  void Write(std::wstring_view text);
  void WriteBytes(std::string_view bytes);
  // Ends an unfinished line.
  void EndLine();
  // Writes the bytes gathered so far with one write, as far as the output takes them at once.
  void Emit();

  CFileIndexMap fileMap_;
  std::FILE* out_;
  COutputRouter output_;
  // Main thread: whether the written text ends with a line break (or nothing is written), and
  // whether a carriage return after it is held back.
  bool atLineStart_ = true;
  bool heldReturn_ = false;
  // Main thread: the bytes not yet written.
  std::string bytes_;
  std::function<void()> runEndAction_;
  const CBreakpointSet noBreakpoints_;  // a run without editors has none

  std::mutex workMutex_;
  std::deque<std::function<void()>> work_;
};
