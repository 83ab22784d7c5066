// Loops, `switch`, `break`, `continue` and `return` through the executing walker, including what
// reaches the top of a run when one of them leaves every loop and function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interp/script_run_fixture.h"

namespace {

// A script and what it prints.
struct PrintCase {
  const wchar_t* script;
  const wchar_t* output;
};

class WalkerControlFlowTest : public ScriptRunTest {
protected:
  void ExpectOutputs(const std::vector<PrintCase>& cases) {
    for (const PrintCase& c : cases) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.script)));
      EXPECT_EQ(Output(c.script), c.output);
    }
  }
};

TEST_F(WalkerControlFlowTest, WhileLoops) {
  ExpectOutputs({
      {L"var i = 0; while (i < 3) { print(i); i++; }", L"012"},
      {L"function x() { print(\"x\"); }; while (0) x();", L""},
      {L"var i = 0; while (1) { if (i == 2) break; print(i); i++; } print(\"/\", i);", L"01/2"},
      // Without braces the body is the single statement.
      {L"var i = 0; while (i < 3) i = i + 1; print(i);", L"3"},
      {L"while (0) ;", L""},
  });
  EXPECT_EQ(ProgramValue(L"while (0) 5;").GetType(), value::kEmpty);
  // The loop's value is that of its last completed pass.
  EXPECT_EQ(ProgramValue(L"var i = 0; while (i < 3) i = i + 1;").ToInt(), 3);
  EXPECT_EQ(ProgramValue(L"var i = 0; while (1) { if (i > 1) break; i++; }").GetType(), value::kEmpty);
}

TEST_F(WalkerControlFlowTest, ForLoops) {
  ExpectOutputs({
      {L"var i; for (i = 0; i < 3; i++) print(i);", L"012"},
      {L"for (var i = 0; i < 3; i++) print(i); print(\"/\", i);", L"012/3"},
      {L"var n = 0; for (;;) { if (n > 3) break; n++; } print(n);", L"4"},
      // The iterator does not run after a break.
      {L"var i; for (i = 0; ; i++) { if (i > 3) break; } print(i);", L"4"},
      {L"var i; var j; for (i = 0, j = 10; i < j; i += 3, j -= 3) print(i, \",\", j, \" \"); print(i);",
       L"0,10 3,7 6"},
      {L"function x() { print(\"x\"); }; for (x(); 0; x()) x();", L"x"},
  });
  EXPECT_EQ(ProgramValue(L"var s = 0; for (var i = 0; i < 4; i++) s = s + i;").ToInt(), 6);
}

TEST_F(WalkerControlFlowTest, EveryPassOfALoopBodyHasAFreshScope) {
  ExpectOutputs({
      {L"var i = 0; while (i < 3) { var t = i * 2; print(t); i++; }", L"024"},
      {L"for (var i = 0; i < 3; i++) var t = i;", L""},
  });
  EXPECT_EQ(Error(L"var i = 0; while (i < 2) var t = i++;\nprint(t);"),
            L"test.orx (2, 7): E119: Unknown variable: 't'");
  // The condition never sees the body's variables.
  EXPECT_EQ(Error(L"var i = 0; for (; i < 1 || t; i++) var t = 1;"),
            L"test.orx (1, 28): E119: Unknown variable: 't'");
  // A variable of the FOR_INIT lives on in the enclosing scope.
  EXPECT_EQ(Error(L"for (var i = 0; i < 3; i++) {}\nfor (var i = 0; i < 3; i++) {}"),
            L"test.orx (2, 14): E126: variable 'i' already declared");
}

TEST_F(WalkerControlFlowTest, ContinueStartsTheNextPassOfTheInnermostLoop) {
  ExpectOutputs({
      {L"for (var i = 0; i < 5; i++) { if (i == 2) continue; print(i); }", L"0134"},
      {L"var i = 0; while (i < 5) { i++; if (i % 2) continue; print(i); }", L"24"},
      {L"for (var i = 0; i < 3; i++) { for (var j = 0; j < 3; j++) { if (j == 1) continue; print(i, j, \" \"); } }",
       L"00 02 10 12 20 22 "},
      // Not caught by a switch: the enclosing loop goes on.
      {L"for (var i = 0; i < 3; i++) { switch (i) { case 1: continue; } print(i); }", L"02"},
      // It leaves a function called from the loop body.
      {L"function skip() { continue; }; for (var i = 0; i < 3; i++) { if (i == 1) skip(); print(i); }", L"02"},
      // The loop's value is not changed by a pass that continued.
      {L"for (var i = 0; i < 3; i++) continue;", L""},
      // From inside nested blocks and either branch of an `if`.
      {L"for (var i = 0; i < 4; i++) { { if (i == 1) { continue; } else { if (i == 2) { { continue; } } } } print(i); }",
       L"03"},
      {L"var i = 0; while (i < 4) { i++; { var t = i; if (t % 2) continue; print(t); } print(\"-\"); }", L"2-4-"},
  });
  EXPECT_EQ(ProgramValue(L"var i = 0; while (i < 4) { i++; if (i > 2) continue; i; }").GetType(), value::kEmpty);
}

TEST_F(WalkerControlFlowTest, BreakEndsTheInnermostLoopOrSwitch) {
  ExpectOutputs({
      {L"for (var i = 0; i < 3; i++) { for (;;) break; print(i); }", L"012"},
      {L"function stop() { break; }; var i = 0; while (1) { i++; if (i == 3) stop(); } print(i);", L"3"},
      {L"var i = 0; while (i < 3) { switch (i) { case 1: break; default: print(i); } i++; }", L"02"},
      // From nested blocks; only the innermost loop ends, and statements after it in the pass run.
      {L"for (var i = 0; i < 3; i++) { var j = 0; while (1) { { if (j == i) { break; } } j++; } print(j); }", L"012"},
      {L"var i = 0; while (1) { { i++; if (i < 3) { } else { { break; } } } print(i); } print(\"/\", i);",
       L"12/3"},
  });
  // The value of a pass cut short is dropped; the loop keeps the last completed one.
  EXPECT_EQ(ProgramValue(L"var i = 0; while (1) if (i++ == 2) break; else i;").ToInt(), 2);
}

TEST_F(WalkerControlFlowTest, MisplacedJumpsReachTheTopOfTheRun) {
  EXPECT_EQ(Run(L"print(\"a\"); break; print(\"b\");").error, L"Misplaced break");
  EXPECT_EQ(Run(L"print(\"a\"); continue; print(\"b\");").output, L"a");
  EXPECT_EQ(Run(L"print(\"a\"); continue; print(\"b\");").error, L"Misplaced continue");
  EXPECT_EQ(Run(L"if (1) continue;").error, L"Misplaced continue");
  EXPECT_EQ(Run(L"return 5;").error, L"Misplaced return");
  EXPECT_EQ(Run(L"switch (1) { case 1: continue; }").error, L"Misplaced continue");
  EXPECT_EQ(Run(L"function f() { break; }; f();").error, L"Misplaced break");
}

TEST_F(WalkerControlFlowTest, SwitchRunsEveryMatchingGroupWithoutFallThrough) {
  ExpectOutputs({
      {L"function a() { print(\"a\"); }; function b() { print(\"b\"); };\n"
       L"switch (1) { case 1: a(); case 2: b(); }",
       L"a"},
      {L"function a() { print(\"a\"); }; function b() { print(\"b\"); };\n"
       L"switch (1) { case 1: a(); case 1: b(); }",
       L"ab"},
      // Labels are evaluated in order, the default runs only when no group ran.
      {L"function l(n) { print(\"l\", n); return n; }; function d() { print(\"d\"); };\n"
       L"switch (3) { default: d(); case l(1): print(\"a\"); }",
       L"l1d"},
      {L"function l(n) { print(\"l\", n); return n; };\n"
       L"switch (1) { case 1: print(\"a\"); break; case l(2): print(\"b\"); }",
       L"a"},
      {L"function l(n) { print(\"l\", n); return n; };\n"
       L"switch (2) { case l(1): case l(2): case l(3): print(\"m\"); case l(4): print(\"x\"); }",
       L"l1l2l3ml4"},
      // A later default replaces an earlier one.
      {L"switch (9) { default: print(\"first\"); case 1: print(\"one\"); default: print(\"second\"); }", L"second"},
      {L"switch (2) { default: print(\"d\"); case 2: print(\"two\"); }", L"two"},
      {L"switch (\"x\") { case 'x': print(\"text\"); }", L"text"},
      {L"switch (5) { } print(\"after\");", L"after"},
      {L"switch (1) { case 1: }", L""},
      // The groups run in the scope of the switch.
      {L"switch (1) { case 1: var v = 4; } print(v);", L"4"},
  });
  // A label that cannot be compared with the selector fails after it was evaluated.
  EXPECT_EQ(Error(L"switch (1) {\n  case \"a\": print(1); }"),
            L"test.orx (2, 8): E102: This is not a valid type for operator '=='");
}

TEST_F(WalkerControlFlowTest, ReturnEndsTheFunctionWithOrWithoutAnException) {
  ExpectOutputs({
      {L"function g() { 5; }; print(g());", L"5"},
      {L"function h() { if (1) return 7; 8; }; print(h());", L"7"},
      {L"function k() { { return 9; } }; print(k());", L"9"},
      {L"function m() { var a = 1; }; print(m());", L"?"},
      {L"function n() { return; }; print(n());", L"?"},
      {L"function w() { var i = 0; while (1) { i++; if (i == 3) return i; } }; print(w());", L"3"},
      {L"function v() { for (var i = 0; ; i++) if (i == 4) return i * 10; }; print(v());", L"40"},
      {L"function s(x) { switch (x) { case 1: return \"one\"; } return \"other\"; }; print(s(1), s(2));", L"oneother"},
      {L"function e() { if (0) return 1; else return 2; print(\"never\"); }; print(e());", L"2"},
      {L"function p() { return 1; print(\"never\"); }; print(p());", L"1"},
      // A returned place is handed back as its value.
      {L"var t = 1; function r() { return t; }; var u = r(); u = 5; print(t);", L"1"},
      {L"function q() { var local = 3; local = 4; }; print(q());", L"4"},
      // Inside blocks, loops and nested blocks the value still reaches the caller.
      {L"function f(n) { if (n < 2) { return n; } return f(n - 1) + f(n - 2); }; print(f(10));", L"55"},
      {L"function g() { var i = 0; while (1) { i++; { if (i == 3) { return i * 100; } } } }; print(g());", L"300"},
      {L"function h() { for (var i = 0; ; i++) { print(i); if (i == 2) { { return \"x\" + i; } } } }; print(h());",
       L"012x2"},
      {L"function p() { { var a = 5; return a; } }; var r = p(); print(r);", L"5"},
      // A `return` in braces in a class body leaves through the call that made the instance.
      {L"class K() { if (1) { return 5; } print(\"k\"); };\n"
       L"function make() { var k = K(); print(\"after\"); return 7; }; print(make());",
       L"5"},
  });
}

}  // namespace
