#include "tests/interp/automation_test_host.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "script/source_position.h"
#include "script/utf8.h"

AutomationFixture::AutomationFixture() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orx-auto-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
}

AutomationFixture::~AutomationFixture() {
  control_.reset();
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  SetSourcePosition(-1, -1, -1);
}

bool AutomationFixture::Start(const std::wstring& text) {
  const std::string path = folder_ + "/script" + std::to_string(++scripts_) + ".orx";
  std::ofstream(path, std::ios::binary) << WideToUtf8(text);
  return control_->Start(host_.GetFileIndex(Utf8ToWide(path)));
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
