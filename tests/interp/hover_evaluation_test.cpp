// Data tips over the kept tree of a real run: what the tip shows at a position, when there is no
// tip, and that pointing at the script changes no variable and writes no output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interp/execution_control.h"
#include "interp/hover_evaluation.h"
#include "script/factory.h"
#include "script/global_mutexes.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"
#include "tests/interp/execution_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr platform::Milliseconds kLongMs = 30000;

// The lines of a script, joined with line breaks.
std::wstring Script(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\n";
  return text;
}

// One pointer position and the tip expected there.
struct TipCase {
  int line;
  const wchar_t* needle;
  int occurrence;
  std::wstring tip;
};

class HoverEvaluationTest : public ::testing::Test {
protected:
  ~HoverEvaluationTest() override {
    control_.reset();
    SetSourcePosition(-1, -1, -1);
  }

  // Writes the script as a document and runs it to its end.
  void RunToEnd(const std::vector<std::wstring>& lines) {
    lines_ = lines;
    document_ = Document(lines);
    ASSERT_TRUE(control_->Start(document_));
    ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
    ASSERT_EQ(control_->GetRunState(), kRunIdle);
    ASSERT_TRUE(control_->LastRunSucceeded()) << platform::WideToUtf8(host_.PaneText(kOutputPane));
  }

  std::int32_t Document(const std::vector<std::wstring>& lines) {
    return host_.GetFileIndex(folder_.Write("main.orx", Script(lines)));
  }

  // The position of the nth occurrence (from 0) of needle on a line of the script (from 1).
  SourcePosition At(int line, const std::wstring& needle, int occurrence = 0) const {
    const std::wstring& text = lines_.at(static_cast<std::size_t>(line - 1));
    std::size_t found = text.find(needle);
    for (int i = 0; i < occurrence && found != std::wstring::npos; ++i) found = text.find(needle, found + 1);
    EXPECT_NE(found, std::wstring::npos) << platform::WideToUtf8(needle);
    return SourcePosition{line, static_cast<std::int32_t>(found) + 1, document_};
  }

  std::wstring Tip(const SourcePosition& position) { return EvaluateHover(*control_, position); }

  void ExpectTips(const std::vector<TipCase>& cases) {
  for (const TipCase& c : cases)
    EXPECT_EQ(Tip(At(c.line, c.needle, c.occurrence)), c.tip)
        << "line " << c.line << " at '" << platform::WideToUtf8(c.needle) << "' #" << c.occurrence;
  }

  // The text of a root variable's value; "<none>" when nothing defines it.
  std::wstring Variable(const std::wstring& name) {
    value found;
    if (!control_->GetRootContext().Lookup(name, found, 0, true)) return L"<none>";
    return found.ToString();
  }

  CTempFolder folder_;
  CTestExecutionHost host_;
  ScopedMainFrame frame_{host_};
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
  std::vector<std::wstring> lines_;
  std::int32_t document_ = -1;
};

// --- The walk's order: assignments, calls and declarations ----------------------------------------

TEST_F(HoverEvaluationTest, TipsAfterARunFollowTheOrderOfTheWalk) {
  RunToEnd({
      L"var a = 2; var b = 3; var x = 0;",
      L"x = a + b;",
      L"print(a + b, x);",
      L"class C(n) { var m = n; }; var y = C(1);",
  });
  const std::vector<TipCase> cases = {
      // The assignment node is the target's; its right-hand side begins beyond the pointer.
      {2, L"x", 0, L""},
      {2, L"a", 0, L"2"},
      // After the right-hand side, the target (left of the pointer) is evaluated last.
      {2, L"b", 0, L"5"},
      {3, L"print", 0, L"function print"},
      {3, L"a", 0, L"function print = 2"},
      {3, L"b", 0, L"function print = 5"},
      {3, L"x", 0, L"function print = 5"},
      {4, L"C", 0, L"class C = C"},
      {4, L"class", 0, L"class C = C"},
      {4, L"C", 1, L"function = class C::(User defined method)"},
      {1, L"b", 0, L"b = 3"},
      {1, L"var", 0, L"a = 2"},
  };
  ExpectTips(cases);
}

TEST_F(HoverEvaluationTest, TipsOfExpressionKindsAndWhereThereIsNone) {
  RunToEnd({
      L"var i = 4; var arr = array(1, 2, 3); var v = 0;",
      L"function f(k) { return k * 2; };",
      L"i++;",
      L"v = {i, 7, 9};",
      L"f(1);",
      L"arr.append(4);",
      L"if (0) {",
      L"  if (zz > 0) { }",
      L"  if (self > 0) { }",
      L"  if (rand() > 0) { }",
      L"  print(1 / 0);",
      L"  v = i > 2 ? 1 : 2;",
      L"  print(i > 2 ? 1 : 2);",
      L"}",
      L"var total = i +",
      L"  v;",
      L"// a comment",
  });
  const std::wstring array = Variable(L"arr");
  const std::vector<TipCase> cases = {
      // The value before the increment's walk, and after: nothing was incremented.
      {3, L"i", 0, L"5"},
      // A brace list builds nothing; it carries the position of its "{", so its elements count.
      {4, L"7", 0, L"7"},
      {4, L"v", 0, L""},
      {5, L"f", 0, L"function = " + Variable(L"f")},
      {6, L"append", 0, L"method " + array + L".append"},
      {6, L"arr", 0, array},
      // Names that are not defined, self and rand raise nothing.
      {8, L"zz", 0, L"zz"},
      {9, L"self", 0, L"self"},
      {10, L"rand", 0, L"0"},
      {11, L"1", 0, L"function print = 1"},
      // Division by zero ends the walk without a tip.
      {11, L"0", 0, L""},
      // The conditional has no tip, from its condition on; as an argument it ends the argument
      // list, which is passed over.
      {12, L"v", 0, L""},
      {12, L"i", 0, L""},
      {13, L"i", 0, L"function print"},
      {15, L"i", 0, L"total = 5"},
      // An expression that began on an earlier line is not evaluated.
      {16, L"v", 0, L""},
      {17, L"a comment", 0, L""},
      // In the indentation before the first statement of a line.
      {9, L" ", 0, L""},
  };
  ExpectTips(cases);
  EXPECT_EQ(Tip(SourcePosition{20, 1, document_}), L"") << "after the end of the program";
  EXPECT_EQ(Tip(SourcePosition{3, 1, document_ + 1}), L"") << "in a file the run did not read";
}

// A chain of binary operators is walked down its left edge in a loop: a tip anywhere in a sum of
// a hundred thousand terms is the sum up to the pointer, as in a short one.
TEST_F(HoverEvaluationTest, TipsInsideLongChainsAreTheValueUpToThePointer) {
  std::wstring ones = L"s = 1";
  for (int i = 1; i < 100000; ++i) ones += L" + 1";
  RunToEnd({
      L"var a = 2; var b = 3; var s = 0; var x = 0;",
      L"x = a * b + a - b * b + a;",
      ones + L";",
  });
  ExpectTips({
      {2, L"b", 0, L"6"},
      {2, L"+", 0, L"6"},
      {2, L"a", 1, L"8"},
      {2, L"b", 1, L"3"},
      {2, L"b", 2, L"-1"},
      {2, L"a", 2, L"1"},
      {3, L"1", 0, L"1"},
      {3, L"1", 1, L"2"},
      {3, L"1", 50000, L"50001"},
      {3, L"1", 99999, L"100000"},
  });
}

TEST_F(HoverEvaluationTest, EmptyBranchesAndLoopBodiesKeepTheWalkGoing) {
  RunToEnd({
      L"var k = 0; var m = 0;",
      L"if (k) ; else m = k + 3;",
      L"while (0) ;",
      L"for (; 0;) ;",
      L"if (1) ; else ;",
      L"while (0) { continue; }",
      L"var n = m + 1;",
  });
  const std::vector<TipCase> cases = {
      {2, L"k", 1, L"0"},
      {2, L"3", 0, L"3"},
      {7, L"m", 0, L"n = 3"},
  };
  ExpectTips(cases);
}

// --- Built-in classes, functions, objects and members ----------------------------------------------

// A State's equation is script code: a tip shows the value the State holds and runs nothing.
TEST_F(HoverEvaluationTest, AStateShowsItsValueWithoutEvaluating) {
  RunToEnd({
      L"var calls = 0;",
      L"function tick() { calls = calls + 1; return 5; };",
      L"var s = State(tick());",
      L"if (0) { print(s.value); }",
  });
  EXPECT_EQ(Tip(At(4, L"value")), L"property State.value = 0");
  EXPECT_EQ(Variable(L"calls"), L"0");
}

TEST_F(HoverEvaluationTest, BuiltInsAreDescribedAndNotRun) {
  RunToEnd({
      L"var i = 4; var arr = array(1, 2); var u = factory.useDegrees; var q = 0;",
      L"if (0) {",
      L"  q = Box(i, arr);",
      L"  q = solve(i, arr);",
      L"  q = pitchYawRollToQuaternion(i, 1, 2);",
      L"  print(scene, factory);",
      L"  q = arr.size;",
      L"  print(i.append(1));",
      L"}",
  });
  const std::wstring factory = value(static_cast<CScriptObject*>(control_->GetRootContext().GetFactory())).ToString();
  const std::vector<TipCase> cases = {
      {1, L"useDegrees", 0, L"property " + factory + L".useDegrees = " + Variable(L"u")},
      {1, L"factory", 0, L"object factory"},
      {1, L"arr", 0, L"arr = " + Variable(L"arr")},
      {3, L"Box", 0, L"class Box"},
      {3, L"i", 0, L"class Box = 4"},
      {4, L"solve", 0, L"class solve"},
      // The first argument ends the search before the function is described.
      {5, L"pitchYawRollToQuaternion", 0, L"pitchYawRollToQuaternion"},
      {5, L"1", 0, L"1"},
      {6, L"scene", 0, L"object scene"},
      {6, L"factory", 0, L"object factory"},
      // A property that the object does not have.
      {7, L"size", 0, L""},
      // A method of a value without object is passed over.
      {8, L"append", 0, L"function print = 4"},
  };
  ExpectTips(cases);
}

// --- Nothing changes -----------------------------------------------------------------------------

TEST_F(HoverEvaluationTest, PointingAnywhereChangesNoVariableAndWritesNoOutput) {
  RunToEnd({
      L"var a = 2; var b = 3; var x = 0; var n = 0; var arr = array(1, 2);",
      L"function f(k) { n = n + k; print(\"called\"); return k; };",
      L"class C(p) { n = n + p; };",
      L"x = a + b; x += f(2); n++; arr.append(a);",
      L"print(a + b, x, f(1)); var c = C(5); srand(a);",
      L"x = {a, b}; arr[0] = 7; a -= 1;",
  });
  const std::wstring output = host_.PaneText(kOutputPane);
  const std::vector<std::wstring> names = {L"a", L"b", L"x", L"n", L"arr"};
  std::vector<std::wstring> before;
  for (const std::wstring& name : names) before.push_back(Variable(name));

  for (int line = 1; line <= static_cast<int>(lines_.size()); ++line)
    for (int column = 1; column <= static_cast<int>(lines_[line - 1].size()) + 1; ++column)
      Tip(SourcePosition{line, column, document_});

  EXPECT_EQ(host_.PaneText(kOutputPane), output);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Variable(names[i]), before[i]) << platform::WideToUtf8(names[i]);
  // The array's elements too: neither `append` nor the indexed assignment ran again.
  value array;
  ASSERT_TRUE(control_->GetRootContext().Lookup(L"arr", array, 0, true));
  value count;
  value::Index(value(std::int32_t{0}), nullptr, array, count, 0);
  EXPECT_EQ(count.ToString(), L"7");
  EXPECT_EQ(Tip(At(4, L"append")), L"method " + Variable(L"arr") + L".append");
}

// --- When there is no tip ------------------------------------------------------------------------

TEST_F(HoverEvaluationTest, NoTipBeforeTheFirstRunNorWhileRunningButWhilePaused) {
  EXPECT_EQ(Tip(SourcePosition{1, 1, 10}), L"") << "no kept tree yet";

  lines_ = {L"var c = 1;", L"c = 2;", L"c = 3; print(\"looping\", newline); while (1) { c = 3; }"};
  document_ = Document(lines_);
  host_.breakpoints.Set(document_, 2, true);
  ASSERT_TRUE(control_->Start(document_));
  ASSERT_TRUE(control_->WaitForRunState([](int state) { return state == kRunBreak; }, kLongMs));
  // Paused before `c = 2`: the values of the paused run.
  EXPECT_EQ(Tip(At(1, L"c")), L"c = 1");

  host_.breakpoints.Set(document_, 2, false);
  ASSERT_TRUE(control_->Start(document_));
  ASSERT_TRUE(host_.WaitUntil([&] {
    for (const std::wstring& line : host_.OutputLines())
      if (line == L"looping") return true;
    return false;
  }));
  EXPECT_EQ(control_->GetRunState(), kRunRunning);
  EXPECT_EQ(Tip(At(1, L"c")), L"");

  EXPECT_TRUE(control_->OnStop());
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(Tip(At(1, L"c")), L"c = 3") << "idle after the run: the values it left";
}

TEST_F(HoverEvaluationTest, NamesAreLookedUpInTheRootContextAlsoWhilePausedInABlock) {
  lines_ = {L"var g = 1;", L"{", L"  var inner = 5;", L"  print(inner, g);", L"}"};
  document_ = Document(lines_);
  host_.breakpoints.Set(document_, 4, true);
  ASSERT_TRUE(control_->Start(document_));
  ASSERT_TRUE(control_->WaitForRunState([](int state) { return state == kRunBreak; }, kLongMs));
  // The block's own variable is not in the root context (a name not found shows itself); the
  // root's variable is.
  EXPECT_EQ(Tip(At(3, L"inner")), L"");
  EXPECT_EQ(Tip(At(4, L"inner")), L"function print = inner");
  EXPECT_EQ(Tip(At(4, L"g")), L"function print = 1");
  EXPECT_TRUE(control_->OnStop());
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
}

TEST_F(HoverEvaluationTest, NoTipWhileAnotherThreadHoldsTheSceneMutex) {
  RunToEnd({L"var a = 2;"});
  ASSERT_EQ(Tip(At(1, L"a")), L"a = 2");
  platform::Event held{platform::Event::ResetMode::Manual};
  platform::Event release{platform::Event::ResetMode::Manual};
  std::thread holder([&] {
    const CMutexLock lock(g_sceneMutex);
    held.Set();
    release.Wait(kLongMs);
  });
  ASSERT_EQ(held.Wait(kLongMs), platform::WaitResult::Signalled);
  EXPECT_EQ(Tip(At(1, L"a")), L"");
  release.Set();
  holder.join();
  EXPECT_EQ(Tip(At(1, L"a")), L"a = 2");
}

}  // namespace
