// The growth of one step on a linear oscillator x'' = -w2 x - r x', against the closed forms of
// each method's map, and the choice of parts that makes a step stable.
#include <gtest/gtest.h>

#include <cmath>

#include "mechanics/runge_kutta.h"
#include "mechanics/step_stability.h"

namespace {

const RungeKuttaMethod& kEuler = g_rungeKutta[0];
const RungeKuttaMethod& kMidpoint = g_rungeKutta[1];
const RungeKuttaMethod& kRk4 = g_rungeKutta[3];

// h w = y for w2 = 1e6 (w = 1000 rad/s).
double StepFor(double y) { return y / 1000.0; }

TEST(StepStabilityTest, GrowthIsTheSpectralRadiusOfEachMethodsMap) {
  for (const double y : {0.01, 0.3, 1.0, 2.5}) {
    SCOPED_TRACE(y);
    const double h = StepFor(y);
    // Euler with h^2/2 a: det = 1 + y^2/2, the eigenvalues a complex pair.
    EXPECT_NEAR(StepGrowth(kEuler, h, 1e6, 0.0), std::sqrt(1 + y * y / 2), 1e-12);
    // The midpoint method: |1 + iy - y^2/2|.
    EXPECT_NEAR(StepGrowth(kMidpoint, h, 1e6, 0.0), std::sqrt(1 + std::pow(y, 4) / 4), 1e-12);
    // RK4: |R(iy)|^2 = 1 - y^6/72 + y^8/576.
    EXPECT_NEAR(StepGrowth(kRk4, h, 1e6, 0.0), std::sqrt(1 - std::pow(y, 6) / 72 + std::pow(y, 8) / 576), 1e-12);
  }
  // Euler on a damped oscillator: det = 1 - h r + y^2/2 while the pair stays complex.
  EXPECT_NEAR(StepGrowth(kEuler, StepFor(0.5), 1e6, 600.0), std::sqrt(1 - 0.3 + 0.125), 1e-12);
  // A pure damper keeps the position (eigenvalue 1) and scales the velocity by R(-h r).
  const double z = 2.0;
  EXPECT_NEAR(StepGrowth(kRk4, 1e-3, 0.0, z * 1000), 1.0, 1e-12);
  EXPECT_NEAR(StepGrowth(kRk4, 3e-3, 0.0, 1000), std::fabs(1 - 3 + 4.5 - 4.5 + 81.0 / 24), 1e-12);
}

TEST(StepStabilityTest, StableStepsFollowTheStabilityRegions) {
  // RK4 keeps an undamped oscillation to y = 2 sqrt(2).
  EXPECT_TRUE(IsStableStep(kRk4, StepFor(2.8), 1e6, 0.0, Coupling::kContact));
  EXPECT_FALSE(IsStableStep(kRk4, StepFor(2.9), 1e6, 0.0, Coupling::kContact));
  // Euler grows on any undamped oscillation: by up to 2 % of the amplitude per period for
  // contacts, where ln sqrt(1 + y^2/2) = 0.0198 y / (2 pi), y about 0.0126; 5 % for other
  // elements, y about 0.031.
  EXPECT_TRUE(IsStableStep(kEuler, StepFor(0.0125), 1e6, 0.0, Coupling::kContact));
  EXPECT_FALSE(IsStableStep(kEuler, StepFor(0.0127), 1e6, 0.0, Coupling::kContact));
  EXPECT_TRUE(IsStableStep(kEuler, StepFor(0.0127), 1e6, 0.0, Coupling::kElement));
  EXPECT_FALSE(IsStableStep(kEuler, StepFor(0.032), 1e6, 0.0, Coupling::kElement));
  // Damping of half the critical makes Euler stable up to h r = 2 (y = 2 here).
  EXPECT_TRUE(IsStableStep(kEuler, StepFor(1.9), 1e6, 1000.0, Coupling::kContact));
  EXPECT_FALSE(IsStableStep(kEuler, StepFor(2.1), 1e6, 1000.0, Coupling::kContact));
  // Euler and the midpoint method need damping to keep an oscillation; the third-order result of
  // the adaptive second-order method and RK4 do not.
  for (int i = 0; i < kRungeKuttaMethods; ++i) EXPECT_EQ(ConservesOscillations(g_rungeKutta[i]), i >= 2) << i;
  // Nothing coupled, or a state no longer finite, asks for nothing.
  EXPECT_TRUE(IsStableStep(kRk4, 1.0, 0.0, 0.0, Coupling::kContact));
  EXPECT_TRUE(IsStableStep(kRk4, 1.0, std::nan(""), 0.0, Coupling::kContact));
}

TEST(StepStabilityTest, PartsAreTheFewestThatAreEachStable) {
  struct Row {
    const RungeKuttaMethod* method;
    double w2, r;
  };
  for (const Row row : {Row{&kRk4, 4e8, 0.0}, Row{&kRk4, 1e6, 2e4}, Row{&kEuler, 1e6, 1e4},
                        Row{&kMidpoint, 1e8, 2000.0}}) {
    const double h = 1e-3;
    const int parts = StableParts(*row.method, h, row.w2, row.r, Coupling::kContact, 1 << 20);
    SCOPED_TRACE(parts);
    EXPECT_GT(parts, 1);
    EXPECT_TRUE(IsStableStep(*row.method, h / parts, row.w2, row.r, Coupling::kContact));
    EXPECT_FALSE(IsStableStep(*row.method, h / (parts - 1), row.w2, row.r, Coupling::kContact));
  }
  // A step that is stable whole is one part; the count never passes the limit given.
  EXPECT_EQ(StableParts(kRk4, 1e-3, 1e4, 0.0, Coupling::kContact, 8), 1);
  EXPECT_EQ(StableParts(kEuler, 1e-3, 1e12, 0.0, Coupling::kContact, 8), 8);
}

}  // namespace
