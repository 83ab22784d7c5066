// Rigid-body rotation tested as laws: a torque-free asymmetric top keeps its world angular
// momentum and its energy, moves as an integration written apart from the body's says, to the
// order of each method; a spin about a fixed axis turns by exactly w t; a spin about a principal
// axis keeps its angular velocity to the bit; a compound turns its members as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "mechanics/class_instance.h"
#include "mechanics/mechanics_body.h"
#include "mechanics/run_loop.h"
#include "mechanics/sim_collection.h"
#include "mechanics/simulator.h"
#include "script/class_def.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "script/vector_builtins.h"
#include "tests/mechanics/test_body.h"
#include "tests/mechanics/test_compound.h"
#include "tests/support/fake_run_services.h"

namespace {

// A force element that adds a fixed torque (N m) to its body at every evaluation.
class CTestTorque : public CScriptObject {
public:
  CTestTorque(std::int32_t objectId, CMechanicsBody& body, const Vector3& torque) : body_(body), torque_(torque) {
    id = objectId;
  }
  std::wstring AsTypeName() override { return L"TestTorque"; }
  void CollectSimulationObjects(CSimCollection& collection) override { collection.forceElements[id] = this; }
  void ApplyForces() override { body_.AddTorque(torque_); }

private:
  CMechanicsBody& body_;
  Vector3 torque_;
};

// The principal moments of a 1 x 2 x 3 box of mass 6 (kg m^2): three different moments, so a
// spin off the axes tumbles.
const Vector3 kTopInertia{6.5, 5, 2.5};
// Components on all three body axes (rad/s), near enough to the middle axis to tumble widely.
const Vector3 kTopSpin{0.3, 1.2, 0.5};

Vector3 Scaled(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vector3 Divided(const Vector3& a, const Vector3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

// The case's name for the test's name.
template <typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

Quaternion Normalized(const Quaternion& q) {
  Quaternion u;
  QuaternionNormalize(q, u);
  return u;
}

// The angle (rad) of the turn from a to b.
double AngleBetween(const Quaternion& a, const Quaternion& b) {
  Quaternion inverse, d;
  QuaternionInverse(Normalized(a), inverse);
  QuaternionMultiply(inverse, Normalized(b), d);
  return 2 * std::asin(std::min(1.0, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
}

// A torque-free top integrated apart from the body code: Euler's equations in body axes and
// q' = q (0, w_body) / 2, by the classical fourth-order method with a normalised quaternion.
struct TopState {
  Quaternion q;
  Vector3 w;  // rad/s, body axes
};

TopState TopDerivative(const TopState& s, const Vector3& inertia) {
  Quaternion dq;
  QuaternionMultiply(s.q, Quaternion{s.w.x, s.w.y, s.w.z, 0}, dq);
  const Vector3 dw = Divided(Vec3Cross(Scaled(inertia, s.w), s.w), inertia);
  return {{dq.x / 2, dq.y / 2, dq.z / 2, dq.w / 2}, dw};
}

TopState Plus(const TopState& s, const TopState& d, double h) {
  return {{s.q.x + h * d.q.x, s.q.y + h * d.q.y, s.q.z + h * d.q.z, s.q.w + h * d.q.w}, s.w + d.w * h};
}

TopState ReferenceTop(TopState s, const Vector3& inertia, double duration, int steps) {
  const double h = duration / steps;
  for (int i = 0; i < steps; ++i) {
    const TopState k1 = TopDerivative(s, inertia);
    const TopState k2 = TopDerivative(Plus(s, k1, h / 2), inertia);
    const TopState k3 = TopDerivative(Plus(s, k2, h / 2), inertia);
    const TopState k4 = TopDerivative(Plus(s, k3, h), inertia);
    s = Plus(s, k1, h / 6);
    s = Plus(s, k2, h / 3);
    s = Plus(s, k3, h / 3);
    s = Plus(s, k4, h / 6);
    s.q = Normalized(s.q);
  }
  return s;
}

class RotationTest : public ::testing::Test {
protected:
  RotationTest() { Restart(); }
  void TearDown() override {
    for (auto& instance : instances_) instance->Reset();
    started_.root.Clear();
  }

  static void Restart() {
    g_simTime = 0.0;
    g_simPrevTime = 0.0;
    g_simStep = 0.001;
  }
  // A fixed step for every method: the adaptive ones may neither shrink nor grow it.
  void UseMethod(int method, double h) {
    value ignored;
    simulator_.SetMethod(ignored, value(method), false);
    simulator_.SetStepsize(ignored, value(h), false);
    simulator_.SetMinStepsize(ignored, value(h), false);
  }
  static void SetInertia(CMechanicsBody& body, double mass, const Vector3& moments) {
    value ignored, diagonal;
    body.SetMass(ignored, value(mass), false);
    body.SetRotMass(ignored, SetVectorArray(diagonal, moments), false);
  }
  // The top at rest at the origin, turned to a general orientation, spinning at kTopSpin in
  // its body axes.
  void PlaceTop(CTestBody& top) {
    top.PlaceAt(Vector3{0, 0, 0});
    top.GetPlacement()->orientation = Quaternion{0, 0, 0, 1};
    top.RotateAroundAxis(Vector3{0, 0, 0}, Vector3{1, 2, 3}, 0.8, false);
    SetInertia(top, 6.0, kTopInertia);
    Vector3 w;
    QuaternionRotateVector(top.GetPlacement()->orientation, kTopSpin, w);
    top.SetVelocity(SpatialVector{Vector3{0, 0, 0}, w});
  }
  void Hold(const wchar_t* name, CScriptObject& object) {
    started_.root.DeclareVariable(name, value(&object), true);
  }
  void Run(double duration) {
    value ignored;
    simulator_.run(ignored, &started_.root, ValueList{value(duration)});
  }
  CClassInstance& Compound(const std::vector<CScriptObject*>& members) { return MakeCompound(instances_, members); }

  CTestBody top_{101};
  CTestBody a_{102}, b_{103}, c_{104}, d_{105};
  CSimulator simulator_;
  CStartedRoot started_;
  std::vector<std::unique_ptr<CClassInstance>> instances_;
};

// World angular momentum R I R^T w (kg m^2/s) and kinetic energy w.Iw/2 (J) of a body, from the
// tensor of its record in body axes.
Vector3 Momentum(CMechanicsBody& body, const Quaternion& orientation) {
  const CMassProperties& m = body.GetMassProperties();
  Vector3 w, l;
  QuaternionInvRotateVector(orientation, body.GetVelocity().angular, w);
  QuaternionRotateVector(orientation, m.MultiplyVector(w), l);
  return l;
}

double Energy(CMechanicsBody& body, const Quaternion& orientation) {
  const CMassProperties& m = body.GetMassProperties();
  Vector3 w;
  QuaternionInvRotateVector(orientation, body.GetVelocity().angular, w);
  return 0.5 * Vec3Dot(w, m.MultiplyVector(w));
}

struct DriftCase {
  int method;
  const char* name;
  double tolerance;  // relative change of L and of the energy over 30 s at h = 1e-3
};

class TopDriftTest : public RotationTest, public ::testing::WithParamInterface<DriftCase> {};

// The torque-free top tumbles (its angular velocity turns through large angles in body and world
// axes) while L stays fixed in space and the energy stays: each method within its order's drift.
TEST_P(TopDriftTest, TorqueFreeTopKeepsMomentumAndEnergy) {
  const DriftCase& c = GetParam();
  PlaceTop(top_);
  Hold(L"top", top_);
  UseMethod(c.method, 1e-3);
  const Vector3 l0 = Momentum(top_, top_.GetPlacement()->orientation);
  const double e0 = Energy(top_, top_.GetPlacement()->orientation);
  const Vector3 w0 = top_.GetVelocity().angular;
  double farthest = 0;  // rad/s: how far w moved from w0
  for (int second = 0; second < 30; ++second) {
    Run(1.0);
    farthest = std::max(farthest, Vec3Length(top_.GetVelocity().angular - w0));
  }
  const Quaternion& q = top_.GetPlacement()->orientation;
  EXPECT_LT(Vec3Length(Momentum(top_, q) - l0) / Vec3Length(l0), c.tolerance);
  EXPECT_LT(std::fabs(Energy(top_, q) / e0 - 1), c.tolerance);
  // It did tumble: w went far from where it started.
  EXPECT_GT(farthest, 0.5 * Vec3Length(w0));
}

INSTANTIATE_TEST_SUITE_P(Methods, TopDriftTest,
                         ::testing::Values(DriftCase{1, "RK1", 1e-2}, DriftCase{2, "RK2", 1e-6},
                                           DriftCase{3, "RK2A", 1e-8}, DriftCase{4, "RK4", 1e-9},
                                           DriftCase{5, "RK4A", 1e-9}),
                         NameOf<DriftCase>);

// The error of the top's orientation after 2 s against the reference, at three steps: its ratio
// between halved steps gives the order of each method on a rotation whose axis keeps changing,
// where stage turns that do not compose correctly would leave second order at best.
struct OrderCase {
  int method;
  const char* name;
  double order;
};

class TopOrderTest : public RotationTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TopOrderTest, OrientationErrorFallsWithTheMethodsOrder) {
  const OrderCase& c = GetParam();
  const double duration = 2.0;
  PlaceTop(top_);
  const TopState reference =
      ReferenceTop(TopState{top_.GetPlacement()->orientation, kTopSpin}, kTopInertia, duration, 20000);
  Hold(L"top", top_);
  std::vector<double> errors;
  for (double h : {0.02, 0.01, 0.005}) {
    Restart();
    PlaceTop(top_);
    UseMethod(c.method, h);
    Run(duration);
    errors.push_back(AngleBetween(reference.q, top_.GetPlacement()->orientation));
  }
  // Tolerance 0.25 on each measured order: the leading error term has not fully taken over at
  // the largest step.
  for (std::size_t i = 1; i < errors.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::log2(errors[i - 1] / errors[i]), c.order, 0.25);
  }
}

// The adaptive methods keep their second weights' result: third order (Shu-Osher) and fourth
// order (Kutta-Merson).
INSTANTIATE_TEST_SUITE_P(Methods, TopOrderTest,
                         ::testing::Values(OrderCase{1, "RK1", 1}, OrderCase{2, "RK2", 2}, OrderCase{3, "RK2A", 3},
                                           OrderCase{4, "RK4", 4}, OrderCase{5, "RK4A", 4}),
                         NameOf<OrderCase>);

// A spin about a fixed axis (the body's moments all equal, so every axis is principal) is one turn
// by w t about that axis, for every method: within 1e-9 rad after 1 s and 1000 steps.
TEST_F(RotationTest, SpinAboutAFixedOffAxisDiagonalTurnsByExactlyOmegaT) {
  const Vector3 axis{std::sqrt(0.5), std::sqrt(0.5), 0};
  for (int method = 1; method <= 5; ++method) {
    SCOPED_TRACE(method);
    Restart();
    top_.PlaceAt(Vector3{1, 2, 3});
    top_.GetPlacement()->orientation = Quaternion{0, 0, 0, 1};
    SetInertia(top_, 1.0, Vector3{1.0 / 6, 1.0 / 6, 1.0 / 6});
    top_.SetVelocity(SpatialVector{Vector3{0, 0, 0}, axis * 10.0});
    Hold(L"top", top_);
    UseMethod(method, 1e-3);
    Run(1.0);
    Quaternion exact;
    QuaternionFromAxisAngle(10.0, axis, exact);
    EXPECT_LT(AngleBetween(exact, top_.GetPlacement()->orientation), 1e-9);
    EXPECT_LT(Vec3Length(top_.GetVelocity().angular - axis * 10.0), 1e-12);
  }
}

struct PrincipalSpinCase {
  const char* name;
  Vector3 inertia;      // kg m^2, body axes
  Vector3 turnAxis;     // the body's orientation: a turn about this axis ...
  double turnAngle;     // ... by this angle (rad)
  Vector3 spin;         // rad/s, world axes, along a principal axis of the turned body
};

class PrincipalSpinTest : public RotationTest, public ::testing::WithParamInterface<PrincipalSpinCase> {};

// A spin about a principal axis along a world axis: no gyroscopic term, not even rounding, so
// the angular velocity stays exactly what it was and the body turns about that axis alone.
TEST_P(PrincipalSpinTest, KeepsItsAngularVelocityExactly) {
  const PrincipalSpinCase& c = GetParam();
  for (int method = 1; method <= 5; ++method) {
    SCOPED_TRACE(method);
    Restart();
    top_.PlaceAt(Vector3{0, 0, 0});
    top_.GetPlacement()->orientation = Quaternion{0, 0, 0, 1};
    top_.RotateAroundAxis(Vector3{0, 0, 0}, c.turnAxis, c.turnAngle, false);
    const Quaternion start = top_.GetPlacement()->orientation;
    SetInertia(top_, 1.0, c.inertia);
    top_.SetVelocity(SpatialVector{Vector3{0, 0, 0}, c.spin});
    Hold(L"top", top_);
    UseMethod(method, 1e-3);
    Run(1.0);
    const Vector3 w = top_.GetVelocity().angular;
    EXPECT_EQ(w.x, c.spin.x);
    EXPECT_EQ(w.y, c.spin.y);
    EXPECT_EQ(w.z, c.spin.z);
    Quaternion turn, exact;
    QuaternionFromAxisAngle(Vec3Length(c.spin), c.spin, turn);
    QuaternionMultiply(turn, start, exact);
    EXPECT_LT(AngleBetween(exact, top_.GetPlacement()->orientation), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, PrincipalSpinTest,
    ::testing::Values(
        // Body axes along the world's, the spin about the middle moment's axis (unstable, so any
        // rounding would grow).
        PrincipalSpinCase{"AsymmetricAlongWorldY", {6.5, 5, 2.5}, {0, 0, 1}, 0.0, {0, 1.5, 0}},
        // The symmetry axis (body z) turned onto world y.
        PrincipalSpinCase{"SymmetricAboutItsTiltedAxis", {2, 2, 1}, {1, 0, 0}, -std::numbers::pi / 2, {0, 2, 0}},
        // Turned about its axis (world z), spun about world x, which lies in its equal moments' plane.
        PrincipalSpinCase{"SymmetricAboutATransverseAxis", {2, 2, 1}, {0, 0, 1}, 0.6, {2, 0, 0}},
        // Three equal moments in a general orientation.
        PrincipalSpinCase{"EqualMomentsInAnyOrientation", {0.4, 0.4, 0.4}, {1, 2, 3}, 0.8, {0, 0, -3}}),
    NameOf<PrincipalSpinCase>);

// Without inertia (a zero inverse tensor) a torque does not turn the body; with no angular
// velocity the placement is not touched at all.
TEST_F(RotationTest, ABodyWithoutInertiaTakesNoAngularAcceleration) {
  top_.PlaceAt(Vector3{1, 2, 3});
  top_.RotateAroundAxis(Vector3{1, 2, 3}, Vector3{1, -2, 0.5}, 0.7, false);
  const Quaternion start = top_.GetPlacement()->orientation;
  SetInertia(top_, 1.0, Vector3{0, 0, 0});
  CTestTorque torque{106, top_, Vector3{1, 2, 3}};
  Hold(L"top", top_);
  Hold(L"torque", torque);
  UseMethod(4, 1e-3);
  Run(0.1);
  EXPECT_EQ(top_.GetVelocity().angular.x, 0.0);
  EXPECT_EQ(top_.GetVelocity().angular.y, 0.0);
  EXPECT_EQ(top_.GetVelocity().angular.z, 0.0);
  const Quaternion& q = top_.GetPlacement()->orientation;
  EXPECT_EQ(q.x, start.x);
  EXPECT_EQ(q.y, start.y);
  EXPECT_EQ(q.z, start.z);
  EXPECT_EQ(q.w, start.w);
  started_.root.Clear();  // the root lets go of the torque before it goes
}

// Four balls held by an instance make a compound with three different moments; spun off its axes
// it tumbles as one rigid body: its momentum stays (within 1e-6 over 10 s), the members keep their
// places in the compound's frame (1e-9 m) and turn with it (1e-9 rad).
TEST_F(RotationTest, ACompoundTumblesAsOneRigidBody) {
  const std::vector<Vector3> places{{-1, 0, 0}, {1, 0, 0}, {0, -0.5, 0.2}, {0, 0.5, -0.2}};
  std::vector<CTestBody*> balls{&a_, &b_, &c_, &d_};
  for (std::size_t i = 0; i < balls.size(); ++i) {
    balls[i]->PlaceAt(places[i] + Vector3{0, 5, 0});
    SetInertia(*balls[i], i < 2 ? 1.0 : 2.0, Vector3{0.004, 0.004, 0.004});
  }
  CClassInstance& compound = Compound({&a_, &b_, &c_, &d_});
  compound.SetVelocity(SpatialVector{Vector3{0, 0, 0}, Vector3{0.4, 1.5, -0.7}});
  Hold(L"compound", compound);
  UseMethod(4, 1e-3);
  const Vector3 l0 = Momentum(compound, compound.GetPlacement()->orientation);
  const Vector3 w0 = compound.GetVelocity().angular;
  Run(10.0);
  const Quaternion q = compound.GetPlacement()->orientation;
  EXPECT_LT(Vec3Length(Momentum(compound, q) - l0) / Vec3Length(l0), 1e-6);
  EXPECT_GT(Vec3Length(compound.GetVelocity().angular - w0), 0.1 * Vec3Length(w0));
  // The compound's frame started as the world's, with the centre of mass at (0, 5, 0).
  const Vector3 centre = compound.GetWorldCenterOfMass();
  for (std::size_t i = 0; i < balls.size(); ++i) {
    SCOPED_TRACE(i);
    Vector3 place;
    QuaternionInvRotateVector(q, balls[i]->At() - centre, place);
    EXPECT_LT(Vec3Length(place - places[i]), 1e-9);
    EXPECT_LT(AngleBetween(q, balls[i]->GetPlacement()->orientation), 1e-9);
  }
}

}  // namespace
