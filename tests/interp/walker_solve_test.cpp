// `solve` through the executing walker: the modes and their results, variables passed as places
// (names and array elements), the argument checks in their order, and the variables put back when
// the search fails for any reason.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/interp/script_run_fixture.h"

namespace {

class WalkerSolveTest : public ScriptRunTest {
protected:
  double Number(const wchar_t* name) { return RootVariable(name).ToDouble(); }
  // The error line of the script, which must end the run.
  std::wstring ErrorEnd(const std::wstring& script) {
    const std::wstring error = Error(script);
    const std::size_t colon = error.find(L"): ");
    return colon == std::wstring::npos ? error : error.substr(colon + 3);
  }
};

TEST_F(WalkerSolveTest, EachModeLeavesTheSolutionInTheVariablesAndReturnsTheFunctionsValueThere) {
  struct ModeCase {
    const wchar_t* script;
    double x;       // where x ends (NaN: anywhere)
    double result;  // what solve returns
  };
  const std::vector<ModeCase> cases = {
      {L"var x = 0; function f() { return sqr(x - 3); }; var r = solve(SOLVE_MIN, f, 1e-6, 100, x);", 3.0, 0.0},
      {L"var x = 0.7; function f() { return 1 - x * x; }; var r = solve(SOLVE_MAX, f, 1e-6, 100, x);", 0.0, 1.0},
      {L"var x = 1; function f() { return x * x; }; var r = solve(SOLVE_EQ, f, 1e-6, 100, 4, x);", 2.0, 4.0},
      {L"var x = -1; function f() { return x * x; }; var r = solve(SOLVE_EQ, f, 1e-6, 100, 4, x);", -2.0, 4.0},
      {L"var x = 3; function f() { return x * x - 2; }; var r = solve(SOLVE_EQ, f, 1e-6, 100, 0, x);", std::sqrt(2.0), 0.0},
      // An integer start and an integer result are numbers as well; every point is a minimum.
      {L"var x = 5; function f() { return 7; }; var r = solve(SOLVE_MIN, f, 1e-6, 100, x);", NAN, 7.0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.script)));
    // The function, called again after the search, gives exactly what solve returned.
    EXPECT_EQ(Output(std::wstring(c.script) + L" var same = r == f();"), L"");
    if (!std::isnan(c.x)) {
      EXPECT_NEAR(Number(L"x"), c.x, 1e-3);
    }
    EXPECT_NEAR(Number(L"r"), c.result, 1e-6);
    EXPECT_EQ(RootVariable(L"r").GetType(), value::kDouble);
    EXPECT_EQ(RootVariable(L"same").ToInt(), 1);
  }
}

TEST_F(WalkerSolveTest, SeveralVariablesAndArrayElementsAreSolvedForTogether) {
  Output(L"var x = 0; var y = 0; function f() { return sqr(x - 1) + 10 * sqr(x + y + 1); };\n"
         L"var r = solve(SOLVE_MIN, f, 1e-10, 200, x, y);\n"
         L"var p = {0, 0, 9}; function g() { return sqr(p[0] - p[1]) + sqr(p[1] + 3); };\n"
         L"var q = solve(SOLVE_MIN, g, 1e-10, 200, p[0], p[1]);");
  EXPECT_NEAR(Number(L"x"), 1.0, 1e-3);
  EXPECT_NEAR(Number(L"y"), -2.0, 1e-3);
  EXPECT_EQ(Output(L"var p = {0, 0, 9}; function g() { return sqr(p[0] - p[1]) + sqr(p[1] + 3); };\n"
                   L"solve(SOLVE_MIN, g, 1e-10, 200, p[0], p[1]); print(p[2], \" \", abs(p[0] + 3) < 1e-3, abs(p[1] + 3) < 1e-3);"),
            L"9 11");
}

// The equation's result comes from one more call at the solution, not from the remembered value.
TEST_F(WalkerSolveTest, AnEquationCallsTheFunctionOnceMoreAtTheSolution) {
  Output(L"var x = 1; var seen = 0; function f() { seen = x; return x * x * x; };\n"
         L"var r = solve(SOLVE_EQ, f, 1e-9, 100, 8, x);");
  EXPECT_EQ(Number(L"seen"), Number(L"x"));
  EXPECT_EQ(Number(L"r"), std::pow(Number(L"x"), 3));
  EXPECT_NEAR(Number(L"x"), 2.0, 1e-3);
}

// The line searches come back to their origins and bracket ends; the script function runs only
// once at each point (a search this short never fills the cache).
TEST_F(WalkerSolveTest, TheFunctionRunsOnceAtEachPoint) {
  Output(L"var x = 0; var y = 0; var seen = array();\n"
         L"function f() { seen.append({x, y}); return sqr(x + y - 3) + 10 * sqr(x - y - 1); };\n"
         L"solve(SOLVE_MIN, f, 1e-8, 100, x, y);\n"
         L"var calls = seen.count(); var repeats = 0;\n"
         L"for (var i = 0; i < calls; i++) for (var j = i + 1; j < calls; j++)\n"
         L"  if (seen[i][0] == seen[j][0] && seen[i][1] == seen[j][1]) repeats++;");
  EXPECT_GT(Number(L"calls"), 10.0);
  EXPECT_EQ(Number(L"repeats"), 0.0);
}

TEST_F(WalkerSolveTest, ArgumentsAreCheckedInOrderBeforeAnythingIsCalled) {
  struct CheckCase {
    const wchar_t* call;
    const wchar_t* error;
  };
  const std::vector<CheckCase> cases = {
      {L"solve(SOLVE_MIN, f, 1e-6, 100)", L"E108: solve: at least 5 arguments expected"},
      {L"solve(3, 5, 0, 0)", L"E108: solve: at least 5 arguments expected"},
      {L"solve(3, 5, 0, 0, x)", L"E116: solve: argument 3: tolerance should be positive"},
      {L"solve(3, 5, -1e-6, 0, x)", L"E116: solve: argument 3: tolerance should be positive"},
      {L"solve(3, 5, \"small\", 0, x)", L"E116: solve: argument 3: tolerance should be positive"},
      {L"solve(3, 5, 1e-6, 0, x)", L"E116: solve: argument 4: max number of iterations should be positive"},
      {L"solve(3, 5, 1e-6, 0.4, x)", L"E116: solve: argument 4: max number of iterations should be positive"},
      {L"solve(3, 5, 1e-6, 100, x)", L"E114: solve: argument 2 should be a function"},
      {L"solve(3, \"f\", 1e-6, 100, x)", L"E114: solve: argument 2 should be a function"},
      {L"solve(3, f, 1e-6, 100, x)", L"E142: solve: argument 1: unknown mode specified"},
      {L"solve(0, f, 1e-6, 100, x)", L"E142: solve: argument 1: unknown mode specified"},
      // An equation's target is the fifth argument: the variables start after it.
      {L"solve(SOLVE_EQ, f, 1e-6, 100, x)", L"E108: solve: at least 5 arguments expected"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.call)));
    EXPECT_EQ(ErrorEnd(L"var x = 0.5; var calls = 0; function f() { calls += 1; return x; };\n" + std::wstring(c.call) + L";"),
              c.error);
    EXPECT_EQ(Number(L"calls"), 0.0);
    EXPECT_EQ(RootVariable(L"x").GetType(), value::kDouble);
    EXPECT_EQ(Number(L"x"), 0.5);
  }
}

// Whatever ends the search, the variables have their start values again.
TEST_F(WalkerSolveTest, AFailedSearchPutsTheVariablesBack) {
  struct FailureCase {
    const wchar_t* function;
    const wchar_t* call;
    const wchar_t* error;
  };
  const std::vector<FailureCase> cases = {
      {L"return \"text\";", L"solve(SOLVE_MIN, f, 1e-6, 100, x, y)", L"E141: solve: function should return a number"},
      {L"if (calls > 3) return x < 0 ? \"left\" : {1}; return sqr(x - 2);", L"solve(SOLVE_MIN, f, 1e-6, 100, x, y)",
       L"E141: solve: function should return a number"},
      {L"return sqr(x - 2) + sqr(y);", L"solve(SOLVE_MIN, f, 1e-6, 1, x, y)", L"E143: solve: exceeding maximum iterations (1)"},
      {L"return -x * x + y;", L"solve(SOLVE_MIN, f, 1e-6, 100, x, y)", L"E143: solve: exceeding maximum iterations (100)"},
      {L"return x * x;", L"solve(SOLVE_MAX, f, 1e-6, 100, x, y)", L"E143: solve: exceeding maximum iterations (100)"},
      {L"return sqrt(x - 1);", L"solve(SOLVE_MIN, f, 1e-6, 100, x, y)", L"E143: solve: exceeding maximum iterations (100)"},
      // An error of the function itself passes through unchanged.
      {L"if (calls > 3) return nowhere; return sqr(x - 2);", L"solve(SOLVE_MIN, f, 1e-6, 100, x, y)",
       L"E119: Unknown variable: 'nowhere'"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.function) + L" / " + c.call));
    const std::wstring script = L"var x = 0.5; var y = 3; var calls = 0;\nfunction f() { calls += 1; " + std::wstring(c.function) +
                                L" };\n" + c.call + L";";
    EXPECT_EQ(ErrorEnd(script), c.error);
    EXPECT_GT(Number(L"calls"), 0.0);
    EXPECT_EQ(Number(L"x"), 0.5);
    EXPECT_EQ(Number(L"y"), 3.0);
  }
}

}  // namespace
