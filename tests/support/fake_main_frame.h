// A main frame for tests: a real file-index map, and a record of what went to the panes, to
// message boxes and to graph panes.
#pragma once

#include <atomic>
#include <memory>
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
  // Records the title and data; answers showsGraphPanes.
  bool AddGraphPane(const std::wstring& title, std::shared_ptr<CGraphData> data) override;
  void RemoveGraphPane(const std::shared_ptr<CGraphData>& data) override;
  void RepaintGraphPanes() override;

  // The recorded calls, copied, as script threads may still be writing.
  std::vector<OutputCall> Outputs() const;
  std::vector<MessageBoxCall> MessageBoxes() const;
  // Everything written to a pane, in order.
  std::wstring PaneText(int pane) const;

  // Graph panes asked for, in order, and the data of those removed.
  struct GraphPaneCall {
    std::wstring title;
    std::shared_ptr<CGraphData> data;
  };
  std::vector<GraphPaneCall> GraphPanes() const;
  std::vector<std::shared_ptr<CGraphData>> RemovedGraphPanes() const;
  int GraphRepaints() const;

  CFileIndexMap files;
  // Whether AddGraphPane promises a pane.
  std::atomic<bool> showsGraphPanes{false};

private:
  mutable std::mutex mutex_;
  std::vector<OutputCall> outputs_;
  std::vector<MessageBoxCall> messageBoxes_;
  std::vector<GraphPaneCall> graphPanes_;
  std::vector<std::shared_ptr<CGraphData>> removedGraphPanes_;
  int graphRepaints_ = 0;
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
