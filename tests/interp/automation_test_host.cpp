/*
 * Runs scripts while the test thread keeps serving Qt events, so that what a running script needs
 * from this thread gets through. Start launches a run; RunScript and Stop then poll through
 * PumpUntil for the end of the run's thread, and only after that call WaitForRunEnd, which blocks
 * without a limit.
 */
#include "tests/interp/automation_test_host.h"

#include "script/source_position.h"

AutomationFixture::~AutomationFixture() {
  // Resetting control ends a run still in progress, so the position is cleared after it.
  control_.reset();
  SetSourcePosition(-1, -1, -1);
}

bool AutomationFixture::Start(const std::wstring& text) {
  const std::wstring path = folder_.Write("script" + std::to_string(++scripts_) + ".orx", text);
  return control_->Start(host_.GetFileIndex(path));
}

std::vector<std::wstring> AutomationFixture::RunScript(const std::wstring& text) {
  if (!Start(text)) return {L"(the run did not start)"};
  if (!PumpUntil([this] { return control_->RunThreadEnded().Wait(0) == platform::WaitResult::Signalled; }))
    return {L"(the run did not end)"};
  control_->WaitForRunEnd(platform::kInfinite);
  return host_.OutputLines();
}

bool AutomationFixture::WaitForLine(const std::wstring& line) {
  return PumpUntil([&] {
    for (const std::wstring& printed : host_.OutputLines())
      if (printed == line) return true;
    return false;
  });
}

void AutomationFixture::Stop() {
  control_->OnStop();
  PumpUntil([this] { return control_->RunThreadEnded().Wait(0) == platform::WaitResult::Signalled; });
  control_->WaitForRunEnd(platform::kInfinite);
}
