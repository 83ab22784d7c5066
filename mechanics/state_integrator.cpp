/*
 * Carries the `int` and `ddt` records through a Runge-Kutta step. For an integral, BeginStep saves
 * the start value, EvaluateStage files a derivative and sets the next trial value, FinishStep
 * folds the stages into k[0], and CommitStep applies that from the saved value.
 */
#include "mechanics/state_integrator.h"

#include <algorithm>
#include <cmath>

namespace {

// w[0] k[0] + ... + w[count-1] k[count-1], zero weights skipped.
double Weighted(const double* w, const double* k, int count) {
  double sum = 0.0;
  for (int i = 0; i < count; ++i)
    if (w[i] != 0.0) sum += w[i] * k[i];
  return sum;
}

}  // namespace

void StateIntegrator::BeginStep() {
  saved = value;
  derivative = 0.0;
}

void StateIntegrator::EvaluateStage(const RungeKuttaMethod& method, int stageRow, double h) {
  k[stageRow] = derivative;
  value = saved + h * Weighted(method.rows[stageRow].a, k, stageRow + 1);
}

void StateIntegrator::FinishStep(const RungeKuttaMethod& method, double& errAbs, double& errRel) {
  const int n = method.stages;
  k[n] = derivative;
  // With a single stage, k[0] already holds the derivative to commit, so no weights are needed.
  if (n == 0) return;
  const double combined = Weighted(method.b, k, n + 1);
  if (!method.adaptive) {
    k[0] = combined;
    return;
  }
  // Both sums must be taken before k[0] is overwritten, because it still holds the first stage's
  // derivative. The bStar result is committed; b serves only the error estimate.
  const double kept = Weighted(method.bStar, k, n + 1);
  k[0] = kept;
  const double e = std::abs(combined - kept);
  errAbs = std::max(errAbs, e);
  if (std::abs(kept) > 1e-32) errRel = std::max(errRel, e / std::abs(kept));
}

void StateIntegrator::CommitStep(bool rejected, double h) {
  value = saved;
  if (!rejected) value = saved + h * k[0];
}

void StateDifferentiator::Measure(double argument, double time) {
  if (!started) {
    accepted = argument;
    acceptedTime = time;
    started = true;
  }
  change = argument - accepted;
  measuredTime = time;
  if (time > acceptedTime) derivative = change / (time - acceptedTime);
}

void StateDifferentiator::CommitStep(bool rejected) {
  if (rejected) {
    derivative = restore;
  } else {
    accepted += change;
    acceptedTime = measuredTime;
  }
  // What was measured is used up: a step that does not reach the `ddt` adds nothing again.
  change = 0.0;
}
