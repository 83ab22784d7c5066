// libFuzzer entry for the script language: any bytes, read as a script, must parse and run to
// its end or to an error line without a crash, a hang or a leak. One started root context serves
// every input and is reset before each, as runs are; a statement budget ends scripts that would
// run for ever.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interp/run_error_text.h"
#include "interp/script_walker.h"
#include "interp/script_walker_hook.h"
#include "lang/latin1.h"
#include "lang/script_parsing.h"
#include "script/error.h"
#include "script/file_index_map.h"
#include "script/main_frame.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/source_position.h"
#include "tests/support/fake_run_services.h"

namespace {

// Statements one input may run: enough for the corpus scripts, few enough to stay fast.
constexpr int kStatementBudget = 20000;

// Output goes nowhere: a fuzzer runs millions of inputs.
class CSilentMainFrame : public IMainFrame {
public:
  std::int32_t GetFileIndex(const std::wstring& documentName) override { return files_.GetFileIndex(documentName); }
  std::wstring GetFileName(std::int32_t fileIndex) override { return files_.GetFileName(fileIndex); }
  void WriteOutput(int, const std::wstring&, bool) override {}
  void ShowMessageBox(const std::wstring&, const std::wstring&) override {}

private:
  CFileIndexMap files_;
};

// Stops the run as the user's Stop would once the budget is spent.
class CBudgetHook : public IStatementHook {
public:
  void OnStatement(const SourcePosition&) override {
    if (--left <= 0) throw CError(kMsgUserStop);
  }
  int left = 0;
};

class CFuzzRunServices : public CFakeRunServices {
public:
  IScriptWalker* CreateWalker(CContext* root) override { return new CScriptWalker(root); }
};

class CFuzzInterpreter {
public:
  CFuzzInterpreter() {
    g_mainFrame = &frame_;
    root_.Start();
    Walker().SetStatementHook(&hook_);
    fileIndex_ = frame_.GetFileIndex(L"fuzz.orx");
  }
  ~CFuzzInterpreter() {
    root_.Stop();
    g_mainFrame = nullptr;
  }
  CFuzzInterpreter(const CFuzzInterpreter&) = delete;
  CFuzzInterpreter& operator=(const CFuzzInterpreter&) = delete;

  void Run(std::string_view bytes) {
    root_.Clear();
    services_.log.clear();
    Walker().SetCurrentScope(&root_);
    hook_.left = kStatementBudget;
    try {
      SetSourcePosition(fileIndex_, -1, -1);
      const SyntaxTree tree = ParseText(WidenLatin1(bytes), fileIndex_);
      if (tree) Walker().Program(tree);
    } catch (...) {
      CurrentExceptionText();  // the run's error line, as the run thread makes it
    }
  }

private:
  CScriptWalker& Walker() { return *static_cast<CScriptWalker*>(root_.GetWalker()); }

  CSilentMainFrame frame_;
  CFuzzRunServices services_;
  CRootContext root_{services_};
  CBudgetHook hook_;
  std::int32_t fileIndex_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CFuzzInterpreter interpreter;
  interpreter.Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
