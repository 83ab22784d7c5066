// Running script texts through the real parser and the executing walker, as a run does: a started
// root context whose walker is a CScriptWalker, a main frame that records the output pane, and a
// top level that turns whatever ends the run into the one line the run thread reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/script_walker.h"
#include "interp/script_walker_hook.h"
#include "script/root_context.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"

// Fake services, except that the walker and the sampling of graphs are the real ones.
class CWalkerRunServices : public CFakeRunServices {
public:
  IScriptWalker* CreateWalker(CContext* root) override;
  void SampleGraph(CScriptObject* graph, CContext* context, int modeMask) override;
};

// Records the position of every statement the walker announces.
class CRecordingHook : public IStatementHook {
public:
  void OnStatement(const SourcePosition& position) override { positions.push_back(position); }
  std::vector<SourcePosition> positions;
};

// How a run ended: what it printed, and the error line ("" when it ended normally).
struct RunOutcome {
  std::wstring output;
  std::wstring error;
};

class ScriptRunTest : public ::testing::Test {
protected:
  ScriptRunTest();
  ~ScriptRunTest() override;

  // The document name that the script texts run under.
  static constexpr const wchar_t* kFileName = L"test.orx";

  // Resets the root context and makes it the current scope, as every run begins.
  void StartRun();
  // Parses and runs the text as a new run; the output and error are those of this run alone.
  RunOutcome Run(const std::wstring& text);
  // Only the output; a run that ends with an error fails the test.
  std::wstring Output(const std::wstring& text);
  // Only the error line; a run that ends normally fails the test.
  std::wstring Error(const std::wstring& text);
  // The value that Program hands back for the text run as a new run; errors pass.
  value ProgramValue(const std::wstring& text);
  // A variable of the root scope; a missing one fails the test.
  value RootVariable(const std::wstring& name);

  CScriptWalker& Walker() { return *static_cast<CScriptWalker*>(root_.GetWalker()); }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  CWalkerRunServices services_;
  CRootContext root_{services_};
  std::int32_t fileIndex_ = 0;
};

