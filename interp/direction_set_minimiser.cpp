#include "interp/direction_set_minimiser.h"

#include <cmath>
#include <cstddef>

#include "interp/line_search.h"
#include "script/error.h"
#include "script/messages.h"

namespace {

double Square(double x) { return x * x; }

std::vector<SolvePoint> UnitVectors(std::size_t n) {
  std::vector<SolvePoint> units(n, SolvePoint(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) units[i][i] = 1.0;
  return units;
}

}  // namespace

CDirectionSetMinimiser::CDirectionSetMinimiser(ISolveObjective& objective, double tolerance, int iterationLimit)
    : objective_(objective), tolerance_(tolerance), iterationLimit_(iterationLimit) {}

double CDirectionSetMinimiser::Minimise(SolvePoint& x) {
  const std::size_t n = x.size();
  directions_ = UnitVectors(n);
  double fret = objective_.Evaluate(x);
  SolvePoint start = x;  // where the current pass began
  for (iteration_ = 1;; ++iteration_) {
    const double fp = fret;
    // One line minimisation along each direction; remember the one that gained most. Each
    // searches on a copy: the stored directions keep their length, so a line whose minimum is
    // the origin cannot scale a direction to zero and lose it for every later pass.
    double biggestGain = 0.0;
    std::size_t biggest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      SolvePoint direction = directions_[i];
      const double before = fret;
      fret = LineMinimise(x, direction);
      if (std::fabs(before - fret) > biggestGain) {
        biggestGain = std::fabs(before - fret);
        biggest = i;
      }
    }
    if (2.0 * std::fabs(fp - fret) <= tolerance_ * (std::fabs(fp) + std::fabs(fret))) return fret;
    if (iteration_ == iterationLimit_) throw CError(kMsgSolveIterationLimit, iterationLimit_);

    // The pass's average direction, and the point extrapolated along it.
    SolvePoint extrapolated(n);
    SolvePoint average(n);
    for (std::size_t j = 0; j < n; ++j) {
      extrapolated[j] = 2.0 * x[j] - start[j];
      average[j] = x[j] - start[j];
    }
    start = x;
    const double fe = objective_.Evaluate(extrapolated);
    // Take the average direction in place of the one that gained most, unless that direction
    // carried most of the gain or the extrapolation shows no further descent.
    const double test = 2.0 * (fp - 2.0 * fret + fe) * Square(fp - fret - biggestGain) - biggestGain * Square(fp - fe);
    if (fe < fp && test < 0.0) {
      fret = LineMinimise(x, average);
      directions_[biggest] = directions_[n - 1];
      directions_[n - 1] = average;
    }
  }
}

double CDirectionSetMinimiser::LineMinimise(SolvePoint& x, SolvePoint& direction) {
  const SolvePoint origin = x;
  SolvePoint point(x.size());
  const LineFunction along = [&](double a) {
    for (std::size_t j = 0; j < point.size(); ++j) point[j] = origin[j] + a * direction[j];
    return objective_.EvaluateOnLine(point);
  };
  const LineMinimum minimum = BrentMinimum(along, BracketMinimum(along, 0.0, 1.0), kLineTolerance);
  for (std::size_t j = 0; j < x.size(); ++j) {
    direction[j] *= minimum.at;
    x[j] = origin[j] + direction[j];
  }
  return minimum.value;
}
