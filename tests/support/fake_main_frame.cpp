/*
 * Each recording call takes the one mutex and appends to its own list or raises the repaint count;
 * each reader takes the same mutex and returns a copy or a newly built text. File indexes and
 * names go straight to the files map, outside that mutex.
 */
#include "tests/support/fake_main_frame.h"

std::int32_t FakeMainFrame::GetFileIndex(const std::wstring& documentName) { return files.GetFileIndex(documentName); }

std::wstring FakeMainFrame::GetFileName(std::int32_t fileIndex) { return files.GetFileName(fileIndex); }

void FakeMainFrame::WriteOutput(int pane, const std::wstring& text, bool clearFirst) {
  std::lock_guard lock(mutex_);
  outputs_.push_back({pane, text, clearFirst});
}

void FakeMainFrame::ShowMessageBox(const std::wstring& caption, const std::wstring& text) {
  std::lock_guard lock(mutex_);
  messageBoxes_.push_back({caption, text});
}

std::vector<FakeMainFrame::OutputCall> FakeMainFrame::Outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_;
}

std::vector<FakeMainFrame::MessageBoxCall> FakeMainFrame::MessageBoxes() const {
  std::lock_guard lock(mutex_);
  return messageBoxes_;
}

// clearFirst is recorded but not applied: "a", then "b" with clearFirst set, gives "ab" for that
// pane.
std::wstring FakeMainFrame::PaneText(int pane) const {
  std::lock_guard lock(mutex_);
  std::wstring text;
  for (const OutputCall& call : outputs_) {
    if (call.pane == pane) text += call.text;
  }
  return text;
}

bool FakeMainFrame::AddGraphPane(const std::wstring& title, std::shared_ptr<CGraphData> data) {
  std::lock_guard lock(mutex_);
  graphPanes_.push_back({title, std::move(data)});
  // The request is recorded even when the answer is false.
  return showsGraphPanes.load();
}

void FakeMainFrame::RemoveGraphPane(const std::shared_ptr<CGraphData>& data) {
  std::lock_guard lock(mutex_);
  // The entry in graphPanes_ stays, so GraphPanes still lists a removed pane, and the list shares
  // ownership of the data.
  removedGraphPanes_.push_back(data);
}

void FakeMainFrame::RepaintGraphPanes() {
  std::lock_guard lock(mutex_);
  ++graphRepaints_;
}

std::vector<FakeMainFrame::GraphPaneCall> FakeMainFrame::GraphPanes() const {
  std::lock_guard lock(mutex_);
  return graphPanes_;
}

std::vector<std::shared_ptr<CGraphData>> FakeMainFrame::RemovedGraphPanes() const {
  std::lock_guard lock(mutex_);
  return removedGraphPanes_;
}

int FakeMainFrame::GraphRepaints() const {
  std::lock_guard lock(mutex_);
  return graphRepaints_;
}
