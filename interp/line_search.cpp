#include "interp/line_search.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "script/error.h"
#include "script/messages.h"

namespace {

constexpr double kGoldenRatio = 1.618034;
// The largest parabolic step, in multiples of the current interval.
constexpr double kExtrapolationLimit = 100.0;
// Keeps the parabola's divisor away from zero.
constexpr double kTinyDivisor = 1e-20;
constexpr double kGoldenSection = 0.381966;
// Absolute tolerance near the abscissa 0, where a relative one would ask for the impossible.
constexpr double kAbsoluteTolerance = 1e-10;

[[noreturn]] void RaiseLineSearchFailure() { throw CError(kMsgSolveIterationLimit, kLineSearchIterationLimit); }

// g(x), refused when x or g(x) is not finite: a search that walks off to infinity (an objective
// unbounded below) or meets NaN has no minimum to report, and must not report one.
double FiniteValue(const LineFunction& g, double x) {
  if (!std::isfinite(x)) RaiseLineSearchFailure();
  const double y = g(x);
  if (!std::isfinite(y)) RaiseLineSearchFailure();
  return y;
}

double WithSignOf(double magnitude, double sign) { return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

// The minimum of the parabola through (a, fa), (b, fb), (c, fc).
double ParabolicStep(const LineBracket& k) {
  const double r = (k.b - k.a) * (k.fb - k.fc);
  const double q = (k.b - k.c) * (k.fb - k.fa);
  const double divisor = 2.0 * WithSignOf(std::max(std::fabs(q - r), kTinyDivisor), q - r);
  return k.b - ((k.b - k.c) * q - (k.b - k.a) * r) / divisor;
}

// Drops the oldest abscissa: (a, b, c) becomes (b, c, u).
void ShiftIn(LineBracket& k, double u, double fu) {
  k.a = k.b;
  k.b = k.c;
  k.c = u;
  k.fa = k.fb;
  k.fb = k.fc;
  k.fc = fu;
}

// One step of the bracket's expansion beyond c; true when (a, b, c) then brackets a minimum.
bool ExpandBracket(const LineFunction& g, LineBracket& k) {
  double u = ParabolicStep(k);
  const double limit = k.b + kExtrapolationLimit * (k.c - k.b);
  double fu = 0.0;
  if ((k.b - u) * (u - k.c) > 0.0) {
    // The parabola's minimum lies between b and c.
    fu = FiniteValue(g, u);
    if (fu < k.fc) {
      k = {k.b, u, k.c, k.fb, fu, k.fc};
      return true;
    }
    if (fu > k.fb) {
      k.c = u;
      k.fc = fu;
      return true;
    }
    u = k.c + kGoldenRatio * (k.c - k.b);
    fu = FiniteValue(g, u);
  } else if ((k.c - u) * (u - limit) > 0.0) {
    // Beyond c but within the limit.
    fu = FiniteValue(g, u);
    if (fu < k.fc) {
      ShiftIn(k, u, fu);
      u = k.c + kGoldenRatio * (k.c - k.b);
      fu = FiniteValue(g, u);
    }
  } else if ((u - limit) * (limit - k.c) >= 0.0) {
    u = limit;
    fu = FiniteValue(g, u);
  } else {
    u = k.c + kGoldenRatio * (k.c - k.b);
    fu = FiniteValue(g, u);
  }
  ShiftIn(k, u, fu);
  return false;
}

// Brent's iteration state: the best point x, the second best w, the previous w v, and the
// interval [a, b] known to hold the minimum.
struct BrentState {
  double a, b;
  double x, w, v;
  double fx, fw, fv;
  double step = 0.0;       // the last step taken
  double lastStep = 0.0;   // the step before it, which a parabolic step must undercut
};

// The next step from x: parabolic when it is acceptable, else golden section into the larger part.
double NextStep(BrentState& s, double xm, double tol1, double tol2) {
  if (std::fabs(s.lastStep) > tol1) {
    const double r = (s.x - s.w) * (s.fx - s.fv);
    double q = (s.x - s.v) * (s.fx - s.fw);
    double p = (s.x - s.v) * q - (s.x - s.w) * r;
    q = 2.0 * (q - r);
    if (q > 0.0) p = -p;
    q = std::fabs(q);
    const double before = s.lastStep;
    s.lastStep = s.step;
    const bool acceptable = std::fabs(p) < std::fabs(0.5 * q * before) && p > q * (s.a - s.x) && p < q * (s.b - s.x);
    if (acceptable) {
      const double u = s.x + p / q;
      return (u - s.a < tol2 || s.b - u < tol2) ? WithSignOf(tol1, xm - s.x) : p / q;
    }
  }
  s.lastStep = s.x >= xm ? s.a - s.x : s.b - s.x;
  return kGoldenSection * s.lastStep;
}

// Takes the new point u into the state.
void Accept(BrentState& s, double u, double fu) {
  if (fu <= s.fx) {
    (u >= s.x ? s.a : s.b) = s.x;
    s.v = s.w;
    s.w = s.x;
    s.x = u;
    s.fv = s.fw;
    s.fw = s.fx;
    s.fx = fu;
  } else {
    (u < s.x ? s.a : s.b) = u;
    if (fu <= s.fw || s.w == s.x) {
      s.v = s.w;
      s.w = u;
      s.fv = s.fw;
      s.fw = fu;
    } else if (fu <= s.fv || s.v == s.x || s.v == s.w) {
      s.v = u;
      s.fv = fu;
    }
  }
}

}  // namespace

LineBracket BracketMinimum(const LineFunction& g, double a, double b) {
  LineBracket k{a, b, 0.0, FiniteValue(g, a), FiniteValue(g, b), 0.0};
  // Walk downhill from a towards b.
  if (k.fb > k.fa) {
    std::swap(k.a, k.b);
    std::swap(k.fa, k.fb);
  }
  k.c = k.b + kGoldenRatio * (k.b - k.a);
  k.fc = FiniteValue(g, k.c);
  // Each pass widens the interval at least by the golden ratio; a minimum that is still not
  // enclosed after the limit lies (for a line of unit scale) beyond 1e20.
  for (int pass = 0; k.fb > k.fc; ++pass) {
    if (pass == kLineSearchIterationLimit) RaiseLineSearchFailure();
    if (ExpandBracket(g, k)) break;
  }
  return k;
}

LineMinimum BrentMinimum(const LineFunction& g, const LineBracket& bracket, double tolerance) {
  BrentState s{std::min(bracket.a, bracket.c), std::max(bracket.a, bracket.c), bracket.b, bracket.b, bracket.b,
               bracket.fb, bracket.fb, bracket.fb};
  for (int iteration = 0; iteration < kLineSearchIterationLimit; ++iteration) {
    const double xm = 0.5 * (s.a + s.b);
    const double tol1 = tolerance * std::fabs(s.x) + kAbsoluteTolerance;
    const double tol2 = 2.0 * tol1;
    // Done when the interval around x is small enough.
    if (std::fabs(s.x - xm) <= tol2 - 0.5 * (s.b - s.a)) return {s.x, s.fx};
    const double d = NextStep(s, xm, tol1, tol2);
    s.step = d;
    // Never a step smaller than the tolerance: the function could not tell the points apart.
    const double u = std::fabs(d) >= tol1 ? s.x + d : s.x + WithSignOf(tol1, d);
    Accept(s, u, FiniteValue(g, u));
  }
  RaiseLineSearchFailure();
}
