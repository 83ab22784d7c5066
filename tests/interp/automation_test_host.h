// Execution control with a Qt event loop on the test thread, which plays the user-interface
// thread: the automation server's calls and the events of automation objects are served there.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "interp/execution_control.h"
#include "tests/interp/execution_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

class CQtTestHost : public CTestExecutionHost {
public:
  bool PumpEvents() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  void ServeEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
};

// Serves the event loop until the test holds; false when the time ran out first.
inline bool PumpUntil(const std::function<bool()>& test, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!test()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A fixture with execution control over the Qt host, and scripts run from text.
class AutomationFixture {
protected:
  // Starts the script (written to a file of its own).
  bool Start(const std::wstring& text);
  // Runs the script to its end while serving the event loop; the output pane's lines.
  std::vector<std::wstring> RunScript(const std::wstring& text);
  // Serves the event loop until the line was printed.
  bool WaitForLine(const std::wstring& line);
  // Stops the run and waits for its end.
  void Stop();

  ~AutomationFixture();

  CTempFolder folder_;
  CQtTestHost host_;
  ScopedMainFrame frame_{host_};
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
  int scripts_ = 0;
};
