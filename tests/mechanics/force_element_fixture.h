// What the tests of force elements (connectors, forces, joints) share: the simulation clock at its
// start with RK4, a started root that holds the elements in variables, short ways to set a body's
// mass and to run the simulator, and a vector comparison. The root goes in TearDown, before the
// bodies and elements of the test (members of the derived fixture), which its variables refer to.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mechanics/simulator.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "tests/mechanics/test_body.h"
#include "tests/support/fake_run_services.h"

// Each component within tol of the expected one.
inline void ExpectNear(const Vector3& actual, const Vector3& expected, double tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

class ForceElementTest : public ::testing::Test {
protected:
  ForceElementTest() {
    g_simTime = 0.0;
    g_simPrevTime = 0.0;
    g_simStep = 0.001;
    value ignored;
    simulator_.SetMethod(ignored, value(4), false);
  }
  void TearDown() override { started_.reset(); }

  // Keeps the object alive in the root, as a script variable would.
  void Hold(CScriptObject* object) {
    started_->root.DeclareVariable(L"v" + std::to_wstring(object->id), value(object), true);
  }
  static void SetMass(CTestBody& body, double m) {
    value ignored;
    body.SetMass(ignored, value(m), false);
  }
  void Run(double duration) {
    value ignored;
    simulator_.run(ignored, &started_->root, ValueList{value(duration)});
  }

  CSimulator simulator_;
  std::unique_ptr<CStartedRoot> started_ = std::make_unique<CStartedRoot>();
};
