// Declarations and script functions through the executing walker: where names land, the
// redeclaration errors, dynamic scoping, recursion and its limit.
#include <gtest/gtest.h>

#include <string>

#include "script/class_def.h"
#include "script/root_context.h"
#include "tests/interp/script_run_fixture.h"

namespace {

using WalkerDeclarationTest = ScriptRunTest;

TEST_F(WalkerDeclarationTest, VariablesAreDeclaredOncePerScope) {
  // The initial value is computed (and its effects happen) before the redeclaration fails.
  const RunOutcome twice = Run(L"var a = 1;\nvar a = print(\"second\");");
  EXPECT_EQ(twice.output, L"second");
  EXPECT_EQ(twice.error, L"test.orx (2, 15): E126: variable 'a' already declared");
  EXPECT_EQ(Error(L"var a;\n  ivar a;"), L"test.orx (2, 3): E126: variable 'a' already declared");
  // A parameter is a name of the call's scope too.
  EXPECT_EQ(Error(L"function f(p) { var p = 1; };\nf(0);"), L"test.orx (1, 25): E126: variable 'p' already declared");
  // A nested block may hide an outer variable until it ends.
  EXPECT_EQ(Output(L"var a = 1; { var a = 2; print(a); } print(a);"), L"21");
  EXPECT_EQ(Output(L"var x; print(x); ivar y = {1}; print(y);"), L"?{1}");
}

TEST_F(WalkerDeclarationTest, FunctionsAndClassesAreDeclaredOnce) {
  EXPECT_EQ(Error(L"function f() {};\nfunction f() {};"), L"test.orx (2, 1): E128: function 'f' already declared");
  EXPECT_EQ(Error(L"class C() {};\nclass C() {};"), L"test.orx (2, 1): E127: classname 'C' already declared");
  // A class name is taken in every scope.
  EXPECT_EQ(Error(L"class C {};\n{ var C = 1; }"), L"test.orx (2, 11): E126: variable 'C' already declared");
  EXPECT_EQ(Error(L"class C {};\n{ function C() {}; }"), L"test.orx (2, 3): E128: function 'C' already declared");
  EXPECT_EQ(Error(L"class C {};\n{ class C {}; }"), L"test.orx (2, 3): E127: classname 'C' already declared");
  EXPECT_EQ(Error(L"var v;\nfunction v() {};"), L"test.orx (2, 1): E128: function 'v' already declared");
  // A function declared in a block lives in the root: the block's second run finds it there.
  EXPECT_EQ(Error(L"var k = 0;\nwhile (k < 2) { function g() {}; k++; }"),
            L"test.orx (2, 17): E122: Name 'g' already defined");
}

TEST_F(WalkerDeclarationTest, DeclarationsTakeEffectWhenTheyRun) {
  EXPECT_EQ(Error(L"f();\nfunction f() { print(1); };"), L"test.orx (1, 1): E119: Unknown variable: 'f'");
  EXPECT_EQ(Output(L"for (var i = 0; i < 2; i++) { var inner = i; print(inner); }"), L"01");
  // A parameter is declared in the call's scope.
  EXPECT_EQ(Error(L"function f(a) {\n  var a = 1; };\nf(2);"),
            L"test.orx (2, 11): E126: variable 'a' already declared");
  const RunOutcome declared = Run(L"function f(a, b) { return a; }; class K(n) { };");
  EXPECT_EQ(declared.error, L"");
  EXPECT_NE(root_.FindClass(L"K"), nullptr);
  EXPECT_EQ(root_.FindClass(L"K")->parameterNames, (std::vector<std::wstring>{L"n"}));
  EXPECT_EQ(root_.variables.count(L"f"), 1u);
}

TEST_F(WalkerDeclarationTest, FunctionsSeeTheScopesOfTheirCallers) {
  EXPECT_EQ(Output(L"function show() { print(x); }; { var x = 3; show(); } var x = 4; show();"), L"34");
  EXPECT_EQ(Output(L"var total = 0; function add(n) { total += n; }; add(2); add(5); print(total);"), L"7");
  // Parameters hide the caller's variables; arguments are copies.
  EXPECT_EQ(Output(L"var a = 1; function f(a) { a = 9; print(a); }; f(a); print(a);"), L"91");
  // Missing arguments are empty, surplus ones are ignored.
  EXPECT_EQ(Output(L"function f(a, b) { print(a, b); }; f(1); f(1, 2, 3);"), L"1?12");
  // Function values can be stored, passed and called.
  EXPECT_EQ(Output(L"function twice(g, v) { return g(g(v)); }; function inc(v) { return v + 1; }; "
                   L"var h = inc; print(twice(h, 5));"),
            L"7");
  EXPECT_EQ(Error(L"function f() {\n  print(local); };\n{ var local = 1; }\nf();"),
            L"test.orx (2, 9): E119: Unknown variable: 'local'");
}

TEST_F(WalkerDeclarationTest, RecursionNestsAtMostTwentyOneCalls) {
  EXPECT_EQ(Output(L"function fact(n) { if (n < 2) return 1; return n * fact(n - 1); }; print(fact(10));"),
            L"3628800");
  EXPECT_EQ(Output(L"function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }; print(fib(15));"),
            L"610");
  const RunOutcome endless = Run(L"var depth = 0;\nfunction r() { depth++; r(); };\nr();");
  EXPECT_EQ(endless.error, L"test.orx (2, 25): E125: Stack overflow");
  EXPECT_EQ(RootVariable(L"depth").ToInt(), 21);
  // The depth counts only active calls.
  EXPECT_EQ(Output(L"function f(n) { if (n > 0) f(n - 1); }; for (var i = 0; i < 30; i++) f(20); print(\"ok\");"),
            L"ok");
}

}  // namespace
