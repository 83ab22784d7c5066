// The script function `solve`: finds a minimum, a maximum or a solution of an equation of a script
// function of several variables. The script passes the function, which takes no parameters and
// reads its unknowns from script variables, and the variables themselves as places; the solver
// varies them, calls the function, and leaves them at the solution.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/direction_set_minimiser.h"
#include "interp/point_cache.h"
#include "script/value.h"

class CContext;

// How the walker evaluates the argument at the (0-based) index: the mode, function, tolerance and
// iteration limit as values (mode 0), the rest as places (mode 1), so that the variables arrive
// as references.
int SolveArgumentMode(std::size_t index);

// One call of `solve`, made on the caller's stack.
class CSolver : private ISolveObjective {
public:
  // What the search looks for (the script's SOLVE_MIN, SOLVE_MAX, SOLVE_EQ).
  enum Mode : std::int32_t { kMinimum = 1, kMaximum = 2, kEquation = 4 };

  // Arguments: mode, function, tolerance, maximum iterations, [target for kEquation,] x1, x2, ...
  // The function is called in scope. Returns the function's value at the minimum or maximum, or,
  // for an equation, its value at the solution called once more there; the variables then hold
  // the solution. Argument errors (E108, E116, E114, E142) change nothing; errors of the search
  // (E141, E143, and those of the function) put the variables back to their start values first.
  value solve(const ValueList& args, CContext* scope);

private:
  // Checks the arguments in order and takes tolerance, limit, mode and target from them; an
  // equation's target leaves the argument copy.
  void ReadArguments();
  // The variables' current values.
  SolvePoint StartPoint() const;
  // Minimises from x (moved to the solution) and gives the result of `solve`.
  double Search(SolvePoint& x);

  // ISolveObjective: the function's value in the mode's minimised form, remembered by point.
  // Only evaluations outside line searches may forget what is remembered.
  double Evaluate(const SolvePoint& x) override;
  double EvaluateOnLine(const SolvePoint& x) override;
  double Compute(const SolvePoint& x);

  // Writes the point's components into the variables.
  void WriteVariables(const SolvePoint& x);
  // Calls the function with the variables as they are; E141 unless it returns a number.
  double CallFunction();

  double tolerance_ = 1e-6;
  int iterationLimit_ = 200;
  Mode mode_ = kMinimum;
  double target_ = 0.0;
  CContext* scope_ = nullptr;
  // A copy of the call's arguments; the variables in it are references to the caller's.
  ValueList args_;
  CPointCache cache_;
};
