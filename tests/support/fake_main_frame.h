// A main frame for tests: a real file-index map, and a record of what went to the panes and to
// message boxes.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "script/file_index_map.h"
#include "script/main_frame.h"

class FakeMainFrame : public IMainFrame {
public:
  // One call of WriteOutput.
  struct OutputCall {
    int pane;
    std::wstring text;
    bool clearFirst;
  };
  // One call of ShowMessageBox.
  struct MessageBoxCall {
    std::wstring caption;
    std::wstring text;
  };

  std::int32_t GetFileIndex(const std::wstring& documentName) override;
  std::wstring GetFileName(std::int32_t fileIndex) override;
  void WriteOutput(int pane, const std::wstring& text, bool clearFirst) override;
  void ShowMessageBox(const std::wstring& caption, const std::wstring& text) override;

  // The recorded calls, copied, as script threads may still be writing.
  std::vector<OutputCall> Outputs() const;
  std::vector<MessageBoxCall> MessageBoxes() const;
  // Everything written to a pane, in order.
  std::wstring PaneText(int pane) const;

  CFileIndexMap files;

private:
  mutable std::mutex mutex_;
  std::vector<OutputCall> outputs_;
  std::vector<MessageBoxCall> messageBoxes_;
};

// Makes a frame the global main frame for a scope and puts the previous one back afterwards.
class ScopedMainFrame {
public:
  explicit ScopedMainFrame(IMainFrame* frame) : previous_(g_mainFrame) { g_mainFrame = frame; }
  explicit ScopedMainFrame(IMainFrame& frame) : ScopedMainFrame(&frame) {}
  ~ScopedMainFrame() { g_mainFrame = previous_; }
  ScopedMainFrame(const ScopedMainFrame&) = delete;
  ScopedMainFrame& operator=(const ScopedMainFrame&) = delete;

private:
  IMainFrame* previous_;
};
