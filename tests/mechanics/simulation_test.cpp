// The run loop, the Runge-Kutta methods and contacts, tested as laws on minimal bodies: a placed
// sphere-like body with closed-form mass, a spring force element and contacts whose existence a
// test decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "mechanics/material.h"
#include "mechanics/mechanics_body.h"
#include "mechanics/run_loop.h"
#include "mechanics/sim_collection.h"
#include "mechanics/simulator.h"
#include "scene/contact_region.h"
#include "scene/graphic_object.h"
#include "script/callable.h"
#include "script/global_mutexes.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "tests/mechanics/test_body.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/fake_variable_tree.h"

namespace {

// A spring of stiffness k from the origin to the body's centre.
class CTestSpring : public CScriptObject {
public:
  CTestSpring(std::int32_t objectId, CTestBody& body, double k) : body_(body), k_(k) { id = objectId; }
  std::wstring AsTypeName() override { return L"TestSpring"; }
  void CollectSimulationObjects(CSimCollection& collection) override { collection.forceElements[id] = this; }
  void ApplyForces() override {
    Vector3 p;
    body_.GetPositionVector(p);
    body_.ApplyForceAtPoint(p * -k_, p);
  }

private:
  CTestBody& body_;
  double k_;
};

// Counts its calls; two parameters, as onCollision asks.
class CCountingHandler : public CCallable {
public:
  int GetParameterCount() const override { return parameters; }
  value& Call(value& result, CContext* /*scope*/, const ValueList& /*args*/) override {
    ++calls;
    result.Reset();
    return result;
  }
  int parameters = 2;
  int calls = 0;
};

value Number(double x) { return value(x); }

class SimulationTest : public ::testing::Test {
protected:
  SimulationTest() {
    g_simTime = 0.0;
    g_simPrevTime = 0.0;
    g_simStep = 0.001;
  }
  // The objects live longer than the root that holds them in variables.
  void Hold(const wchar_t* name, CScriptObject& object) {
    started_.root.DeclareVariable(name, value(&object), true);
  }
  void Run(double duration) {
    value ignored;
    simulator_.run(ignored, &started_.root, ValueList{Number(duration)});
  }
  void SetMethod(int method) {
    value ignored;
    simulator_.SetMethod(ignored, value(static_cast<std::int32_t>(method)), false);
  }
  void SetMass(CTestBody& body, double m) {
    value ignored;
    body.SetMass(ignored, Number(m), false);
  }

  CTestBody ball_{101};
  CTestBody floor_{102};
  CTestSpring spring_{103, ball_, 4.0};
  CMaterial material_;
  CSimulator simulator_;
  CStartedRoot started_;
};

TEST_F(SimulationTest, FreeFallIsExactForEveryMethod) {
  for (int method = 1; method <= 5; ++method) {
    SCOPED_TRACE(method);
    g_simTime = 0.0;
    ball_.PlaceAt(Vector3{0, 10, 0});
    ball_.SetVelocity(SpatialVector{});
    SetMass(ball_, 2.0);
    Hold(L"ball", ball_);
    SetMethod(method);
    Run(1.0);
    EXPECT_NEAR(g_simTime, 1.0, 1e-9);
    EXPECT_NEAR(ball_.Y(), 10.0 - 0.5 * 9.81, 1e-9);
    EXPECT_NEAR(ball_.GetVelocity().linear.y, -9.81, 1e-9);
  }
}

TEST_F(SimulationTest, FixedStepsNeverOvershootAndRunZeroDoesNothing) {
  ball_.PlaceAt(Vector3{0, 10, 0});
  SetMass(ball_, 1.0);
  Hold(L"ball", ball_);
  Run(0.0104);
  EXPECT_NEAR(g_simTime, 0.010, 1e-12);
  value result;
  simulator_.run(result, &started_.root, ValueList{Number(0)});
  EXPECT_EQ(result.ToDouble(), 0.0);
  EXPECT_NEAR(g_simTime, 0.010, 1e-12);
  Run(0.0005);  // one step of the shorter duration
  EXPECT_NEAR(g_simTime, 0.0105, 1e-12);
}

// Times of downward zero crossings of the ball's x, refined by one Newton step with the velocity.
std::vector<double> DownwardCrossings(CTestBody& ball, const std::function<void()>& step, int steps) {
  std::vector<double> times;
  Vector3 p;
  double previous = ball.GetPositionVector(p).x;
  for (int i = 0; i < steps; ++i) {
    step();
    const double x = ball.GetPositionVector(p).x;
    if (previous > 0 && x <= 0) times.push_back(g_simTime - x / ball.GetVelocity().linear.x);
    previous = x;
  }
  return times;
}

TEST_F(SimulationTest, SpringPeriodAndEnergyWithRk4) {
  started_.services.log.clear();
  ball_.PlaceAt(Vector3{1, 0, 0});
  SetMass(ball_, 1.0);  // without a material: the given mass alone must drive the motion
  Hold(L"ball", ball_);
  Hold(L"spring", spring_);
  SetMethod(4);
  // No gravity along x, so the x motion is the spring's alone.
  const double omega = 2.0;
  const std::vector<double> crossings = DownwardCrossings(ball_, [&] { Run(0.001); }, 4000);
  ASSERT_GE(crossings.size(), 2u);
  EXPECT_NEAR(crossings[1] - crossings[0], 2 * std::numbers::pi / omega, 1e-6);

  auto energy = [&] {
    Vector3 p;
    const double x = ball_.GetPositionVector(p).x;
    const double v = ball_.GetVelocity().linear.x;
    return 0.5 * v * v + 0.5 * 4.0 * x * x;
  };
  const double e0 = energy();
  Run(100 * std::numbers::pi);
  EXPECT_LT(std::fabs(energy() - e0) / e0, 1e-6);
}

// A spin without torque turns the body at a steady rate about its centre of mass, which stays put.
TEST_F(SimulationTest, SpinWithoutTorqueTurnsSteadily) {
  ball_.PlaceAt(Vector3{2, 0, 0});
  SetMass(ball_, 1.0);
  ball_.SetVelocity(SpatialVector{Vector3{0, 0, 0}, Vector3{0, 0.5, 0}});
  Hold(L"ball", ball_);
  SetMethod(4);
  Run(1.0);
  double angle = 0;
  Vector3 axis;
  QuaternionToAxisAngle(ball_.GetPlacement()->orientation, &angle, &axis);
  EXPECT_NEAR(angle, 0.5, 1e-9);
  EXPECT_NEAR(std::fabs(axis.y), 1.0, 1e-9);
  Vector3 p;
  EXPECT_NEAR(ball_.GetPositionVector(p).x, 2.0, 1e-12);
}

TEST_F(SimulationTest, TwoRunsGiveIdenticalPositions) {
  auto once = [&] {
    g_simTime = 0.0;
    ball_.PlaceAt(Vector3{1, 5, 0});
    ball_.SetVelocity(SpatialVector{Vector3{0, 1, 0.5}, Vector3{0, 0, 0}});
    SetMass(ball_, 1.0);
    Hold(L"ball", ball_);
    Hold(L"spring", spring_);
    SetMethod(5);
    Run(0.5);
    Vector3 p;
    return ball_.GetPositionVector(p);
  };
  const Vector3 a = once();
  const Vector3 b = once();
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

// A contact that the rule keeps for an interval calls each body's handler once, and once more
// for a later contact; also when it first appears at the last stage of an RK4 step.
TEST_F(SimulationTest, ContactHandlersFireOncePerContact) {
  for (int method : {1, 4}) {
    SCOPED_TRACE(method);
    g_simTime = 0.0;
    CCountingHandler ballHandler, floorHandler;
    value ignored;
    ball_.SetOnCollision(ignored, value(CMemberRef(&ballHandler, nullptr)), false);
    floor_.SetOnCollision(ignored, value(CMemberRef(&floorHandler, nullptr)), false);
    ball_.SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
    floor_.SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
    floor_.SetStatic(ignored, value(true), false);
    SetMass(ball_, 1.0);
    // The first contact begins exactly at a step's end, the c = 1 stage of RK4.
    ball_.touching = [](double t) {
      return (t > 0.0049999 && t < 0.0145) || (t > 0.0299999 && t < 0.0350001);
    };
    Hold(L"ball", ball_);
    Hold(L"floor", floor_);
    SetMethod(method);
    Run(0.02);
    EXPECT_EQ(ballHandler.calls, 1);
    EXPECT_EQ(floorHandler.calls, 1);
    Run(0.03);
    EXPECT_EQ(ballHandler.calls, 2);
    EXPECT_EQ(floorHandler.calls, 2);
    ball_.SetOnCollision(ignored, value(), false);
    floor_.SetOnCollision(ignored, value(), false);
  }
}

TEST_F(SimulationTest, OnCollisionWantsTwoParameters) {
  CCountingHandler one;
  one.parameters = 1;
  value ignored;
  EXPECT_EQ(ErrorText([&] { ball_.SetOnCollision(ignored, value(CMemberRef(&one, nullptr)), false); }),
            L"E156: Function with 2 arguments expected");
  value handler;
  ball_.GetOnCollision(handler);
  EXPECT_EQ(handler.GetResolvedType(), value::kEmpty);
}

TEST_F(SimulationTest, MasksDecideWhichPairsAreTested) {
  struct Case {
    std::int32_t maskA, maskB;
    bool staticA, staticB;
    bool tested;
  };
  const Case cases[] = {
      {0x0001, 0x0002, false, false, false}, {0x0003, 0x0002, false, false, true},
      {0x0000, 0xffff, false, false, false}, {0x10001, 0x10001, false, false, false},
      {0x10001, 0x00001, false, false, true}, {0xffff, 0xffff, true, true, false},
      {0xffff, 0xffff, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maskA);
    CTestBody a{201}, b{202};
    a.touching = [](double) { return true; };
    b.touching = [](double) { return true; };
    value ignored;
    a.SetDetectCollision(ignored, value(c.maskA), false);
    b.SetDetectCollision(ignored, value(c.maskB), false);
    a.SetStatic(ignored, value(c.staticA), false);
    b.SetStatic(ignored, value(c.staticB), false);
    CSimCollection collection;
    collection.bodies[a.id] = &a;
    collection.bodies[b.id] = &b;
    DetectContacts(started_.root, collection);
    EXPECT_EQ(started_.root.contacts.size(), c.tested ? 1u : 0u);
  }
}

// Bodies whose boxes do not overlap are never tested; the pairs that are keep the body order.
TEST_F(SimulationTest, OnlyBodiesWhoseBoxesOverlapAreTested) {
  std::vector<std::unique_ptr<CTestBody>> bodies;
  CSimCollection collection;
  // Ids run against x, so the sweep's order differs from the identifier order.
  const double xs[] = {0.0, 5.0, 0.15, 5.1, 10.0};
  for (int i = 0; i < 5; ++i) {
    bodies.push_back(std::make_unique<CTestBody>(400 - i));
    bodies.back()->PlaceAt(Vector3{xs[i], 0, 0});
    bodies.back()->touching = [](double) { return true; };
    collection.bodies[bodies.back()->id] = bodies.back().get();
  }
  DetectContacts(started_.root, collection);
  std::vector<std::pair<std::int32_t, std::int32_t>> keys;
  for (const auto& [key, entry] : started_.root.contacts) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::pair<std::int32_t, std::int32_t>>{{397, 399}, {398, 400}}));
}

TEST_F(SimulationTest, ContactForceSpringDamperAndFrictionHeldToWhatStopsTheSliding) {
  CMaterial soft;
  soft.id = 301;
  soft.SetArguments(ValueList{Number(1000), Number(1000), Number(0), Number(0.4)});
  CTestBody a{302}, b{303};
  value ignored;
  a.SetMaterial(ignored, value(static_cast<CScriptObject*>(&soft)), false);
  b.SetMaterial(ignored, value(static_cast<CScriptObject*>(&soft)), false);
  ContactRegion region;
  region.normal = Vector3{0, 1, 0};
  region.volume = 0.002;
  region.area = 1;
  region.relativeVelocity = Vector3{0.005, 0, 0};  // half the transition velocity
  Vector3 f;
  ASSERT_TRUE(CMechanicsBody::ContactForce(region, f, a, b));
  EXPECT_DOUBLE_EQ(f.y, 500 * 0.002);  // k = 1000 x 1000 / 2000
  EXPECT_DOUBLE_EQ(f.x, 0.5 * 0.4 * 1.0);
  region.normal = Vector3{0, 0, 0};  // the normals cancelled: no direction, no force
  EXPECT_FALSE(CMechanicsBody::ContactForce(region, f, a, b));
  region.normal = Vector3{0, 1, 0};
  region.area = 0;
  EXPECT_FALSE(CMechanicsBody::ContactForce(region, f, a, b));
  // Under a heavy load sticking friction is a damper far too stiff for the step: it pulls with no
  // more than stops the sliding within the step, h f (1/m_a + 1/m_b) = the sliding speed (the
  // region lies at both centres, so the bodies do not turn).
  region.area = 1;
  region.volume = 1;
  g_simStep = 0.001;
  ASSERT_TRUE(CMechanicsBody::ContactForce(region, f, a, b));
  EXPECT_DOUBLE_EQ(f.y, 500);
  EXPECT_NEAR(0.001 * f.x * (2 / a.GetMassProperties().mass), 0.005, 1e-15);
}

// A force element that is not finite from a given time on.
class CBrokenForce : public CScriptObject {
public:
  CBrokenForce(std::int32_t objectId, CTestBody& body, double from) : body_(body), from_(from) { id = objectId; }
  std::wstring AsTypeName() override { return L"BrokenForce"; }
  void CollectSimulationObjects(CSimCollection& collection) override { collection.forceElements[id] = this; }
  void ApplyForces() override {
    if (g_simTime >= from_) body_.ApplyForceAtPoint(Vector3{std::nan(""), 0, 0}, body_.At());
  }

private:
  CTestBody& body_;
  double from_;
};

// A body whose force stops being finite in a step ends the run with E162 at the step's start,
// where it stays as it was after the last finite step.
TEST_F(SimulationTest, AStateThatIsNotFiniteEndsTheRunAtTheLastFiniteStep) {
  CBrokenForce broken{105, ball_, 0.0055};
  ball_.PlaceAt(Vector3{0, 10, 0});
  SetMass(ball_, 1.0);
  Hold(L"ball", ball_);
  Hold(L"broken", broken);
  for (int method : {1, 4}) {
    SCOPED_TRACE(method);
    g_simTime = 0.0;
    ball_.PlaceAt(Vector3{0, 10, 0});
    ball_.SetVelocity(SpatialVector{});
    SetMethod(method);
    // Euler evaluates the step from 0.006 there; RK4 already the step from 0.005, at 0.0055, whose
    // next stage places the body where the broad phase finds its box not finite.
    const double last = method == 1 ? 0.006 : 0.005;
    const std::wstring expected = method == 1
                                      ? L"E162: simulator.run: TestBody 101: force is not finite at time 0.006 s"
                                      : L"E162: simulator.run: TestBody 101: position is not finite at time 0.005 s";
    EXPECT_EQ(ErrorText([&] { Run(0.01); }), expected);
    EXPECT_NEAR(g_simTime, last, 1e-15);
    EXPECT_NEAR(ball_.Y(), 10 - 0.5 * 9.81 * last * last, 1e-12);
    EXPECT_NEAR(ball_.GetVelocity().linear.y, -9.81 * last, 1e-12);
  }
  started_.root.Clear();  // the root lets go of the force before it goes
}

// A run first has the render view delete what it holds for deletion.
TEST_F(SimulationTest, ARunFirstHasTheViewDeleteWhatItHoldsForDeletion) {
  CFakeRenderView view(started_.services.log);
  {
    CMutexLock lock(g_renderViewMutex);
    g_renderView = &view;
  }
  started_.services.log.clear();
  Run(0.001);
  {
    CMutexLock lock(g_renderViewMutex);
    g_renderView = nullptr;
  }
  EXPECT_EQ(std::count(started_.services.log.begin(), started_.services.log.end(), L"view delete pending"), 1);
}

TEST_F(SimulationTest, SimulatorSettingsAndErrors) {
  value r;
  EXPECT_EQ(ErrorText([&] { SetMethod(0); }), L"E118: method: Unknown type");
  EXPECT_EQ(ErrorText([&] { SetMethod(6); }), L"E118: method: Unknown type");
  SetMethod(17);
  EXPECT_EQ(simulator_.GetMethod(r).ToInt(), 17);
  EXPECT_EQ(simulator_.GetSettings().method, 0);
  simulator_.SetMinStepsize(r, Number(0.02), false);
  EXPECT_EQ(simulator_.GetSettings().stepSize, 0.02);
  simulator_.SetStepsize(r, Number(0.01), false);
  EXPECT_EQ(simulator_.GetSettings().minStepsize, 0.01);
  EXPECT_EQ(ErrorText([&] { simulator_.SetStepsize(r, Number(0), false); }), L"E117: stepsize should be positive");
  EXPECT_EQ(ErrorText([&] { simulator_.SetMinStepsize(r, Number(0), false); }),
            L"E117: minStepsize should be positive");
  EXPECT_EQ(ErrorText([&] { simulator_.SetRelError(r, Number(-1), false); }), L"E117: relError should be positive");
  EXPECT_EQ(ErrorText([&] { simulator_.run(r, &started_.root, ValueList{}); }), L"E106: run: 1 argument expected");
  EXPECT_EQ(ErrorText([&] { Run(-1); }), L"E116: run: argument 1: duration should be positive");
}

TEST_F(SimulationTest, InspectItemsShowTheSettingNotTheCurrentStep) {
  SetMethod(5);
  ball_.PlaceAt(Vector3{1, 10, 0});
  SetMass(ball_, 1.0);
  Hold(L"ball", ball_);
  Hold(L"spring", spring_);
  value r;
  // Bounds no step above the smallest meets.
  simulator_.SetMinStepsize(r, Number(1e-5), false);
  simulator_.SetRelError(r, Number(1e-20), false);
  Run(0.01);
  ASSERT_LT(g_simStep, 0.001);
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  const InspectItem node = simulator_.AddInspectItems(tree, 0, L"simulator", expanding, 0, true);
  EXPECT_EQ(tree.At(node).text, L"simulator");
  const std::vector<std::wstring> lines = tree.ChildTexts(node);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], L"time = 0.01");
  EXPECT_EQ(lines[2], L"stepSize = 0.001");
  EXPECT_EQ(lines[3], L"method =  SIM_RK4A");
}

TEST(MaterialTest, ConstructionAndFriction) {
  CMaterial m1, m2;
  m1.id = 1;
  m2.id = 2;
  m1.SetArguments(ValueList{value(1000.0)});
  m2.SetArguments(ValueList{Number(1000), Number(100), Number(1), Number(0.5)});
  value r;
  EXPECT_EQ(m1.GetDensity(), 1000.0);
  EXPECT_EQ(m1.GetSpringConstant(), 1.0);
  EXPECT_EQ(m1.GetFeSpringConstant(r).ToDouble(), 1.0);
  EXPECT_EQ(m1.GetFriction(&m2).transitionVelocity, 0.01);
  EXPECT_EQ(m2.GetFriction(nullptr).dynamicCoefficient, 0.5);
  EXPECT_EQ(m2.GetFriction(&m1).staticCoefficient, 0.5);  // no pair: the first one's own
  EXPECT_EQ(m1.GetFriction(&m2).staticCoefficient, 0.0);
  m1.setFriction(r, nullptr, ValueList{value(static_cast<CScriptObject*>(&m2)), Number(0.3)});
  for (const FrictionTriple& t : {m1.GetFriction(&m2), m2.GetFriction(&m1)}) {
    EXPECT_EQ(t.staticCoefficient, 0.3);
    EXPECT_EQ(t.dynamicCoefficient, 0.3);
    EXPECT_EQ(t.transitionVelocity, 0.01);
  }
  CMaterial m3;
  m3.SetArguments(ValueList{Number(1), Number(1), Number(1), Number(0.5), Number(0.4), Number(0)});
  EXPECT_EQ(m3.GetFriction(nullptr).transitionVelocity, 0.0);
}

TEST(MaterialTest, Errors) {
  CMaterial m;
  value r;
  EXPECT_EQ(ErrorText([&] { m.SetArguments(ValueList{Number(1), Number(-1)}); }),
            L"E116: Material: argument 2: springConstant should be positive");
  EXPECT_EQ(ErrorText([&] { m.SetFeSpringConstant(r, Number(-1), false); }),
            L"E117: FEspringConstant should be positive");
  EXPECT_EQ(ErrorText([&] { m.SetFeDamperConstant(r, Number(-1), false); }),
            L"E117: FEdamperConstant should be positive");
  const ValueList five(5, value(static_cast<CScriptObject*>(&m)));
  EXPECT_EQ(ErrorText([&] { m.setFriction(r, nullptr, five); }), L"E110: SetFriction: 2 or 4 arguments expected");
  EXPECT_EQ(ErrorText([&] { m.setFriction(r, nullptr, ValueList{Number(1), Number(1)}); }),
            L"E154: SetFriction: argument 1 should be a material");
  EXPECT_EQ(ErrorText([&] { m.GetElements(r); }),
            L"E134: This object of type 'Material' does not support the property 'elements'");
  m.SetType(r, value(7), false);
  EXPECT_EQ(m.GetType(), 7);
}

}  // namespace
