// Powell's direction-set method: minimisation of a function of several variables without
// derivatives, by line minimisations along a set of directions that the method keeps improving.
#pragma once

#include <vector>

#include "interp/point_cache.h"

// The function a direction-set search minimises.
class ISolveObjective {
public:
  virtual ~ISolveObjective() = default;
  // The value at a point outside the line searches.
  virtual double Evaluate(const SolvePoint& x) = 0;
  // The value at a point of the current line search.
  virtual double EvaluateOnLine(const SolvePoint& x) = 0;
};

class CDirectionSetMinimiser {
public:
  // tolerance: relative change of the minimum below which the search ends; iterationLimit: passes
  // over the direction set after which it gives up (E143 with the limit).
  CDirectionSetMinimiser(ISolveObjective& objective, double tolerance, int iterationLimit);

  // Moves x to a minimum and returns the objective there. E143 with the iteration limit, or with
  // the line-search limit from a line search that fails (see line_search.h). On an error x is
  // wherever the search was.
  double Minimise(SolvePoint& x);
  // Passes over the direction set that the last Minimise took.
  int Iterations() const { return iteration_; }

  // The relative tolerance of each line minimisation's abscissa.
  static constexpr double kLineTolerance = 2e-4;

private:
  // Minimises along direction from x: x moves to the minimum and direction is scaled to the step
  // taken; returns the objective there.
  double LineMinimise(SolvePoint& x, SolvePoint& direction);

  ISolveObjective& objective_;
  double tolerance_;
  int iterationLimit_;
  int iteration_ = 0;
  // The directions, one per row; at first the unit vectors.
  std::vector<SolvePoint> directions_;
};
