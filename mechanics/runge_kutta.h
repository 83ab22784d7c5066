// The five explicit Runge-Kutta methods that the simulator offers, as one table shared by the
// rigid bodies, the finite-element bodies and the State variables.
#pragma once

struct RungeKuttaStage {
  double c;      // time fraction of the stage
  double a[5];   // weights of stages 0..k for the state of stage k+1
};

struct RungeKuttaMethod {
  int stages;            // stage rows used; a step evaluates stages + 1 derivatives
  bool adaptive;         // kept result from bStar, error from b - bStar
  RungeKuttaStage rows[5];
  double b[5];           // weights of the result
  double bStar[5];       // second weights of adaptive methods
};

// Rows 0..4: SIM_RK1, SIM_RK2, SIM_RK2A, SIM_RK4, SIM_RK4A.
inline constexpr int kRungeKuttaMethods = 5;
extern const RungeKuttaMethod g_rungeKutta[kRungeKuttaMethods];

// The weights a step's result uses: b*, for adaptive methods, else b.
inline const double* ResultWeights(const RungeKuttaMethod& m) { return m.adaptive ? m.bStar : m.b; }
