// Minimisation of a function of one variable, the abscissa along a line: a bracket of a minimum
// found by golden-section expansion with parabolic extrapolation, then Brent's method inside it.
#pragma once

#include <functional>

// The function along the line.
using LineFunction = std::function<double(double)>;

// Iterations either stage may take; beyond them, and at a non-finite abscissa or function value,
// the search stops with E143 and this limit.
constexpr int kLineSearchIterationLimit = 100;

// Three abscissae with b between a and c and g(b) no greater than g(a) and g(c).
struct LineBracket {
  double a, b, c;
  double fa, fb, fc;
};

// The minimum found: its abscissa and g there.
struct LineMinimum {
  double at;
  double value;
};

// Brackets a minimum of g, starting from the abscissae a and b and walking downhill.
LineBracket BracketMinimum(const LineFunction& g, double a, double b);

// Brent's method inside the bracket, to the relative tolerance (with an absolute floor of 1e-10).
LineMinimum BrentMinimum(const LineFunction& g, const LineBracket& bracket, double tolerance);
