// A host for pane tests: execution control's test host whose output and inspect refreshes reach
// real panes the way the program's frame wires them, through work posted to the Qt event loop of
// the test thread (the user-interface thread).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <functional>

#include "app/output_router.h"
#include "app/panes/inspect_view.h"
#include "app/panes/output_view.h"
#include "tests/interp/execution_test_host.h"

class CPaneTestHost : public CTestExecutionHost {
public:
  CPaneTestHost()
      : output_([this](std::function<void()> work) { PostToUiThread(std::move(work)); },
                [this](int pane, const std::vector<COutputQueue::Entry>& entries) {
                  if (panes_[pane] != nullptr) panes_[pane]->Show(entries);
                }) {}

  // The panes that show pane 0 and pane 1 (either may be null), and the inspect pane.
  void Attach(COutputView* output, COutputView* immediate, CInspectView* inspect = nullptr) {
    panes_[0] = output;
    panes_[1] = immediate;
    inspect_ = inspect;
  }

  void WriteOutput(int pane, const std::wstring& text, bool clearFirst) override {
    output_.Write(pane, text, clearFirst);
  }
  void PrintOutput(const std::wstring& text) override { output_.Print(text); }
  void FlushOutput() override { output_.FlushSoon(); }
  void PostToUiThread(std::function<void()> work) override {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
  }
  void RefreshInspectView(const std::function<void(IInspectTree&)>& fill) override {
    if (inspect_ != nullptr) inspect_->Refresh(fill, [this](std::function<void()> work) { PostToUiThread(std::move(work)); });
  }

private:
  COutputRouter output_;
  COutputView* panes_[2] = {nullptr, nullptr};
  CInspectView* inspect_ = nullptr;
};

// Serves the test thread's events until the test holds; false when 30 s ran out first.
inline bool ProcessEventsUntil(const std::function<bool()>& test) {
  QElapsedTimer timer;
  timer.start();
  while (!test()) {
    if (timer.elapsed() > 30000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Makes the window the active one, asking again while it is not: without a window manager only
// the request activates it, and on a loaded display server an answer can come after
// qWaitForWindowActive's wait or not at all. False when 30 s ran out first.
inline bool ActivateWindow(QWidget& window) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 30000) {
    window.activateWindow();
    if (QTest::qWaitForWindowActive(&window, 2000)) return true;
  }
  return false;
}
