// Execution control on real threads: runs, includes, breakpoints, pause, step, run to cursor,
// stop, the immediate line, eval and closing during a run. Every wait is for a condition, with a
// generous time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "interp/execution_control.h"
#include "scene/light.h"
#include "script/global_mutexes.h"
#include "script/graph_data.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"
#include "tests/interp/execution_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr platform::Milliseconds kLongMs = 30000;
constexpr const wchar_t* kBanner = L"Orrikan version 1,5,0,3";
constexpr const wchar_t* kReady = L"Evaluation of script ready.";

// A four-line script with a variable and one line of output per later line.
constexpr const wchar_t* kFourLines =
    L"var a = 1;\n"
    L"print(\"two\", newline);\n"
    L"print(\"three\", newline);\n"
    L"print(\"four\", newline);\n";

// Prints one line, then counts for ever in line 3.
constexpr const wchar_t* kEndlessLoop =
    L"var c = 0;\n"
    L"print(\"looping\", newline);\n"
    L"while (1) { c++; }\n";

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool StartsWith(const std::wstring& text, const std::wstring& start) { return text.rfind(start, 0) == 0; }

class ExecutionControlTest : public ::testing::Test {
protected:
  ~ExecutionControlTest() override {
    control_.reset();
    SetSourcePosition(-1, -1, -1);
  }

  // The path of a file in the test's folder, as the documents are named.
  std::wstring PathOf(const std::string& name) const { return folder_.PathOf(name); }

  // Writes a script file into the test's folder; its file index.
  std::int32_t Document(const std::string& name, const std::wstring& text) {
    return host_.GetFileIndex(folder_.Write(name, text));
  }

  void RunToEnd(std::int32_t fileIndex) {
    ASSERT_TRUE(control_->Start(fileIndex));
    ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
    EXPECT_EQ(control_->GetRunState(), kRunIdle);
  }

  // Waits for the nth break of the run (from 1) and returns its position.
  SourcePosition WaitForBreak(std::size_t n) {
    std::vector<SourcePosition> breaks;
    // A run that ended has no more breaks to wait for.
    host_.WaitUntil([&] {
      breaks = host_.Breaks();
      return breaks.size() >= n || control_->GetRunState() == kRunIdle;
    });
    const bool reached = breaks.size() >= n;
    EXPECT_TRUE(reached) << "no break number " << n << "; last line: " << platform::WideToUtf8(LastLine());
    EXPECT_EQ(control_->GetRunState(), kRunBreak);
    return reached ? breaks[n - 1] : SourcePosition();
  }

  bool WaitForOutputLine(const std::wstring& line) {
    return host_.WaitUntil([&] {
      for (const std::wstring& printed : host_.OutputLines())
        if (printed == line) return true;
      return false;
    });
  }

  // Runs an immediate line to its end; what it wrote to the immediate pane.
  std::wstring Immediate(const std::wstring& line) {
    const std::wstring before = host_.PaneText(kImmediatePane);
    EXPECT_TRUE(control_->ExecuteImmediate(line));
    EXPECT_TRUE(control_->WaitForImmediateEnd(kLongMs));
    return host_.PaneText(kImmediatePane).substr(before.size());
  }

  void StopAndWaitForEnd() {
    EXPECT_TRUE(control_->OnStop());
    ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
    EXPECT_EQ(control_->GetRunState(), kRunIdle);
  }

  std::wstring LastLine() const {
    const std::vector<std::wstring> lines = host_.OutputLines();
    return lines.empty() ? L"" : lines.back();
  }

  CTempFolder folder_;
  CTestExecutionHost host_;
  ScopedMainFrame frame_{host_};
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
};

// --- Runs ----------------------------------------------------------------------------------------

TEST_F(ExecutionControlTest, AnEmptyDocumentShowsTheBannerABlankLineAndReady) {
  RunToEnd(Document("empty.orx", L"// nothing to do\n"));
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", kReady}));
  EXPECT_TRUE(control_->LastRunSucceeded());
  EXPECT_FALSE(control_->GetKeptTree());
}

TEST_F(ExecutionControlTest, ASecondRunClearsBothPanesAndKeepsItsTree) {
  const std::int32_t document = Document("main.orx", L"var a = 1;\nprint(a, newline);\n");
  RunToEnd(document);
  Immediate(L"a");
  RunToEnd(document);
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"1", kReady}));
  EXPECT_EQ(host_.PaneText(kImmediatePane), L"");
  EXPECT_TRUE(control_->GetKeptTree());
}

// A loop that makes an array every pass, far faster than the collection timer ticks: what it no
// longer holds goes while it runs, what it keeps (nested in a kept array) stays.
TEST_F(ExecutionControlTest, ALoopMakingArraysKeepsOnlyWhatItHoldsRegistered) {
  RunToEnd(Document("main.orx",
                    L"var kept = array();\n"
                    L"var i;\n"
                    L"for (i = 0; i < 200000; i++) { var v = {i, {i + 1}}; if (i % 1000 == 0) kept.append(v); }\n"
                    L"var s = 0;\n"
                    L"for (i = 0; i < kept.count(); i++) s = s + kept[i][0] + kept[i][1][0];\n"
                    L"print(kept.count(), \" \", s, newline);\n"));
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"200 39800200", kReady}));
  // 400,000 arrays were made; the registry holds the kept ones and at most what the passes
  // made since the last collection.
  EXPECT_LT(control_->GetRootContext().GetRegisteredCount(), 4 * CRootContext::kRegistrationsBeforeCollection);
}

// Every run's lights take the device indexes after the four default lights, from 4 on.
TEST_F(ExecutionControlTest, EveryRunsFifthLightTakesIndexEight) {
  const std::int32_t document =
      Document("lights.orx", L"var lights = array(Light(), Light(), Light(), Light(), Light());\n");
  for (int run = 0; run < 2; ++run) {
    RunToEnd(document);
    const ValueList* lights = control_->GetRootContext().variables.at(L"lights").ToObject()->GetArrayValues();
    ASSERT_EQ(lights->size(), 5u);
    EXPECT_EQ(lights->front().ToObject()->AsLight()->LightIndex(), 4);
    EXPECT_EQ(lights->back().ToObject()->AsLight()->LightIndex(), 8);
  }
}

TEST_F(ExecutionControlTest, GraphsAreSampledAtFramesAndAtTheStartAndEndOfASimulationRun) {
  host_.showsGraphPanes = true;
  const std::int32_t document = Document("graph.orx",
                                         L"function one() { return 1; };\n"
                                         L"var g = Graph(\"run\");\n"
                                         L"g.addSeries(one, 0, 0, 0, GRAPH_ON_WAITFRAME);\n"
                                         L"g.addSeries(one);\n"
                                         L"WaitFrame(); WaitFrame(0);\n"
                                         L"simulator.run(0.01);\n");
  RunToEnd(document);
  EXPECT_EQ(LastLine(), L"Evaluation of script ready.");
  const auto panes = host_.GraphPanes();
  ASSERT_EQ(panes.size(), 1u);
  EXPECT_EQ(host_.GraphRepaints(), 2);
  CMutexLock lock(g_graphMutex);
  const auto& points = panes[0]->Points();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].size(), 2u);
  // A first run gives a point at time 0 and one at its end, not one per step.
  ASSERT_EQ(points[1].size(), 2u);
  EXPECT_EQ(points[1][0].t, 0.0);
  EXPECT_NEAR(points[1][1].t, 0.01, 1e-9);
}

TEST_F(ExecutionControlTest, IncludesAreFoundBesideTheMainFileWithBlanksTrimmed) {
  // The process's current folder is not the scripts' folder.
  ASSERT_NE(fs::current_path(), folder_.Path());
  Document("inc.orx", L"var fromInclude = \"included\";\n");
  for (const std::wstring include : {L"#include \"inc.orx\"", L"#include \" inc.orx \""}) {
    RunToEnd(Document("main.orx", include + L"\nprint(fromInclude, newline);\n"));
    EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"included", kReady})) << include;
  }
}

// The user-interface thread resolves names (a double-click on an output line) while run threads
// set the folder they are looked up in; a ThreadSanitizer build sees any unguarded access.
TEST_F(ExecutionControlTest, NamesResolveWhileRunsOfAnotherFolderStart) {
  CTempFolder other;
  const std::int32_t documents[] = {Document("main.orx", L"var a = 1;\n"),
                                    host_.GetFileIndex(other.Write("main.orx", L"var b = 2;\n"))};
  folder_.Write("inc.orx", "");
  other.Write("inc.orx", "");
  const std::wstring beside[] = {PathOf("inc.orx"), other.PathOf("inc.orx")};
  for (int run = 0; run < 20; ++run) {
    ASSERT_TRUE(control_->Start(documents[run % 2]));
    while (control_->RunThreadEnded().Wait(0) != platform::WaitResult::Signalled) {
      const std::wstring resolved = control_->ResolveScriptPath(L"inc.orx");
      // Before the first run's folder is set the name resolves to nothing.
      if (resolved.empty() && run == 0) continue;
      ASSERT_TRUE(resolved == beside[0] || resolved == beside[1]) << platform::WideToUtf8(resolved);
    }
    ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  }
  EXPECT_EQ(control_->ResolveScriptPath(L"inc.orx"), beside[1]);
}

TEST_F(ExecutionControlTest, AMissingIncludeIsReportedAtTheIncludeLine) {
  const std::int32_t document = Document("main.orx", L"#include \"nofile.orx\"\nprint(\"not run\");\n");
  RunToEnd(document);
  EXPECT_EQ(host_.OutputLines(),
            (std::vector<std::wstring>{kBanner, L"", PathOf("main.orx") + L" (1, 1): Cannot find file 'nofile.orx' "}));
  EXPECT_FALSE(control_->LastRunSucceeded());
}

TEST_F(ExecutionControlTest, ASyntaxErrorInAnIncludedFileNamesThatFileAndLine) {
  Document("inc.orx", L"var x = 1;\nvar y = 2;\nvar = 3;\n");
  RunToEnd(Document("main.orx", L"print(\"not run\", newline);\n#include \"inc.orx\"\n"));
  const std::vector<std::wstring> lines = host_.OutputLines();
  ASSERT_EQ(lines.size(), 3u) << platform::WideToUtf8(LastLine());
  EXPECT_TRUE(StartsWith(lines[2], PathOf("inc.orx") + L" (3, ")) << platform::WideToUtf8(lines[2]);
  // The editor shows the error in the included file; nothing ran, so no tree is kept.
  const std::vector<CTestExecutionHost::Marker> markers = host_.Markers();
  ASSERT_FALSE(markers.empty());
  EXPECT_EQ(markers.back().kind, kIndicatorError);
  EXPECT_EQ(markers.back().position.line, 3);
  EXPECT_EQ(markers.back().position.fileIndex, host_.GetFileIndex(PathOf("inc.orx")));
  EXPECT_FALSE(control_->GetKeptTree());
}

TEST_F(ExecutionControlTest, OpenEditorsAreReadInsteadOfTheirFiles) {
  const std::int32_t include = Document("inc.orx", L"var fromInclude = \"disk\";\n");
  const std::int32_t document = Document("main.orx", L"print(\"disk main\", newline);\n");
  host_.editorTexts[document] = L"#include \"inc.orx\"\nprint(fromInclude, newline);\n";
  host_.editorTexts[include] = L"var fromInclude = \"editor\";\n";
  RunToEnd(document);
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"editor", kReady}));
}

// --- Breakpoints, step, run to cursor, pause, stop ----------------------------------------------

TEST_F(ExecutionControlTest, ABreakpointPausesWhereImmediateLinesSeeTheScriptThenStepAndStartGoOn) {
  const std::int32_t document = Document("main.orx", kFourLines);
  host_.breakpoints.Set(document, 3, true);
  ASSERT_TRUE(control_->Start(document));

  EXPECT_EQ(WaitForBreak(1), (SourcePosition{3, 1, document}));
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"two"}));
  EXPECT_EQ(control_->GetStatusText(), L"Break");
  // The inspect pane is refreshed after the line is shown.
  EXPECT_TRUE(host_.WaitUntil([&] {
    const std::vector<std::wstring> inspected = host_.InspectLabels();
    return std::find(inspected.begin(), inspected.end(), L"a = 1") != inspected.end();
  }));

  EXPECT_EQ(Immediate(L"a * 10"), L"10\r\n");
  EXPECT_EQ(control_->GetRunState(), kRunBreak);
  EXPECT_FALSE(control_->OnPause());

  ASSERT_TRUE(control_->Step(document));
  EXPECT_EQ(WaitForBreak(2), (SourcePosition{4, 1, document}));
  EXPECT_EQ(host_.OutputLines().back(), L"three");

  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"two", L"three", L"four", kReady}));
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
  // Every current-line indicator was removed again.
  EXPECT_EQ(host_.Markers().back().kind, kIndicatorNone);
}

TEST_F(ExecutionControlTest, ABreakpointLinePausesBeforeEachOfItsStatements) {
  const std::int32_t document = Document("main.orx", L"var a = 1; var b = 2;\nprint(a + b, newline);\n");
  host_.breakpoints.Set(document, 1, true);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{1, 1, document}));
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(2), (SourcePosition{1, 12, document}));
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(LastLine(), kReady);
}

TEST_F(ExecutionControlTest, ALineTypedAtABreakInALoopPassDeclaresInThatPassAlone) {
  // The pass's statements declare nothing, but at a break it is a scope of its own all the same:
  // what an immediate line declares there goes with the pass.
  const std::int32_t document = Document("main.orx", L"var i = 0;\nwhile (i < 2) {\n  i++;\n}\nprint(i, newline);\n");
  host_.breakpoints.Set(document, 3, true);
  host_.breakpoints.Set(document, 40, true);  // never reached
  ASSERT_TRUE(control_->Start(document));
  // A post-increment's node is its operator.
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{3, 4, document}));
  const std::wstring declared = Immediate(L"var z = i;");
  EXPECT_EQ(Immediate(L"z + 1"), L"1\r\n");
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(2), (SourcePosition{3, 4, document}));
  EXPECT_EQ(Immediate(L"var z = i;"), declared);  // not "already declared"
  EXPECT_EQ(Immediate(L"z + 1"), L"2\r\n");
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"2", kReady}));
  EXPECT_EQ(control_->GetRootContext().variables.count(L"z"), 0u);
}

TEST_F(ExecutionControlTest, StepFromIdleBreaksAtTheFirstStatement) {
  const std::int32_t document = Document("main.orx", kFourLines);
  ASSERT_TRUE(control_->Step(document));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{1, 1, document}));
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(LastLine(), kReady);
}

TEST_F(ExecutionControlTest, StepToCursorBreaksOnceAtTheTargetLine) {
  const std::int32_t document = Document("main.orx", L"var i = 0;\nwhile (i < 3) {\n  i++;\n}\nprint(i, newline);\n");
  ASSERT_TRUE(control_->StepToCursor(document, SourcePosition{3, 0, document}));
  EXPECT_EQ(WaitForBreak(1).line, 3);
  // The target is used up: the loop's later passes run through.
  EXPECT_EQ(control_->GetRunToTarget().line, -1);
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(host_.Breaks().size(), 1u);
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"3", kReady}));
}

TEST_F(ExecutionControlTest, StepToCursorInAnIncludedFileBreaksThere) {
  const std::int32_t include = Document("inc.orx", L"function f() {\n  return 5;\n};\n");
  const std::int32_t document = Document("main.orx", L"#include \"inc.orx\"\nprint(f(), newline);\n");
  ASSERT_TRUE(control_->StepToCursor(document, SourcePosition{2, 0, include}));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{2, 3, include}));
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(LastLine(), kReady);
}

TEST_F(ExecutionControlTest, LinesBeyondSixteenBitsReachTheEditorWhole) {
  const std::int32_t document = Document("main.orx", std::wstring(70000, L'\n') + L"var x = 1;\n");
  host_.breakpoints.Set(document, 70001, true);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{70001, 1, document}));
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
}

TEST_F(ExecutionControlTest, StopWhilePausedEndsTheRunAtThePausedStatement) {
  const std::int32_t document = Document("main.orx", kFourLines);
  host_.breakpoints.Set(document, 3, true);
  ASSERT_TRUE(control_->Start(document));
  WaitForBreak(1);
  StopAndWaitForEnd();
  EXPECT_EQ(host_.OutputLines(),
            (std::vector<std::wstring>{kBanner, L"", L"two", PathOf("main.orx") + L" (3, 1): User stop"}));
  EXPECT_EQ(host_.Markers().back().kind, kIndicatorError);
  EXPECT_EQ(host_.Markers().back().position.line, 3);
  EXPECT_FALSE(control_->LastRunSucceeded());
  // The tree stays for data tips after a stopped run.
  EXPECT_TRUE(control_->GetKeptTree());
}

TEST_F(ExecutionControlTest, PauseInsideAnEndlessLoopBreaksInTheLoopAndStopEndsIt) {
  const std::int32_t document = Document("main.orx", kEndlessLoop);
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(WaitForOutputLine(L"looping"));
  EXPECT_TRUE(control_->OnPause());
  EXPECT_EQ(WaitForBreak(1).line, 3);
  // The loop's variable is in reach (the pause may come before its first pass).
  EXPECT_EQ(Immediate(L"c >= 0"), L"1\r\n");
  StopAndWaitForEnd();
  EXPECT_TRUE(StartsWith(LastLine(), PathOf("main.orx") + L" (3, ")) << platform::WideToUtf8(LastLine());
  EXPECT_TRUE(EndsWith(LastLine(), L"User stop")) << platform::WideToUtf8(LastLine());
}

TEST_F(ExecutionControlTest, ABreakpointSetWhileALoopRunsPausesTheLoopThere) {
  const std::int32_t document = Document("main.orx", kEndlessLoop);
  host_.breakpoints.Set(document, 40, true);  // elsewhere in the file: the loop runs on
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(WaitForOutputLine(L"looping"));
  EXPECT_EQ(control_->GetRunState(), kRunRunning);
  host_.breakpoints.Set(document, 3, true);
  EXPECT_EQ(WaitForBreak(1).line, 3);
  // Gone again: Start lets the loop run on until Pause.
  host_.breakpoints.Set(document, 3, false);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_TRUE(control_->OnPause());
  EXPECT_EQ(WaitForBreak(2).line, 3);
  StopAndWaitForEnd();
}

TEST_F(ExecutionControlTest, StopWhileRunningEndsWithUserStop) {
  ASSERT_TRUE(control_->Start(Document("main.orx", kEndlessLoop)));
  ASSERT_TRUE(WaitForOutputLine(L"looping"));
  StopAndWaitForEnd();
  EXPECT_TRUE(StartsWith(LastLine(), PathOf("main.orx") + L" (3, ")) << platform::WideToUtf8(LastLine());
  EXPECT_TRUE(EndsWith(LastLine(), L"User stop")) << platform::WideToUtf8(LastLine());
}

// A loop whose body is empty still passes the statement hook every round, so Stop reaches it.
TEST_F(ExecutionControlTest, StopEndsLoopsWithEmptyBodies) {
  int round = 0;
  for (const std::wstring loop : {L"while (1) ;", L"for (;;) ;", L"while (1) {}", L"for (;;) {}"}) {
    const std::wstring marker = L"round " + std::to_wstring(++round);
    ASSERT_TRUE(control_->Start(Document("main.orx", L"print(\"" + marker + L"\", newline);\n" + loop + L"\n")));
    ASSERT_TRUE(WaitForOutputLine(marker));
    EXPECT_TRUE(control_->OnStop());
    // At once, not after a time-out: a second is ample.
    ASSERT_TRUE(control_->WaitForRunEnd(1000)) << platform::WideToUtf8(loop);
    EXPECT_TRUE(StartsWith(LastLine(), PathOf("main.orx") + L" (2, ")) << platform::WideToUtf8(LastLine());
    EXPECT_TRUE(EndsWith(LastLine(), L"User stop")) << platform::WideToUtf8(LastLine());
  }
}

TEST_F(ExecutionControlTest, StartFollowedAtOnceByStopAlwaysEndsIdle) {
  const std::int32_t document = Document("main.orx", kEndlessLoop);
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(control_->Start(document)) << "round " << round;
    StopAndWaitForEnd();
    ASSERT_TRUE(EndsWith(LastLine(), L"User stop")) << "round " << round << ": " << platform::WideToUtf8(LastLine());
  }
}

TEST_F(ExecutionControlTest, StartFollowedAtOnceByPauseBreaksAndCanBeStopped) {
  const std::int32_t document = Document("main.orx", kEndlessLoop);
  for (int round = 0; round < 100; ++round) {
    ASSERT_TRUE(control_->Start(document)) << "round " << round;
    EXPECT_TRUE(control_->OnPause());
    ASSERT_TRUE(control_->WaitForRunState([](int state) { return state == kRunBreak; }, kLongMs))
        << "round " << round;
    StopAndWaitForEnd();
  }
}

TEST_F(ExecutionControlTest, StopRightAfterPauseOrStepEndsTheRun) {
  const std::int32_t document = Document("main.orx", kEndlessLoop);
  for (int round = 0; round < 100; ++round) {
    // A pending pause (state 3) or step (state 4), or the break it already led to.
    if (round % 2 == 0) {
      ASSERT_TRUE(control_->Start(document));
      EXPECT_TRUE(control_->OnPause());
    } else {
      ASSERT_TRUE(control_->Step(document));
    }
    StopAndWaitForEnd();
    ASSERT_TRUE(EndsWith(LastLine(), L"User stop")) << "round " << round << ": " << platform::WideToUtf8(LastLine());
  }
}

// --- Immediate line and eval ---------------------------------------------------------------------

TEST_F(ExecutionControlTest, ImmediateLinesRunWhileIdleInTheLastRunsScope) {
  RunToEnd(Document("main.orx", L"var a = 1;\n"));
  EXPECT_EQ(Immediate(L"a + 1"), L"2\r\n");
  // A syntax error names the immediate pane's text; the state comes back.
  const std::wstring error = Immediate(L"1 +");
  EXPECT_TRUE(StartsWith(error, L"Immediate (1, ")) << platform::WideToUtf8(error);
  EXPECT_TRUE(EndsWith(error, L"\r\n"));
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
  // Variables that a line declares stay for the next line.
  Immediate(L"var b = a * 3");
  EXPECT_EQ(Immediate(L"b"), L"3\r\n");
  EXPECT_EQ(Immediate(L"#include \"main.orx\""), L"Immediate (1, 1): Including not possible\r\n");
  EXPECT_FALSE(control_->ExecuteImmediate(L""));
}

TEST_F(ExecutionControlTest, AnImmediateLineSeesTheScopeOfThePausedStatement) {
  const std::int32_t document = Document("main.orx",
                                         L"function f(p) {\n"
                                         L"  var local = p * 2;\n"
                                         L"  return local;\n"
                                         L"};\n"
                                         L"print(f(4), newline);\n");
  host_.breakpoints.Set(document, 3, true);
  ASSERT_TRUE(control_->Start(document));
  WaitForBreak(1);
  EXPECT_EQ(Immediate(L"local + p"), L"12\r\n");
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"8", kReady}));
}

TEST_F(ExecutionControlTest, ABreakInARecursiveCallSeesItsParameterAndWhatALineAssignsThereHolds) {
  // The calls of a function that only computes run without scopes of their own until a break
  // needs them: there each call's scope shows, and the body reads what a line assigns.
  const std::int32_t document = Document("main.orx",
                                         L"function fib(n) {\n"
                                         L"  if (n < 2) return n;\n"
                                         L"  return fib(n - 1) + fib(n - 2);\n"
                                         L"};\n"
                                         L"print(fib(3), \" \", fib(4), newline);\n");
  host_.breakpoints.Set(document, 2, true);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{2, 3, document}));
  EXPECT_EQ(Immediate(L"n"), L"3\r\n");
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(2), (SourcePosition{2, 3, document}));
  EXPECT_EQ(Immediate(L"n * 10"), L"20\r\n");
  // fib(2) becomes fib(5) from here on: 5 + fib(1) for the first call.
  Immediate(L"n = 5");
  host_.breakpoints.Set(document, 2, false);
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"6 3", kReady}));
}

TEST_F(ExecutionControlTest, ABreakInACallSeesItsLocalsOnceDeclaredAndWhatALineAssignsThem) {
  // Before its declaration a local's name is the outer variable; after it, the call's own, in
  // the call's scope once a break needs it, whether the break came before the declaration or
  // after it.
  const std::int32_t document = Document("main.orx",
                                         L"var a = 100;\n"
                                         L"function f(n) {\n"
                                         L"  var a = n * 2;\n"
                                         L"  var b = a + 1;\n"
                                         L"  return a + b;\n"
                                         L"};\n"
                                         L"print(f(1), \" \", f(2), newline);\n");
  host_.breakpoints.Set(document, 3, true);
  host_.breakpoints.Set(document, 5, true);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{3, 3, document}));
  EXPECT_EQ(Immediate(L"a"), L"100\r\n");
  host_.breakpoints.Set(document, 3, false);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(2), (SourcePosition{5, 3, document}));
  EXPECT_EQ(Immediate(L"a + b"), L"5\r\n");
  Immediate(L"a = 10");
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(3), (SourcePosition{5, 3, document}));
  EXPECT_EQ(Immediate(L"a * 100 + b"), L"405\r\n");
  host_.breakpoints.Set(document, 5, false);
  RunToEnd(document);
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"13 9", kReady}));
}

TEST_F(ExecutionControlTest, ABreakInACallOfSixArgumentsSeesThemAllAndWhatALineAssignsThem) {
  // Calls of up to eight arguments take them in a frame: a line at a break there sees every
  // parameter and the local, and the call goes on with what it assigns them.
  const std::int32_t document = Document("main.orx",
                                         L"function f(a, b, c, d, e, f) {\n"
                                         L"  var s = a + b + c;\n"
                                         L"  return s * 1000 + d * 100 + e * 10 + f;\n"
                                         L"};\n"
                                         L"print(f(1, 2, 3, 4, 5, 6), \" \", f(0, 0, 1, 2, 3, 4), newline);\n");
  host_.breakpoints.Set(document, 3, true);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{3, 3, document}));
  EXPECT_EQ(Immediate(L"s * 100000 + a * 10000 + b * 1000 + d * 100 + e * 10 + f"), L"612456\r\n");
  Immediate(L"e = 9");
  Immediate(L"s = 7");
  host_.breakpoints.Set(document, 3, false);
  RunToEnd(document);
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"7496 1234", kReady}));
}

TEST_F(ExecutionControlTest, ABreakInAMethodSeesItsParameterLocalAndFieldsAndWhatALineAssignsThem) {
  // A method that only computes and sets its instance's fields runs without a scope of its own
  // once its lookups are known: a break makes it below the member scope, where a line sees and
  // assigns the parameter, the local and the field, and the method goes on with what it assigned.
  const std::int32_t document = Document("main.orx",
                                         L"class Acc(start) {\n"
                                         L"  var total = start;\n"
                                         L"  function add(k) {\n"
                                         L"    var twice = k * 2;\n"
                                         L"    total = total + twice;\n"
                                         L"    return total;\n"
                                         L"  };\n"
                                         L"};\n"
                                         L"var a = Acc(100);\n"
                                         L"var i;\n"
                                         L"for (i = 1; i <= 4; i++) a.add(i);\n"
                                         L"print(a.total, newline);\n");
  host_.breakpoints.Set(document, 5, true);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{5, 5, document}));
  EXPECT_EQ(Immediate(L"total + twice * 10 + k"), L"121\r\n");
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(2), (SourcePosition{5, 5, document}));
  EXPECT_EQ(Immediate(L"total * 100 + twice * 10 + k"), L"10242\r\n");
  Immediate(L"twice = 50");
  Immediate(L"total = 1000");
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(3), (SourcePosition{5, 5, document}));
  EXPECT_EQ(Immediate(L"total + k"), L"1053\r\n");
  host_.breakpoints.Set(document, 5, false);
  RunToEnd(document);
  // 1000 + 50, then + 6 and + 8.
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"1064", kReady}));
}

TEST_F(ExecutionControlTest, AMethodWhoseVariableALineDropsAtABreakGoesOnWithItsInstance) {
  // From its second call on, the method runs on the instance its variable holds, without a hold
  // of the call's own until its scope is made: the break makes it, so the instance outlives a line
  // that drops the variable and makes objects enough for a collection.
  const std::int32_t document = Document("main.orx",
                                         L"class Acc(start) {\n"
                                         L"  var total = start;\n"
                                         L"  function add(k) {\n"
                                         L"    total = total + k;\n"
                                         L"    return total;\n"
                                         L"  };\n"
                                         L"};\n"
                                         L"var a = Acc(100);\n"
                                         L"var i;\n"
                                         L"var s = 0;\n"
                                         L"for (i = 1; i <= 3; i++) s = s + a.add(i);\n"
                                         L"print(s, \" \", a, newline);\n");
  host_.breakpoints.Set(document, 4, true);
  for (std::size_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(control_->Start(document));
    EXPECT_EQ(WaitForBreak(n), (SourcePosition{4, 5, document}));
  }
  host_.breakpoints.Set(document, 4, false);
  Immediate(L"a = 0");
  Immediate(L"var n; for (n = 0; n < 3000; n++) { var made = {n}; }");
  EXPECT_EQ(Immediate(L"total * 10 + k"), L"1033\r\n");
  RunToEnd(document);
  // 101, 103, then 106.
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"310 0", kReady}));
}

TEST_F(ExecutionControlTest, ABreakInALoopSeesTheVariablesOfItsPassAndWhatALineAssignsThem) {
  // A pass's variables live without a scope until a break needs one: there the pass's scope
  // shows them, and the pass reads what a line assigns.
  const std::int32_t document = Document("main.orx",
                                         L"var s = 0;\n"
                                         L"var i;\n"
                                         L"for (i = 0; i < 3; i++) {\n"
                                         L"  var v = i * 10;\n"
                                         L"  s = s + v;\n"
                                         L"}\n"
                                         L"print(s, newline);\n");
  host_.breakpoints.Set(document, 5, true);
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(1), (SourcePosition{5, 3, document}));
  EXPECT_EQ(Immediate(L"v + i"), L"0\r\n");
  ASSERT_TRUE(control_->Start(document));
  EXPECT_EQ(WaitForBreak(2), (SourcePosition{5, 3, document}));
  EXPECT_EQ(Immediate(L"v + i"), L"11\r\n");
  Immediate(L"v = 100");
  host_.breakpoints.Set(document, 5, false);
  RunToEnd(document);
  EXPECT_EQ(host_.OutputLines(), (std::vector<std::wstring>{kBanner, L"", L"120", kReady}));
}

TEST_F(ExecutionControlTest, AnImmediateLineWhileRunningIsDropped) {
  ASSERT_TRUE(control_->Start(Document("main.orx", kEndlessLoop)));
  ASSERT_TRUE(WaitForOutputLine(L"looping"));
  EXPECT_FALSE(control_->ExecuteImmediate(L"c"));
  StopAndWaitForEnd();
  EXPECT_EQ(host_.PaneText(kImmediatePane), L"");
}

TEST_F(ExecutionControlTest, StopDuringAnImmediateLineOverAPausedRunEndsBoth) {
  const std::int32_t document = Document("main.orx", kFourLines);
  host_.breakpoints.Set(document, 3, true);
  ASSERT_TRUE(control_->Start(document));
  WaitForBreak(1);
  ASSERT_TRUE(control_->ExecuteImmediate(L"while (1) { a = a; }"));
  ASSERT_TRUE(control_->WaitForRunState([](int state) { return state == kRunImmediate; }, kLongMs));
  EXPECT_EQ(control_->GetStatusText(), L"Imm");
  EXPECT_TRUE(control_->OnStop());
  ASSERT_TRUE(control_->WaitForImmediateEnd(kLongMs));
  const std::wstring immediate = host_.PaneText(kImmediatePane);
  EXPECT_TRUE(StartsWith(immediate, L"Immediate (1, ")) << platform::WideToUtf8(immediate);
  EXPECT_TRUE(EndsWith(immediate, L"User stop\r\n")) << platform::WideToUtf8(immediate);
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
  EXPECT_EQ(LastLine(), PathOf("main.orx") + L" (3, 1): User stop");
}

TEST_F(ExecutionControlTest, EvalRunsInTheGivenScope) {
  RunToEnd(Document("main.orx", L"var a = 1;\n"));
  CRootContext& root = control_->GetRootContext();
  SetSourcePosition(host_.GetFileIndex(PathOf("main.orx")), 1, 1);
  EXPECT_EQ(control_->Eval({L"var t = 6;", L"t * 7"}, &root).ToString(), L"42");
  ASSERT_EQ(root.variables.count(L"t"), 1u);
  EXPECT_EQ(root.variables.at(L"t").ToString(), L"6");
  EXPECT_ANY_THROW(control_->Eval({L"1 +"}, &root));
}

// --- Closing -------------------------------------------------------------------------------------

TEST_F(ExecutionControlTest, ClosingDuringAPauseEndsTheRunWithoutWritingAnything) {
  const std::int32_t document = Document("main.orx", kFourLines);
  host_.breakpoints.Set(document, 3, true);
  ASSERT_TRUE(control_->Start(document));
  WaitForBreak(1);
  const std::vector<std::wstring> before = host_.OutputLines();
  control_.reset();
  EXPECT_EQ(host_.OutputLines(), before);
}

TEST_F(ExecutionControlTest, ClosingDuringAnEndlessLoopEndsTheRun) {
  ASSERT_TRUE(control_->Start(Document("main.orx", kEndlessLoop)));
  ASSERT_TRUE(WaitForOutputLine(L"looping"));
  const std::vector<std::wstring> before = host_.OutputLines();
  control_.reset();
  EXPECT_EQ(host_.OutputLines(), before);
}

TEST_F(ExecutionControlTest, ClosingRightAfterStartWritesNoClosingLine) {
  const std::int32_t document = Document("main.orx", kEndlessLoop);
  for (int round = 0; round < 100; ++round) {
    ASSERT_TRUE(control_->Start(document)) << "round " << round;
    control_.reset();
    // The banner may have come out; nothing after the close began.
    for (const std::wstring& line : host_.OutputLines()) {
      ASSERT_FALSE(EndsWith(line, L"User stop")) << "round " << round;
      ASSERT_NE(line, kReady) << "round " << round;
    }
    control_ = CExecutionControl::Create(host_);
  }
}

}  // namespace
