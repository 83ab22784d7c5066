// Expressions through the executing walker: literals, operators in the parser's precedence, the
// order of evaluation, assignments and places, arrays, indexing, member access, output, and the
// errors with the position of the last node entered.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/array.h"
#include "tests/interp/script_run_fixture.h"

namespace {

// A script and what it prints.
struct PrintCase {
  const wchar_t* script;
  const wchar_t* output;
};

// A script and the error line that ends it.
struct ErrorCase {
  const wchar_t* script;
  const wchar_t* error;
};

class WalkerExpressionTest : public ScriptRunTest {
protected:
  void ExpectOutputs(const std::vector<PrintCase>& cases) {
    for (const PrintCase& c : cases) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.script)));
      EXPECT_EQ(Output(c.script), c.output);
    }
  }
  void ExpectErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.script)));
      EXPECT_EQ(Error(c.script), c.error);
    }
  }
};

TEST_F(WalkerExpressionTest, LiteralsSaturateAndCharactersAreTexts) {
  ExpectOutputs({
      {L"print(2147483647, \" \", 2147483648, \" \", 99999999999999999999);", L"2147483647 2147483647 2147483647"},
      {L"print(-2147483648);", L"-2147483647"},
      {L"print(0xFFFFFFFF, \" \", 0x80000000, \" \", 0x7FFFFFFF, \" \", 0x10, \" \", 0XaB);",
       L"2147483647 2147483647 2147483647 16 171"},
      {L"print(1.5, \" \", .25, \" \", 2e3, \" \", 1.5e-3);", L"1.5 0.25 2e+03 0.0015"},
      {L"print(1e999 > 1e308, \" \", 1e-999 == 0);", L"1 1"},
      {L"print('a' == \"a\", \" \", 'a' + 1, \" \", '\\n' == newline);", L"1 a1 1"},
      {L"print(true, false, \"\\ttab\");", L"10\ttab"},
      {L"print(FACE_TOP, \" \", GRAPH_ON_SIM, \" \", SIM_RK1, \" \", SIM_RK4A, \" \", DETECT_COLLISION_ALL, \" \", "
       L"SYNC_ALWAYS, \" \", VT_LOOP);",
       L"4 4096 1 5 65535 2 256"},
      {L"print(version);", L"1,5,0,3"},
  });
}

TEST_F(WalkerExpressionTest, OperatorsFollowTheParsersGrouping) {
  ExpectOutputs({
      {L"print(1 / 2 * 4, \" \", 1 * 4 / 2, \" \", 7 % 4 * 2, \" \", 8 / 2 / 2);", L"0 2 7 2"},
      {L"print(1 + 2 * 3 - 4, \" \", (1 + 2) * 3, \" \", 10 - 3 - 2);", L"3 9 5"},
      {L"print(1 << 4 >> 2, \" \", 6 & 3 | 8 ^ 1, \" \", ~0, \" \", !0, !5);", L"4 11 -1 10"},
      {L"print(1 < 2 == 1, \" \", 2 <= 1, 2 >= 2, 3 > 2, 3 != 3);", L"1 0110"},
      {L"print(1 && 0 || 1, \" \", 0 ? 5 : 1 ? 6 : 7);", L"1 6"},
      {L"print(+\"text\", \" \", -3 + 1, \" \", 7.0 / 2);", L"text -2 3.5"},
  });
}

TEST_F(WalkerExpressionTest, OperandsAreEvaluatedLeftToRightWithoutShortCircuit) {
  ExpectOutputs({
      {L"function f(t) { print(t); return 1; }; f(\"a\") + f(\"b\") * f(\"c\");", L"abc"},
      {L"function f(t) { print(t); return 0; }; f(\"a\") && f(\"b\"); f(\"c\") || f(\"d\");", L"abcd"},
      {L"function f(t) { print(t); return 1; }; var c = 0; c ? f(\"t\") : f(\"f\"); c = 1; c ? f(\"t\") : f(\"f\");",
       L"ft"},
      // The callee before the arguments, all arguments before the call.
      {L"function g(a, b) { print(\"g\", a, b); }; function p(t) { print(t); return t; };\n"
       L"function q() { print(\"q\"); return g; }; q()(p(1), p(2));",
       L"q12g12"},
  });
}

TEST_F(WalkerExpressionTest, AssignmentsEvaluateTheirRightSideFirst) {
  ExpectOutputs({
      // g runs before f; a[f()] is the place written.
      {L"var a = {0, 0};\nfunction f() { print(\"f\"); return 1; };\nfunction g() { print(\"g\"); return 7; };\n"
       L"a[f()] = g(); print(a);",
       L"gf{0, 7}"},
      {L"var a; var b; a = b = 3; print(a, b);", L"33"},
      {L"var a; var b; (a = b) = 4; print(a, \"/\", b);", L"4/?"},
      {L"print(5 = 3);", L"3"},
      {L"var x = 10; x += 2; print(x); x -= 4; print(\" \", x); x *= 3; print(\" \", x); x /= 5; print(\" \", x); "
       L"x %= 3; print(\" \", x);",
       L"12 8 24 4 1"},
      {L"var s = \"a\"; s += 1; print(s);", L"a1"},
  });
}

TEST_F(WalkerExpressionTest, PostfixIncrementChangesThePlaceAndYieldsIt) {
  ExpectOutputs({
      {L"var x = 1; x++; print(x); x--; x--; print(\" \", x);", L"2 0"},
      // The result is the place itself, read after the change.
      {L"var x = 1; var y = x++; print(x, y);", L"21"},
      {L"var a = {1, 2.5}; a++; print(a); a[0]--; print(a);", L"{2, 3.5}{1, 3.5}"},
  });
  EXPECT_EQ(Error(L"var t = \"s\"; t++;"), L"test.orx (1, 14): E102: This is not a valid type for operator '+='");
}

TEST_F(WalkerExpressionTest, ArraysAreSharedObjects) {
  ExpectOutputs({
      {L"print({}, \" \", array(), \" \", {1, \"t\", {2.5}}, \" \", array(1, \"x\"));",
       L"{ } { } {1, t, {2.5}} {1, x}"},
      {L"var a = {1, 2}; var b = a; b[0] = 5; print(a[0]);", L"5"},
      {L"var a = {1, 2, 3}; print(a[1.6], a[0.4]);", L"31"},
      {L"var m = {{1, 2}, {3, 4}}; m[1][0] = 9; print(m);", L"{{1, 2}, {9, 4}}"},
      {L"var e = 1; var a = {e, e}; e = 2; print(a);", L"{1, 1}"},
  });
}

TEST_F(WalkerExpressionTest, ArraysAreRegisteredWithTheRoot) {
  const std::size_t before = root_.GetRegisteredCount();
  Output(L"var a = {1, 2}; var b = array(3);");
  EXPECT_EQ(root_.GetRegisteredCount(), before + 2);
}

TEST_F(WalkerExpressionTest, PrintWritesEachCallWithCrLfLineBreaks) {
  Output(L"print(\"a\\rb\\nc\\r\\nd\", newline); print(); print(print(\"x\"));");
  const std::vector<FakeMainFrame::OutputCall> calls = frame_.Outputs();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].text, L"a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(calls[1].text, L"");
  EXPECT_EQ(calls[2].text, L"x");
  EXPECT_EQ(calls[3].text, L"0");  // print yields the integer 0
  for (const FakeMainFrame::OutputCall& call : calls) {
    EXPECT_EQ(call.pane, kOutputPane);
    EXPECT_FALSE(call.clearFirst);
  }
}

TEST_F(WalkerExpressionTest, ErrorsCarryThePositionOfTheLastNodeEntered) {
  ExpectErrors({
      {L"var a = 1;\nprint(b);", L"test.orx (2, 7): E119: Unknown variable: 'b'"},
      // The divisor was the last node entered before the operator failed.
      {L"print(1 +\n  2 / 0);", L"test.orx (2, 7): E101: Divide by zero on operator '/'"},
      {L"var s = \"t\";\nprint(1 + 2 * -s);", L"test.orx (2, 16): E102: This is not a valid type for operator '-'"},
      // The right-hand side is evaluated (and prints) before the unknown target fails.
      {L"print(\"r\");\n  x = 5;", L"test.orx (2, 3): E119: Unknown variable: 'x'"},
      {L"print(1.5 && 1);", L"test.orx (1, 14): E102: This is not a valid type for operator '&&'"},
      {L"var t = {1, 2, 3};\nprint(t[3]);", L"test.orx (2, 9): E136: Index '3' is out of bounds"},
      {L"var t = {1, 2, 3}; t[-1];", L"test.orx (1, 23): E136: Index '-1' is out of bounds"},
      {L"var n = 5; n[0];", L"test.orx (1, 14): E132: Cannot apply index to non-object"},
      {L"var n = 3; n(1);", L"test.orx (1, 14): E130: Value does not evaluate to a function"},
      {L"var n = 5; n.foo;",
       L"test.orx (1, 12): E134: Value does not evaluate to an object for referring to member 'foo'"},
      {L"var a = {1};\na.foo;", L"test.orx (2, 1): E119: Unknown variable: 'foo'"},
      {L"var a = {1}; a.\"count\";", L"test.orx (1, 14): E119: Unknown variable: 'count'"},
      {L"self;", L"test.orx (1, 1): E121: Misplaced <self> expression"},
      {L"print(-\"text\");", L"test.orx (1, 8): E102: This is not a valid type for operator '-'"},
  });
}

// Elements read where they lie (an operand indexed by names and literals, in a loop, where the
// names are found where they were) give what their copies give, in either form of the array, and
// an operator that fails shows the position that evaluating the element would have left current.
TEST_F(WalkerExpressionTest, ElementOperandsReadInPlaceGiveWhatCopiesGive) {
  ExpectOutputs({
      // Numbers appended, a brace list, texts, nested rows and an index that is a double.
      {L"var a = array(); var b = {2, 2.5, \"t\", {1}}; var i; var s = 0;\n"
       L"for (i = 0; i < 3; i++) a.append(i * 2 + 1);\n"
       L"for (i = 0; i < 3; i++) s = s + a[i] * b[i - i] - a[i] / b[1];\n"
       L"print(s, \" \", b[2] + a[1], \" \", b[3] + b[3], \" \", a[1.6] * a[0.4]);",
       L"14.4 t3 {2} 5"},
      {L"var m = {{1, 2}, {3, 4}}; var i; var j; var s = 0;\n"
       L"for (i = 0; i < 2; i++) for (j = 0; j < 2; j++) s = s + m[i][j] * m[j][i];\n"
       L"print(s);",
       L"29"},
      // An operand that assigns the element is evaluated in its turn: the other reads before it.
      {L"var a = {1, 2}; var k; var r = 0; for (k = 0; k < 2; k++) r = r + a[0] * (a[0] = 3); print(r, a);",
       L"12{3, 2}"},
      {L"var a = array(); a.append(2147483647); var k; for (k = 0; k < 2; k++) print(a[0] + a[0], \" \");",
       L"-2 -2 "},
  });
  ExpectErrors({
      // The divisor's index was the last node entered.
      {L"var a = {4, 2, 0}; var i;\nfor (i = 0; i < 3; i++) print(a[0] / a[i]);",
       L"test.orx (2, 40): E101: Divide by zero on operator '/'"},
      {L"var a = array(); a.append(4); a.append(0); var i;\nfor (i = 0; i < 2; i++) print(a[1 - i] % a[i]);",
       L"test.orx (2, 44): E101: Divide by zero on operator '%'"},
      // Out of bounds, and a container that is no array, report as the element's evaluation does.
      {L"var a = {1, 2}; var i;\nfor (i = 0; i < 3; i++) print(a[i] + a[i]);",
       L"test.orx (2, 33): E136: Index '2' is out of bounds"},
      {L"var n = 5; var i;\nfor (i = 0; i < 2; i++) print(n + n[i]);",
       L"test.orx (2, 37): E132: Cannot apply index to non-object"},
  });
}

// Assigning an element of an array that keeps values writes that element, through a reference
// that later assignments in the same expression are seen through, and in either form an error
// after the place was found leaves the element as it was.
TEST_F(WalkerExpressionTest, ElementAssignmentsWriteThroughTheirPlace) {
  ExpectOutputs({
      {L"var a = {1, 2}; var i; for (i = 0; i < 2; i++) a[i] = a[i] * 10; print(a);", L"{10, 20}"},
      {L"var a = {1, 2}; var k; for (k = 0; k < 2; k++) print((a[0] = 7) + (a[0] = 8), a);", L"16{8, 2}16{8, 2}"},
      {L"var m = {{1, 2}, {3, 4}}; var i; for (i = 0; i < 2; i++) m[i][i] = m[i][1 - i] + 0.5; print(m);",
       L"{{2.5, 2}, {3, 3.5}}"},
      {L"var a = {1, 2}; var i; for (i = 0; i < 2; i++) a[i] = \"t\"; a[0] = a; print(a);", L"{{...}, t}"},
  });
  EXPECT_EQ(Error(L"var a = {1, 2}; var i;\nfor (i = 0; i < 3; i++) a[i] = i;"),
            L"test.orx (2, 27): E136: Index '2' is out of bounds");
  EXPECT_EQ(Output(L"var a = {1, 2}; var i; for (i = 0; i < 2; i++) a[i] = -0.0; print(a);"), L"{-0, -0}");
}

// An array filled by appending numbers stays in its form for numbers when statements assign,
// step or compound-assign its elements (by names and literals, in a loop, where the names are
// found where they were), with every type and bit an assignment to a value would leave; anything
// the list cannot keep turns it into values, and a failed assignment changes nothing.
class WalkerNumberElementTest : public WalkerExpressionTest {
protected:
  // Whether the root variable holds an array still kept as numbers.
  bool InNumberForm(const wchar_t* name) {
    CScriptObject* object = RootVariable(name).ToObject();
    return object && object->IsArray() && static_cast<CArray*>(object)->InNumberForm();
  }
  static constexpr const wchar_t* kFill = L"var a = array(); var i; for (i = 0; i < 4; i++) a.append(i);\n";
};

TEST_F(WalkerNumberElementTest, StatementsChangeElementsInTheList) {
  struct Case {
    const wchar_t* statements;
    const wchar_t* output;
  } cases[] = {
      {L"for (i = 0; i < 4; i++) a[i] = a[i] * 0.5;", L"{0, 0.5, 1, 1.5}"},
      {L"for (i = 0; i < 4; i++) { a[i] += 2; a[i] *= -1; a[i]++; }", L"{-1, -2, -3, -4}"},
      {L"for (i = 0; i < 2; i++) { a[i] = -0.0; a[i + 2] = 2147483647; } for (i = 2; i < 4; i++) a[i]++;",
       L"{-0, -0, -2147483648, -2147483648}"},
      {L"for (i = 0; i < 4; i++) { a[i] = 7; a[i] /= 2; a[i] %= 3; }", L"{0, 0, 0, 0}"},
      {L"var k = 1; for (i = 0; i < 2; i++) print(a[k]++, a[k]--, \" \");", L"12 12 {0, 1, 2, 3}"},
      // Aliases share the list; an element's value through an alias reads it.
      {L"var b = a; for (i = 0; i < 4; i++) b[i] = i * 10; print(a[3], \" \");", L"30 {0, 10, 20, 30}"},
      // A function's parameter refers to the same array.
      {L"function f(v, n) { var j; for (j = 0; j < n; j++) v[j] = v[j] * v[j]; }; f(a, 4);", L"{0, 1, 4, 9}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.statements)));
    EXPECT_EQ(Output(std::wstring(kFill) + c.statements + L" print(a);"), c.output);
    EXPECT_TRUE(InNumberForm(L"a"));
  }
  // Integers stay integers and doubles keep their bits.
  Output(std::wstring(kFill) + L"for (i = 0; i < 2; i++) { a[i] = 0.1 * 3; a[i + 2] = -5; }");
  const value stored[] = {value(0.1 * 3), value(std::int32_t{-5})};
  CArray& a = *static_cast<CArray*>(RootVariable(L"a").ToObject());
  value element;
  for (std::int32_t i = 0; i < 4; ++i) {
    a.ElementAt(element, i, 0);
    EXPECT_EQ(element.GetType(), stored[i / 2].GetType());
    if (element.GetType() == value::kDouble) EXPECT_EQ(std::bit_cast<std::uint64_t>(element.ToDouble()),
                                                       std::bit_cast<std::uint64_t>(0.1 * 3));
    else EXPECT_EQ(element.ToInt(), -5);
  }
}

TEST_F(WalkerNumberElementTest, WhatTheListCannotKeepTurnsItIntoValues) {
  const wchar_t* cases[][2] = {
      {L"for (i = 0; i < 4; i++) a[i] = \"t\";", L"{t, t, t, t}"},
      {L"var o = {1}; for (i = 0; i < 2; i++) a[i] = o;", L"{{1}, {1}, 2, 3}"},
      {L"var e; for (i = 0; i < 2; i++) a[i] = e;", L"{?, ?, 2, 3}"},
      {L"for (i = 0; i < 2; i++) a[i] %= \"x\";", L"{?, ?, 2, 3}"},
      // The value of an assignment used as an operand refers to the element.
      {L"for (i = 0; i < 2; i++) print((a[0] = i + 5) + (a[0] = 20), \" \");", L"40 40 {20, 1, 2, 3}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c[0])));
    EXPECT_EQ(Output(std::wstring(kFill) + c[0] + L" print(a);"), c[1]);
    EXPECT_FALSE(InNumberForm(L"a"));
  }
}

TEST_F(WalkerNumberElementTest, AFailedAssignmentLeavesTheElement) {
  // Each fails in a loop's second pass, where the element is found in place.
  EXPECT_EQ(Error(std::wstring(kFill) + L"for (i = 0; i < 4; i++) {\n  a[i] = 9; a[i] /= i - 1; }"),
            L"test.orx (3, 15): E101: Divide by zero on operator '/='");
  EXPECT_EQ(RootVariable(L"a").ToString(), L"{-9, 9, 2, 3}");
  EXPECT_TRUE(InNumberForm(L"a"));
  EXPECT_EQ(Error(std::wstring(kFill) + L"var o = 1; for (i = 0; i < 4; i++) { a[i] -= o; o = {1}; }"),
            L"test.orx (2, 40): E102: This is not a valid type for operator '-='");
  EXPECT_EQ(RootVariable(L"a").ToString(), L"{-1, 1, 2, 3}");
  EXPECT_TRUE(InNumberForm(L"a"));
  EXPECT_EQ(Error(std::wstring(kFill) + L"for (i = 0; i < 5; i++) a[i] = i + 1;"),
            L"test.orx (2, 27): E136: Index '4' is out of bounds");
  EXPECT_EQ(RootVariable(L"a").ToString(), L"{1, 2, 3, 4}");
}

// first, then n times link: a chain of n operators.
std::wstring Chain(const std::wstring& first, const std::wstring& link, int n) {
  std::wstring text = first;
  for (int i = 0; i < n; ++i) text += link;
  return text;
}

// A chain of binary operators as long as a generated polynomial runs down its left edge in a loop:
// it gives what the same chain gives step by step, to the bit, wherever it stands.
TEST_F(WalkerExpressionTest, LongChainsOfOperatorsGiveTheirClosedForms) {
  std::wstring series = L"1";
  for (int k = 2; k <= 60000; ++k) series += L" + " + std::to_wstring(k);
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      // 1 + 2 + ... + n = n (n + 1) / 2.
      {L"print(" + series + L");", L"1800030000"},
      {L"print(" + Chain(L"1", L" - 1 + 1", 50000) + L");", L"1"},
      {L"print(" + Chain(L"1", L" * 1", 100000) + L" + " + Chain(L"2", L" * 1", 100000) + L");", L"3"},
      {L"print(" + Chain(L"1", L" < 2", 100000) + L", " + Chain(L"0", L" || 0", 100000) + L");", L"10"},
      // A sum of doubles rounds at every step, left to right, as a loop's does.
      {L"var s = 0; for (var i = 0; i < 100000; i++) s = s + 0.1;\nprint(s == " + Chain(L"0.1", L" + 0.1", 99999) +
           L", \" \", s != " + Chain(L"0.1", L" + 0.1", 99998) + L");",
       L"1 1"},
      // Run again and again once prepared, and as the condition of an `if`.
      {L"var t = 0; for (var i = 0; i < 3; i++) t = t + " + Chain(L"1", L" + 1", 49999) + L";\nprint(t);", L"150000"},
      {L"if (" + Chain(L"1", L" + 1", 99999) + L" == 100000) print(\"equal\");", L"equal"},
      // In a function body that runs in a call frame, and in a block whose local lives in one.
      {L"function f(p) { return " + Chain(L"p", L" + p", 19999) + L"; };\nprint(f(3), \" \", f(-1));",
       L"60000 -20000"},
      {L"{ var q = 2; print(" + Chain(L"q", L" * 1", 100000) + L"); }", L"2"},
  };
  for (const auto& [script, output] : cases) {
    SCOPED_TRACE(testing::PrintToString(script.substr(0, 60)));
    EXPECT_EQ(Output(script), output);
  }
}

// An error inside a long chain carries the position it carries in a short one.
TEST_F(WalkerExpressionTest, ErrorsInLongChainsCarryThePositionOfTheLastNodeEntered) {
  struct BadTerm {
    const wchar_t* link;  // each term on a line of its own
    const wchar_t* term;
    const wchar_t* error;  // after the position's line
  };
  for (const BadTerm& bad : {BadTerm{L"\n+ 1", L"\n+ zz", L", 3): E119: Unknown variable: 'zz'"},
                             BadTerm{L"\n+ 1", L"\n+ 2 / 0", L", 7): E101: Divide by zero on operator '/'"},
                             BadTerm{L"\n&& 1", L"\n&& 1.5", L", 4): E102: This is not a valid type for operator '&&'"}}) {
    for (const int before : {3, 5000}) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(bad.term)) + " after " + std::to_string(before));
      const std::wstring script = L"print(1" + Chain(L"", bad.link, before) + bad.term + Chain(L"", bad.link, 2) + L");";
      EXPECT_EQ(Error(script), L"test.orx (" + std::to_wstring(before + 2) + bad.error);
    }
  }
}

TEST_F(WalkerExpressionTest, ReassigningAVariableRefersToTheNewValue) {
  Output(L"var a = 1; var b = a; a = 2; var c = {a}; a = 3;");
  EXPECT_EQ(RootVariable(L"a").ToInt(), 3);
  EXPECT_EQ(RootVariable(L"b").ToInt(), 1);
  EXPECT_EQ(RootVariable(L"c").ToString(), L"{2}");
}

// A State keeps its equation unevaluated: a name that does not exist yet is no error when the
// State is made.
TEST_F(WalkerExpressionTest, AStateDoesNotEvaluateItsEquationWhenMade) {
  EXPECT_EQ(Output(L"var s = State(notYetDeclared + 1); print(\"made\");"), L"made");
}

}  // namespace
