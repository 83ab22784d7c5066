/*
 * Records what running scripts send to their host, so that a test thread can wait for it and check
 * it. Script threads append to the records under one mutex; the accessors take the same mutex and
 * return copies. Writers of output, markers and inspect labels then call Changed, which raises a
 * version number and wakes WaitUntil to run its test again. The mutex is not recursive, so Changed
 * and the accessors must be called with it released.
 */
#include "tests/interp/execution_test_host.h"

#include <thread>

#include "mechanics/class_instance.h"
#include "tests/support/fake_variable_tree.h"

void CTestExecutionHost::WriteOutput(int pane, const std::wstring& text, bool clearFirst) {
  {
    // Queued and drained under one lock, so that texts of several threads keep their order.
    std::lock_guard lock(mutex_);
    queue_.Queue(pane, text, clearFirst);
    // Guards the index into panes_, which has two elements; text for another pane number stays in
    // the queue.
    if (pane == 0 || pane == 1) {
      for (const COutputQueue::Entry& entry : queue_.Drain(pane)) {
        if (entry.clearFirst) panes_[pane].clear();
        panes_[pane] += entry.text;
      }
    }
  }
  Changed();
}

std::map<std::int32_t, std::wstring> CTestExecutionHost::SnapshotEditorTexts() {
  std::lock_guard lock(mutex_);
  return editorTexts;
}

void CTestExecutionHost::ShowSourcePosition(const SourcePosition& position, int kind) {
  {
    std::lock_guard lock(mutex_);
    markers_.push_back({position, kind});
  }
  Changed();
}

void CTestExecutionHost::ClearCurrentLineMarks() {
  {
    std::lock_guard lock(mutex_);
    markers_.clear();
  }
  Changed();
}

void CTestExecutionHost::RefreshInspectView(const std::function<void(IInspectTree&)>& fill) {
  FakeInspectTree tree;
  // Runs before the lock is taken, so the callback may take its time or call this host's locking
  // methods.
  fill(tree);
  {
    std::lock_guard lock(mutex_);
    inspectLabels_.clear();
    for (const FakeInspectTree::Item& item : tree.items) inspectLabels_.push_back(item.text);
    ++inspectRefreshes_;
  }
  Changed();
}

std::wstring CTestExecutionHost::PaneText(int pane) const {
  std::lock_guard lock(mutex_);
  return panes_[pane];
}

std::vector<std::wstring> CTestExecutionHost::OutputLines() const {
  const std::wstring text = PaneText(0);
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  // For "a\r\nb" the break is found at 1, giving "a"; start moves to 3 and "b" is added after the
  // loop. A closing CR LF adds no empty line.
  for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<CTestExecutionHost::Marker> CTestExecutionHost::Markers() const {
  std::lock_guard lock(mutex_);
  return markers_;
}

std::vector<std::wstring> CTestExecutionHost::InspectLabels() const {
  std::lock_guard lock(mutex_);
  return inspectLabels_;
}

int CTestExecutionHost::InspectRefreshes() const {
  std::lock_guard lock(mutex_);
  return inspectRefreshes_;
}

void CTestExecutionHost::Changed() {
  {
    std::lock_guard lock(mutex_);
    ++version_;
  }
  changed_.notify_all();
}

bool CTestExecutionHost::WaitUntil(const std::function<bool()>& test, std::chrono::milliseconds timeout) {
  // The test reads the records through the accessors, which lock for themselves: it runs outside
  // the lock, and a change between the test and the wait is seen by the version.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      seen = version_;
    }
    if (test()) return true;
    std::unique_lock lock(mutex_);
    // If seen is 4 and a record makes it 5 during the test, the predicate holds at once and the
    // loop tests again instead of sleeping.
    if (!changed_.wait_until(lock, deadline, [&] { return version_ != seen; })) {
      // The last test may call locking accessors, so the mutex is released first.
      lock.unlock();
      return test();
    }
  }
}

std::vector<SourcePosition> CTestExecutionHost::Breaks() const {
  std::vector<SourcePosition> breaks;
  for (const Marker& marker : Markers())
    if (marker.kind == kIndicatorCurrentLine) breaks.push_back(marker.position);
  return breaks;
}

bool CTestExecutionHost::PumpEvents() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

IClassInstance* CTestExecutionHost::CreateClassInstance(std::shared_ptr<CClassDef> definition) {
  return new CClassInstance(std::move(definition));
}

bool CTestExecutionHost::AddGraphPane(const std::wstring& /*title*/, std::shared_ptr<CGraphData> data) {
  std::lock_guard lock(mutex_);
  graphPanes_.push_back(std::move(data));
  // The data is kept even when the answer is false.
  return showsGraphPanes.load();
}

void CTestExecutionHost::RepaintGraphPanes() {
  std::lock_guard lock(mutex_);
  ++graphRepaints_;
}

std::vector<std::shared_ptr<CGraphData>> CTestExecutionHost::GraphPanes() const {
  std::lock_guard lock(mutex_);
  return graphPanes_;
}

int CTestExecutionHost::GraphRepaints() const {
  std::lock_guard lock(mutex_);
  return graphRepaints_;
}
