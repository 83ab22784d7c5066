#include "mechanics/step_stability.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mechanics/runge_kutta.h"

namespace {

struct State {
  double x = 0.0;
  double v = 0.0;
};

// One step of the method from s on x'' = -w2 x - r x', as a body takes it: every stage position
// follows the weighted stage velocities, every stage velocity the weighted stage accelerations;
// Euler moves by h v + (h^2/2) a.
State TakeStep(const RungeKuttaMethod& method, double h, double w2, double r, State s) {
  const auto acceleration = [&](const State& at) { return -w2 * at.x - r * at.v; };
  double velocities[5] = {s.v};
  double accelerations[5] = {acceleration(s)};
  for (int k = 0; k < method.stages; ++k) {
    State stage = s;
    for (int j = 0; j <= k; ++j) {
      stage.x += h * method.rows[k].a[j] * velocities[j];
      stage.v += h * method.rows[k].a[j] * accelerations[j];
    }
    velocities[k + 1] = stage.v;
    accelerations[k + 1] = acceleration(stage);
  }
  if (method.stages == 0) return {s.x + h * s.v + 0.5 * h * h * accelerations[0], s.v + h * accelerations[0]};
  const double* b = ResultWeights(method);
  double kv = 0.0, ka = 0.0;
  for (int j = 0; j <= method.stages; ++j) {
    kv += b[j] * velocities[j];
    ka += b[j] * accelerations[j];
  }
  return {s.x + h * kv, s.v + h * ka};
}

// The growth a step may have: an oscillation of angular frequency w may grow by the drift per
// period of the coupling (ln of the amplitude's factor).
double Allowance(double h, double frequencySquared, Coupling coupling) {
  const double driftPerPeriod = coupling == Coupling::kContact ? 0.0198 : 0.0488;  // ln 1.02, ln 1.05
  const double y = h * std::sqrt(frequencySquared);
  return std::exp(driftPerPeriod * y / (2.0 * std::numbers::pi));
}

}  // namespace

double StepGrowth(const RungeKuttaMethod& method, double h, double frequencySquared, double dampingRate) {
  // The columns of the step's map are the images of (1, 0) and (0, 1).
  const State first = TakeStep(method, h, frequencySquared, dampingRate, {1.0, 0.0});
  const State second = TakeStep(method, h, frequencySquared, dampingRate, {0.0, 1.0});
  const double trace = first.x + second.v;
  const double det = first.x * second.v - second.x * first.v;
  const double discriminant = 0.25 * trace * trace - det;
  if (discriminant < 0.0) return std::sqrt(det);
  const double root = std::sqrt(discriminant);
  return std::max(std::fabs(0.5 * trace + root), std::fabs(0.5 * trace - root));
}

bool IsStableStep(const RungeKuttaMethod& method, double h, double frequencySquared, double dampingRate,
                  Coupling coupling) {
  // A scene without couplings, or one whose state is no longer finite (which the run reports
  // itself), asks for nothing.
  if (!(frequencySquared > 0.0 || dampingRate > 0.0)) return true;
  if (!std::isfinite(frequencySquared) || !std::isfinite(dampingRate)) return true;
  // A pure damper leaves the position where it is: a growth of exactly 1, give or take rounding.
  constexpr double kRounding = 1e-9;
  return StepGrowth(method, h, frequencySquared, dampingRate) <= Allowance(h, frequencySquared, coupling) + kRounding;
}

int StableParts(const RungeKuttaMethod& method, double h, double frequencySquared, double dampingRate,
                Coupling coupling, int maxParts) {
  if (IsStableStep(method, h, frequencySquared, dampingRate, coupling)) return 1;
  // Doubling finds a stable count; halving the gap then finds the fewest above the last
  // unstable one (stability regions are not always one interval, so this is a good count, not
  // always the least).
  int low = 1, high = 2;
  while (high < maxParts && !IsStableStep(method, h / high, frequencySquared, dampingRate, coupling)) {
    low = high;
    high *= 2;
  }
  if (high >= maxParts) return maxParts;
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (IsStableStep(method, h / middle, frequencySquared, dampingRate, coupling))
      high = middle;
    else
      low = middle;
  }
  return high;
}

bool ConservesOscillations(const RungeKuttaMethod& method) {
  // One radian of the oscillation per step lies well inside the stable stretch of the methods
  // that have one.
  return StepGrowth(method, 1.0, 1.0, 0.0) < 1.0;
}
