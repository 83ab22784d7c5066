/*
 * Runs script texts on one root context and captures what each run prints and the error that ends
 * it. Run does the work for Output and Error, which add opposite expectations about the error,
 * while ProgramValue lets exceptions through. Runs within a test share the frame and its output
 * pane, but each resets the root first.
 */
#include "tests/interp/script_run_fixture.h"

#include "interp/run_error_text.h"
#include "lang/script_parsing.h"
#include "scene/graph.h"
#include "script/error.h"
#include "script/source_position.h"

IScriptWalker* CWalkerRunServices::CreateWalker(CContext* root) { return new CScriptWalker(root); }

void CWalkerRunServices::SampleGraph(CScriptObject* graph, CContext* context, int modeMask) {
  if (CGraph* g = graph->AsGraph()) g->SampleSeries(context, modeMask);
}

ScriptRunTest::ScriptRunTest() {
  root_.Start();
  fileIndex_ = frame_.GetFileIndex(kFileName);
}

ScriptRunTest::~ScriptRunTest() {
  root_.Stop();
  // The position is set by a free function, not held in the fixture, so it is reset for whatever
  // runs next.
  SetSourcePosition(-1, -1, -1);
}

void ScriptRunTest::StartRun() {
  // As the run thread does: a reset root, which is the current scope.
  root_.Clear();
  Walker().SetCurrentScope(&root_);
}

RunOutcome ScriptRunTest::Run(const std::wstring& text) {
  StartRun();
  // The pane keeps earlier output: with 5 characters already there, substr(5) returns only this
  // run's text.
  const std::size_t before = frame_.PaneText(kOutputPane).size();
  RunOutcome outcome;
  try {
    Walker().Program(ParseText(text, fileIndex_));
  } catch (...) {
    outcome.error = CurrentExceptionText();
  }
  // Read after the catch, so text printed before an error is kept.
  outcome.output = frame_.PaneText(kOutputPane).substr(before);
  return outcome;
}

std::wstring ScriptRunTest::Output(const std::wstring& text) {
  const RunOutcome outcome = Run(text);
  EXPECT_EQ(outcome.error, L"") << "script: " << testing::PrintToString(text);
  return outcome.output;
}

std::wstring ScriptRunTest::Error(const std::wstring& text) {
  const RunOutcome outcome = Run(text);
  EXPECT_NE(outcome.error, L"") << "script: " << testing::PrintToString(text);
  return outcome.error;
}

value ScriptRunTest::ProgramValue(const std::wstring& text) {
  StartRun();
  return Walker().Program(ParseText(text, fileIndex_));
}

value ScriptRunTest::RootVariable(const std::wstring& name) {
  const auto it = root_.variables.find(name);
  if (it == root_.variables.end()) {
    ADD_FAILURE() << "no root variable " << testing::PrintToString(name);
    // ADD_FAILURE does not stop the test, so the caller continues with a default value.
    return value();
  }
  return it->second.Deref();
}
