// The integrators and differentiators of a State's equation: one record for each `int` or `ddt`
// call of the source text that the equation reaches, advanced by the simulator's Runge-Kutta
// method together with the bodies.
#pragma once

#include "mechanics/runge_kutta.h"

// `int` of an argument over simulation time.
struct StateIntegrator {
  double derivative = 0.0;  // the argument's last value
  double saved = 0.0;       // the value at the start of the step
  double value = 0.0;       // the integral at the current stage
  double k[5] = {};         // stage derivatives; k[0] holds the combined one after the last stage

  // A new step starts from the current value.
  void BeginStep();
  // Stores the derivative of stage stageRow and moves to the state of the next stage.
  void EvaluateStage(const RungeKuttaMethod& method, int stageRow, double h);
  // Stores the last stage's derivative and combines the stages; adaptive methods widen the
  // error figures with this integrator's.
  void FinishStep(const RungeKuttaMethod& method, double& errAbs, double& errRel);
  // Back to the step's start; an accepted step then adds h times the combined derivative.
  void CommitStep(bool rejected, double h);
};

// `ddt` of an argument over simulation time: the change of the argument since its last accepted
// value over the time since then, measured at every evaluation, so that every stage of a step
// sees the derivative at its own time.
struct StateDifferentiator {
  double change = 0.0;        // the argument minus the last accepted argument
  double restore = 0.0;       // the derivative at the start of the step
  double derivative = 0.0;
  double accepted = 0.0;      // the argument at the last accepted step
  double acceptedTime = 0.0;  // s, when it was measured
  double measuredTime = 0.0;  // s, when change was measured
  bool started = false;       // accepted holds an argument that was evaluated

  // Takes the argument of an evaluation at time (s). The first one is where differentiation
  // starts: a constant's derivative is 0 from the first step on. No time since the accepted
  // argument (a step's start, where the last step ended) keeps the derivative there was.
  void Measure(double argument, double time);
  void BeginStep() { restore = derivative; }
  // An accepted step makes its last measured argument the accepted one.
  void CommitStep(bool rejected);
};
