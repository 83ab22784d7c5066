// The numerics behind `solve`, without the interpreter: the point cache and its hash, the line
// searches (bracketing and Brent's method) and Powell's direction-set minimiser, with their
// failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "interp/direction_set_minimiser.h"
#include "interp/line_search.h"
#include "interp/point_cache.h"
#include "script/error.h"

namespace {

// The message of the CError that the call raises ("" when it raises none).
std::wstring ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CError& error) {
    return error.GetMessage();
  }
  return L"";
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// --- Point cache ------------------------------------------------------------------------------

TEST(PointCacheTest, HashFollowsTheCrcRegisterOverEveryOtherByte) {
  struct HashCase {
    SolvePoint point;
    std::uint16_t hash;
  };
  // Reference values worked out independently from the CRC-32 table.
  const HashCase cases[] = {
      {{0.0}, 0x0000},
      {{1.0}, 0xf21c},
      {{1.0, -2.5}, 0x0dd2},
      {{0.1, 3.0, -7.25}, 0xf4c6},
  };
  for (const HashCase& c : cases) EXPECT_EQ(HashSolvePoint(c.point), c.hash) << c.point.size();
}

TEST(PointCacheTest, SignedZerosAreOnePointAndNearbyPointsAreNot) {
  CPointCache cache;
  cache.Store({0.0, 1.0}, 5.0);
  EXPECT_EQ(HashSolvePoint({-0.0, 1.0}), HashSolvePoint({0.0, 1.0}));
  ASSERT_NE(cache.Find({-0.0, 1.0}), nullptr);
  EXPECT_EQ(*cache.Find({-0.0, 1.0}), 5.0);
  // Storing under the other zero replaces the value rather than adding a second entry.
  cache.Store({-0.0, 1.0}, 6.0);
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(*cache.Find({0.0, 1.0}), 6.0);

  EXPECT_EQ(cache.Find({0.0, std::nextafter(1.0, 2.0)}), nullptr);
  EXPECT_EQ(cache.Find({1.0, 0.0}), nullptr);
  EXPECT_EQ(cache.Find({0.0}), nullptr);
  EXPECT_EQ(cache.Find({0.0, 1.0, 0.0}), nullptr);
  // NaN equals nothing, not even itself: such a point is never found.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  cache.Store({nan}, 1.0);
  EXPECT_EQ(cache.Find({nan}), nullptr);
}

// --- Line searches ----------------------------------------------------------------------------

TEST(LineSearchTest, BracketEnclosesTheMinimumOnEitherSideOfTheStart) {
  for (const double centre : {-40.0, -0.3, 0.5, 7.0, 1e6}) {
    const LineFunction g = [centre](double a) { return (a - centre) * (a - centre); };
    const LineBracket k = BracketMinimum(g, 0.0, 1.0);
    EXPECT_LE(std::min(k.a, k.c), centre) << centre;
    EXPECT_GE(std::max(k.a, k.c), centre) << centre;
    EXPECT_LE(k.fb, k.fa) << centre;
    EXPECT_LE(k.fb, k.fc) << centre;
    EXPECT_EQ(k.fb, g(k.b)) << centre;

    const LineMinimum m = BrentMinimum(g, k, 2e-4);
    EXPECT_NEAR(m.at, centre, 2e-4 * std::fabs(centre) + 1e-8) << centre;
    EXPECT_EQ(m.value, g(m.at)) << centre;
  }
}

TEST(LineSearchTest, FindsTheMinimumOfANonQuadraticFunction) {
  const LineFunction g = [](double a) { return std::cosh(a - 1.3) + 0.1 * a; };
  const LineMinimum m = BrentMinimum(g, BracketMinimum(g, 0.0, 1.0), 1e-8);
  EXPECT_NEAR(m.at, 1.3 - std::asinh(0.1), 1e-6);
}

// A line that falls without end, or that meets a non-finite value, has no minimum to report.
TEST(LineSearchTest, UnboundedOrNonFiniteLinesRaiseTheLineSearchLimit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const LineFunction falling[] = {
      [](double a) { return -a * a; },                     // overflows to -inf
      [](double a) { return -a; },                         // abscissa overflows
      [nan](double a) { return a > 3.0 ? nan : -a; },      // NaN beyond 3
      [](double a) { return a > 3.0 ? -HUGE_VAL : -a; },   // -inf beyond 3
  };
  for (std::size_t i = 0; i < std::size(falling); ++i) {
    const std::wstring error = ErrorOf([&] { BracketMinimum(falling[i], 0.0, 1.0); });
    EXPECT_TRUE(EndsWith(error, L"E143: solve: exceeding maximum iterations (100)")) << i;
  }
  EXPECT_TRUE(EndsWith(ErrorOf([&] { BracketMinimum([nan](double) { return nan; }, 0.0, 1.0); }), L"(100)"));
  // Brent's method meets NaN inside a sound bracket.
  const LineBracket bracket{0.0, 1.0, 2.0, 1.0, 0.0, 1.0};
  const LineFunction holed = [nan](double a) { return a == 1.0 ? 0.0 : nan; };
  EXPECT_TRUE(EndsWith(ErrorOf([&] { BrentMinimum(holed, bracket, 2e-4); }), L"(100)"));
}

TEST(LineSearchTest, BrentGivesUpAfterTheLineSearchLimit) {
  // Far from 0 with no relative tolerance, the absolute floor of 1e-10 is below the spacing of
  // doubles, so the interval can never become small enough.
  const LineFunction g = [](double a) { return (a - 1e20) * (a - 1e20) * 1e-40; };
  const LineBracket k{0.0, 1.1e20, 3e20, g(0.0), g(1.1e20), g(3e20)};
  EXPECT_TRUE(EndsWith(ErrorOf([&] { BrentMinimum(g, k, 0.0); }), L"E143: solve: exceeding maximum iterations (100)"));
}

// --- Direction-set minimiser ------------------------------------------------------------------

// An objective of plain C++ that counts its evaluations.
class CFunctionObjective : public ISolveObjective {
public:
  explicit CFunctionObjective(std::function<double(const SolvePoint&)> f) : f_(std::move(f)) {}
  double Evaluate(const SolvePoint& x) override {
    ++evaluations;
    return f_(x);
  }
  double EvaluateOnLine(const SolvePoint& x) override {
    ++lineEvaluations;
    return f_(x);
  }
  int evaluations = 0;
  int lineEvaluations = 0;

private:
  std::function<double(const SolvePoint&)> f_;
};

double Square(double x) { return x * x; }

TEST(DirectionSetMinimiserTest, FindsMinimaOfCoupledFunctions) {
  struct MinimumCase {
    const char* name;
    std::function<double(const SolvePoint&)> f;
    SolvePoint start;
    SolvePoint minimum;
  };
  const MinimumCase cases[] = {
      {"parabola", [](const SolvePoint& x) { return Square(x[0] - 3.0); }, {0.0}, {3.0}},
      {"tilted valley", [](const SolvePoint& x) { return Square(x[0] + x[1] - 3.0) + 10.0 * Square(x[0] - x[1] - 1.0); },
       {0.0, 0.0}, {2.0, 1.0}},
      {"Rosenbrock", [](const SolvePoint& x) { return Square(1.0 - x[0]) + 100.0 * Square(x[1] - x[0] * x[0]); },
       {-1.2, 1.0}, {1.0, 1.0}},
      {"three unknowns", [](const SolvePoint& x) { return Square(x[0] - x[1]) + Square(x[1] - 2.0 * x[2]) + Square(x[2] + 1.0); },
       {5.0, -4.0, 0.5}, {-2.0, -2.0, -1.0}},
  };
  for (const MinimumCase& c : cases) {
    CFunctionObjective objective(c.f);
    CDirectionSetMinimiser minimiser(objective, 1e-12, 200);
    SolvePoint x = c.start;
    const double found = minimiser.Minimise(x);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.minimum[i], 1e-3) << c.name << " " << i;
    // The value reported is the value at the point left behind.
    EXPECT_EQ(found, c.f(x)) << c.name;
    EXPECT_GT(objective.lineEvaluations, 0) << c.name;
  }
}

// From (0, 0) the first line search, along x, ends exactly where it starts: the value there is 0
// and every step the search tries shows as larger. Were the stored direction scaled by that zero
// step, x could never move again and the search would stop at (0, 0.5) instead of (1, 1).
TEST(DirectionSetMinimiserTest, ADirectionWithAZeroLineMinimumStaysUsable) {
  CFunctionObjective objective([](const SolvePoint& x) { return (Square(x[1] - 1.0) - 1.0) + Square(x[0] - x[1]); });
  CDirectionSetMinimiser minimiser(objective, 1e-10, 200);
  SolvePoint x{0.0, 0.0};
  EXPECT_NEAR(minimiser.Minimise(x), -1.0, 1e-8);
  EXPECT_NEAR(x[0], 1.0, 1e-3);
  EXPECT_NEAR(x[1], 1.0, 1e-3);
}

TEST(DirectionSetMinimiserTest, IterationLimitAndFailedLineSearchesRaiseE143) {
  CFunctionObjective parabola([](const SolvePoint& x) { return Square(x[0] - 2.0); });
  CDirectionSetMinimiser once(parabola, 1e-6, 1);
  SolvePoint x{0.0};
  EXPECT_TRUE(EndsWith(ErrorOf([&] { once.Minimise(x); }), L"E143: solve: exceeding maximum iterations (1)"));
  // Two passes suffice: the first finds the minimum, the second sees no more gain.
  CDirectionSetMinimiser twice(parabola, 1e-6, 2);
  x = {0.0};
  EXPECT_NO_THROW(twice.Minimise(x));
  EXPECT_EQ(twice.Iterations(), 2);

  CFunctionObjective unbounded([](const SolvePoint& p) { return -p[0] * p[0] - Square(p[1]); });
  CDirectionSetMinimiser minimiser(unbounded, 1e-6, 100);
  x = {1.0, 0.0};
  EXPECT_TRUE(EndsWith(ErrorOf([&] { minimiser.Minimise(x); }), L"E143: solve: exceeding maximum iterations (100)"));
}

TEST(DirectionSetMinimiserTest, AConstantFunctionEndsAfterOnePass) {
  CFunctionObjective flat([](const SolvePoint&) { return 7.0; });
  CDirectionSetMinimiser minimiser(flat, 1e-6, 1);
  SolvePoint x{0.25, -3.0};
  EXPECT_EQ(minimiser.Minimise(x), 7.0);
  EXPECT_EQ(minimiser.Iterations(), 1);
}

}  // namespace
