// Connectors (forces, springs, dampers) and absolute and relative forces on minimal bodies: their
// forces as laws of motion (a spring's period, a damper's exponential approach, a relative force
// that turns with its body), the forces of each kind at given ends, and the line they draw, record,
// show and export, before and after the reset that detaches them.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "mechanics/abs_force.h"
#include "mechanics/damper.h"
#include "mechanics/force.h"
#include "mechanics/material.h"
#include "mechanics/simulator.h"
#include "mechanics/spring.h"
#include "scene/state_records.h"
#include "scene/vrml_export.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "tests/mechanics/force_element_fixture.h"
#include "tests/mechanics/test_body.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/fake_variable_tree.h"
#include "tests/support/number_values.h"
#include "tests/support/vrml_syntax.h"
#include "script/vector_builtins.h"

namespace {

Vector3 At(const DrawnVertex& v) { return {v.position.x, v.position.y, v.position.z}; }

// Turns the body so that its local axes are the world axes turned by the angle about the axis.
void Turn(CTestBody& body, double angle, const Vector3& axis) {
  QuaternionFromAxisAngle(angle, axis, body.GetPlacement()->orientation);
  body.OnPlacementChanged();
}

void Set(PropertySetter setter, CScriptObject& object, const value& v) {
  value ignored;
  (object.*setter)(ignored, v, false);
}

double Get(PropertyGetter getter, CScriptObject& object) {
  value v;
  return (object.*getter)(v).ToDouble();
}

class ConnectorTest : public ForceElementTest {
protected:
  void TearDown() override {
    // Detached first, so the bodies' holds are given back before the bodies go.
    for (CScriptObject* element : elements_) element->Reset();
    ForceElementTest::TearDown();
  }

  template <class T>
  T& Connect(CTestBody& a, const Vector3& offsetA, CTestBody& b, const Vector3& offsetB) {
    auto* connector = new T(ValueList{value(static_cast<CScriptObject*>(&a)), Vec(offsetA),
                                      value(static_cast<CScriptObject*>(&b)), Vec(offsetB)});
    return Own(connector);
  }
  CAbsForce& Push(CTestBody& body, const Vector3& point, double scale, bool relative) {
    return Own(new CAbsForce(ValueList{value(static_cast<CScriptObject*>(&body)), Vec(point), value(scale)}, relative));
  }
  template <class T>
  T& Own(T* element) {
    element->id = 300 + static_cast<std::int32_t>(owned_.size());
    owned_.emplace_back(element);
    elements_.push_back(element);
    Hold(element);
    return *element;
  }
  static value Vec(const Vector3& v) { return NumberArray({v.x, v.y, v.z}); }

  // Bodies and elements outlive the root that holds them in variables; the material, its bodies.
  CMaterial material_;
  CMaterial hard_;
  CTestBody a_{201};
  CTestBody b_{202};
  CTestBody c_{203};
  CTestBody d_{204};
  std::vector<std::unique_ptr<CScriptObject>> owned_;
  std::vector<CScriptObject*> elements_;
};

// --- Laws of motion --------------------------------------------------------------------------------

// A spring from a static body to a free one: x'' = -(k/m) x, whose period is 2 pi sqrt(m/k). The
// zero rest length keeps the x motion apart from the fall along y.
TEST_F(ConnectorTest, ASpringFromAStaticBodyOscillatesWithTheClosedFormPeriod) {
  Hold(&a_);
  Hold(&b_);
  Set(&CScriptObject::SetStatic, a_, value(true));
  b_.PlaceAt(Vector3{1, 0, 0});
  SetMass(b_, 2.0);
  CSpring& spring = Connect<CSpring>(a_, {0, 0, 0}, b_, {0, 0, 0});
  Set(&CScriptObject::SetSpringConstant, spring, value(8.0));
  std::vector<double> crossings;
  double previous = b_.At().x;
  for (int i = 0; i < 4000 && crossings.size() < 2; ++i) {
    Run(0.001);
    const double x = b_.At().x;
    if (previous > 0 && x <= 0) crossings.push_back(g_simTime - x / b_.GetVelocity().linear.x);
    previous = x;
  }
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_NEAR(crossings[1] - crossings[0], 2 * std::numbers::pi * std::sqrt(2.0 / 8.0), 1e-6);
  // The static end never moves.
  ExpectNear(a_.At(), Vector3{0, 0, 0}, 0.0);
}

// A spring stiff for its mass (period 0.31 ms against steps of 1 ms) makes the run take each step
// in parts: the parts end exactly where the steps end, and the energy stays as the method keeps
// it, where undivided steps sent the body off to infinity. RK4 in parts that are stable gains
// nothing (coarse parts take some); Euler and the midpoint method gain on any undamped spring, here
// at most their allowed drift of 5 % of the amplitude per period over the 32 periods.
TEST_F(ConnectorTest, AStiffSpringIsTakenInPartsThatEndWhereTheStepsEnd) {
  Hold(&a_);
  Hold(&b_);
  Set(&CScriptObject::SetStatic, a_, value(true));
  SetMass(b_, 1.0);
  CSpring& spring = Connect<CSpring>(a_, {0, 0, 0}, b_, {0, 0, 0});
  Set(&CScriptObject::SetSpringConstant, spring, value(4e8));
  double steps = 0.0;
  for (int i = 0; i < 10; ++i) steps = steps + 0.001;
  struct Row {
    int method;
    double most;  // the energy's largest factor allowed
  };
  const double drift = std::pow(1.05, 2 * 32);
  for (const Row row : {Row{1, drift}, Row{2, drift}, Row{4, 1.0}}) {
    SCOPED_TRACE(row.method);
    value ignored;
    simulator_.SetMethod(ignored, value(row.method), false);
    g_simTime = 0.0;
    b_.PlaceAt(Vector3{1e-3, 0, 0});
    b_.SetVelocity(SpatialVector{});
    Run(0.0104);
    EXPECT_EQ(g_simTime, steps);
    EXPECT_EQ(g_simStep, 0.001);
    // Gravity moves the rest point by g / w^2 = 2.5e-8 m, far below the stretch.
    const double energy = 0.5 * std::pow(b_.GetVelocity().linear.x, 2) + 0.5 * 4e8 * std::pow(b_.At().x, 2);
    EXPECT_LE(energy, 200.0 * row.most);
  }
}

// Friction that sticks is held to what stops the sliding within one step, so its rate is about 1/h
// at every step length, part or whole: judged as it stands against a step 2.5 times as long, it
// kept the parts of a step as short as a stiff contact had made them for the rest of the run,
// although the other contact alone is stable at half the step. Once the stiff contact ends, the
// parts must come back to halves at the most: the force evaluations of a later window then
// number no more than twice those of a run that never had it. (Within a step the parts grow
// only while more than one is left, so two parts stay two; steps taken whole again there left a
// stack of boxes under Euler ringing, which halves do not.)
TEST_F(ConnectorTest, PartsGrowBackAfterAStiffContactEndsUnderStickingFriction) {
  // The ball of 1 kg rests on a static body whose contact couples it at w = 1000/s with a damping
  // rate of 1000/s, and friction 0.5 at the default transition speed, whose sticking adds its 1/h:
  // stable at whole steps of 1 ms; quarters grow into halves (judged at 0.625 ms) only when the
  // friction's rate is taken as it would be there. A second static body, far stiffer, touches
  // the ball for the first 10 ms. Large radii keep the three in each other's bounds wherever the
  // contacts push.
  material_.SetArguments(ValueList{value(1000.0), value(2.5e7), value(1.0), value(0.5)});
  hard_.SetArguments(ValueList{value(1000.0), value(1e12), value(1.0), value(0.5)});
  for (CTestBody* body : {&a_, &b_, &c_}) {
    body->r = 10.0;
    Hold(body);
  }
  for (CTestBody* body : {&a_, &c_}) Set(&CScriptObject::SetStatic, *body, value(true));
  Set(&CScriptObject::SetMaterial, a_, value(static_cast<CScriptObject*>(&material_)));
  for (CTestBody* body : {&b_, &c_})
    Set(&CScriptObject::SetMaterial, *body, value(static_cast<CScriptObject*>(&hard_)));
  c_.PlaceAt(Vector3{0, 0.4, 0});
  // The evaluations from 30 ms to the end of a run of 50 ms: parts are chosen within a run.
  int evaluations = 0;
  a_.touching = [&](double t) {
    if (t >= 0.03) ++evaluations;
    return true;
  };
  const auto evaluationsOfAWindow = [&](double stiffUntil) {
    g_simTime = 0.0;
    g_simStep = 0.001;
    b_.PlaceAt(Vector3{0, 0.2, 0});
    b_.SetVelocity(SpatialVector{});
    SetMass(b_, 1.0);
    b_.touching = c_.touching = [stiffUntil](double t) { return t < stiffUntil; };
    evaluations = 0;
    Run(0.05);
    return evaluations;
  };
  // Under RK4 the parts also grow from one step to the next, and the steps are whole again by
  // the window; under Euler, whose judgement leans on damping, they grow only within a step.
  for (const int method : {4, 1}) {
    SCOPED_TRACE(method);
    value ignored;
    simulator_.SetMethod(ignored, value(method), false);
    const int undivided = evaluationsOfAWindow(0.0);
    EXPECT_GT(undivided, 0);
    const int after = evaluationsOfAWindow(0.01);
    if (method == 4)
      EXPECT_EQ(after, undivided);
    else
      EXPECT_LE(after, 2 * undivided);
  }
}

// A damper hanging a body from a static one along y: m v' = -m g - c v, so the speed approaches
// -m g / c as e^(-c t / m). Two bodies moving together feel nothing from a damper between them.
TEST_F(ConnectorTest, ADamperResistsRelativeMotionAlongItsLineOnly) {
  Hold(&a_);
  Hold(&b_);
  Set(&CScriptObject::SetStatic, a_, value(true));
  b_.PlaceAt(Vector3{0, -1, 0});
  SetMass(b_, 2.0);
  CDamper& damper = Connect<CDamper>(a_, {0, 0, 0}, b_, {0, 0, 0});
  Set(&CScriptObject::SetDamperConstant, damper, value(4.0));
  Run(1.0);
  const double terminal = -2.0 * 9.81 / 4.0;
  EXPECT_NEAR(b_.GetVelocity().linear.y, terminal * (1.0 - std::exp(-4.0 / 2.0)), 1e-6);

  Hold(&c_);
  Hold(&d_);
  c_.PlaceAt(Vector3{5, 0, 0});
  d_.PlaceAt(Vector3{7, 0, 1});
  for (CTestBody* body : {&c_, &d_}) {
    SetMass(*body, 1.0);
    body->SetVelocity(SpatialVector{Vector3{0.5, 1, 2}, Vector3{0, 0, 0}});
  }
  CDamper& together = Connect<CDamper>(c_, {0, 0, 0}, d_, {0, 0, 0});
  Set(&CScriptObject::SetDamperConstant, together, value(100.0));
  Run(0.5);
  ExpectNear(together.AppliedForce(), Vector3{0, 0, 0}, 0.0);
  ExpectNear(d_.GetVelocity().linear, Vector3{0.5, 1 - 9.81 * 0.5, 2}, 1e-9);
}

// A body turned so that its local y axis points along world x: a relative force along local y
// accelerates it along world x, an absolute one along world y (gravity pulls along -y in both).
TEST_F(ConnectorTest, ARelativeForceTurnsWithItsBodyAndAnAbsoluteOneDoesNot) {
  for (bool relative : {true, false}) {
    SCOPED_TRACE(relative ? "RelForce" : "AbsForce");
    g_simTime = 0.0;
    CTestBody& body = relative ? c_ : d_;
    Hold(&body);
    SetMass(body, 2.0);
    Turn(body, -std::numbers::pi / 2, Vector3{0, 0, 1});
    CAbsForce& force = Push(body, {0, 0, 0}, 1.0, relative);
    Set(&CScriptObject::SetForce, force, NumberArray({0, 4, 0}));
    Run(1.0);
    const Vector3 expected = relative ? Vector3{2, -9.81, 0} : Vector3{0, -9.81 + 2, 0};
    ExpectNear(body.GetVelocity().linear, expected, 1e-9);
    force.Reset();
  }
}

// --- The force of each kind ------------------------------------------------------------------------

// Bodies 2 apart along x; the force each kind applies to body A (B gets the opposite).
TEST_F(ConnectorTest, EachKindAppliesItsForceEquallyAndOppositely) {
  struct Case {
    const char* name;
    std::function<CConnector&(CTestBody&, CTestBody&)> make;
    Vector3 velocityB;
    Vector3 expected;
  };
  const auto spring = [this](double k, double rest) {
    return [this, k, rest](CTestBody& a, CTestBody& b) -> CConnector& {
      CSpring& s = Connect<CSpring>(a, {0, 0, 0}, b, {0, 0, 0});
      Set(&CScriptObject::SetSpringConstant, s, value(k));
      Set(&CScriptObject::SetDefaultLength, s, value(rest));
      return s;
    };
  };
  const auto force = [this](double f) {
    return [this, f](CTestBody& a, CTestBody& b) -> CConnector& {
      CForce& s = Connect<CForce>(a, {0, 0, 0}, b, {0, 0, 0});
      Set(&CScriptObject::SetForce, s, value(f));
      return s;
    };
  };
  const auto damper = [this](CTestBody& a, CTestBody& b) -> CConnector& {
    CDamper& s = Connect<CDamper>(a, {0, 0, 0}, b, {0, 0, 0});
    Set(&CScriptObject::SetDamperConstant, s, value(3.0));
    return s;
  };
  const Case cases[] = {
      {"spring at rest length 0 pulls with k d", spring(10, 0), {}, {20, 0, 0}},
      {"spring at its rest length applies zero", spring(10, 2), {}, {0, 0, 0}},
      {"spring stretched past its rest length", spring(10, 1.5), {}, {5, 0, 0}},
      {"a new spring applies nothing", spring(0, 0), {}, {0, 0, 0}},
      {"positive force pulls together", force(5), {}, {5, 0, 0}},
      {"negative force pushes apart", force(-5), {}, {-5, 0, 0}},
      {"damper: B moving away along the line", damper, {1, 4, -2}, {3, 0, 0}},
      {"damper: B moving sideways only", damper, {0, 4, -2}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestBody a{210}, b{211};
    b.PlaceAt(Vector3{2, 0, 0});
    b.SetVelocity(SpatialVector{c.velocityB, {}});
    CConnector& connector = c.make(a, b);
    connector.ApplyForces();
    ExpectNear(connector.AppliedForce(), c.expected, 1e-12);
    ExpectNear(a.GetForceSum(), c.expected, 1e-12);
    ExpectNear(b.GetForceSum(), -c.expected, 1e-12);
    // The script reads the same force as a new array.
    value applied;
    Vector3 read;
    ASSERT_TRUE(ValuesToVec3(ValueList{connector.GetAppliedForce(applied)}, read));
    ExpectNear(read, c.expected, 1e-12);
    connector.Reset();
  }
}

// Coincident ends give a force and a spring with a rest length nothing to point along: nothing is
// applied and the last applied force stays.
TEST_F(ConnectorTest, CoincidentEndsApplyNothingAndKeepTheLastForce) {
  b_.PlaceAt(Vector3{0, 3, 0});
  CForce& force = Connect<CForce>(a_, {0, 0, 0}, b_, {0, 0, 0});
  Set(&CScriptObject::SetForce, force, value(2.0));
  force.ApplyForces();
  ExpectNear(force.AppliedForce(), Vector3{0, 2, 0}, 1e-15);
  b_.PlaceAt(Vector3{0, 0, 0});
  force.ApplyForces();
  ExpectNear(force.AppliedForce(), Vector3{0, 2, 0}, 0.0);
  ExpectNear(b_.GetForceSum(), Vector3{0, -2, 0}, 0.0);
}

// --- Members, drawing, records, inspection and reset -----------------------------------------------

TEST_F(ConnectorTest, NegativeParametersAreRefusedAndLeaveTheValue) {
  CSpring& spring = Connect<CSpring>(a_, {0, 0, 0}, b_, {0, 0, 0});
  CDamper& damper = Connect<CDamper>(a_, {0, 0, 0}, b_, {0, 0, 0});
  struct Case {
    CScriptObject& object;
    PropertySetter setter;
    PropertyGetter getter;
    const wchar_t* error;
  };
  const Case cases[] = {
      {spring, &CScriptObject::SetSpringConstant, &CScriptObject::GetSpringConstant,
       L"E117: springConstant should be positive"},
      {spring, &CScriptObject::SetDefaultLength, &CScriptObject::GetDefaultLength,
       L"E117: defaultLength should be positive"},
      {damper, &CScriptObject::SetDamperConstant, &CScriptObject::GetDamperConstant,
       L"E117: damperConstant should be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.error, c.error + std::wcslen(c.error)));
    Set(c.setter, c.object, value(3.5));
    EXPECT_EQ(ErrorText([&] { Set(c.setter, c.object, value(-1.0)); }), c.error);
    EXPECT_EQ(Get(c.getter, c.object), 3.5);
    Set(c.setter, c.object, value(0));
    EXPECT_EQ(Get(c.getter, c.object), 0.0);
  }
  // A force may be any number; a relative force takes only vectors and ignores the rest.
  CForce& force = Connect<CForce>(a_, {0, 0, 0}, b_, {0, 0, 0});
  Set(&CScriptObject::SetForce, force, value(-7));
  EXPECT_EQ(Get(&CScriptObject::GetForce, force), -7.0);
  CAbsForce& push = Push(a_, {0, 0, 0}, 1.0, true);
  Set(&CScriptObject::SetForce, push, NumberArray({1, 2, 3}));
  value result;
  push.SetForce(result, value(5), false);
  EXPECT_EQ(result.ToInt(), 5);
  ExpectNear(push.ForceCopy(), Vector3{1, 2, 3}, 0.0);
}

// The line runs between the world ends; they follow the bodies' placements and offsets.
TEST_F(ConnectorTest, TheLineRecordsAndLengthFollowTheEndsUntilTheReset) {
  a_.PlaceAt(Vector3{0, 0, 0});
  b_.PlaceAt(Vector3{2, 0, 0});
  // A quarter turn about z takes B's local x offset to world y.
  Turn(b_, std::numbers::pi / 2, Vector3{0, 0, 1});
  CSpring& spring = Connect<CSpring>(a_, {0, 0, 1}, b_, {1, 0, 0});
  EXPECT_EQ(a_.GetRefCount(), 1);
  DrawnVertex v[2] = {};
  spring.BuildGeometry(v);
  ExpectNear(At(v[0]), Vector3{0, 0, 1}, 1e-6);
  ExpectNear(At(v[1]), Vector3{2, 1, 0}, 1e-6);
  EXPECT_EQ(v[1].v, 1.0f);
  EXPECT_NEAR(Get(&CScriptObject::GetLength, spring), std::sqrt(6.0), 1e-12);
  BoundingBox box;
  spring.GetBoundingBox(box);
  ExpectNear(box.min, Vector3{0, 0, 0}, 1e-12);
  ExpectNear(box.max, Vector3{2, 1, 1}, 1e-12);

  // A colour change adds a material record; the ends are written into every frame.
  Set(&CScriptObject::SetDiffuse, spring, value(0x00FF00));
  for (std::size_t expectedRecords : {2u, 1u}) {
    RecordedFrame frame;
    spring.RecordChanges(frame);
    ASSERT_EQ(frame.records.size(), expectedRecords);
    Vector3 pA, pB;
    ASSERT_TRUE(frame.records.back()->ReadPoints(pA, pB));
    ExpectNear(pB, Vector3{2, 1, 0}, 1e-12);
  }

  spring.Reset();
  EXPECT_FALSE(spring.IsAttached());
  EXPECT_EQ(a_.GetRefCount(), 0);
  EXPECT_EQ(b_.GetRefCount(), 0);
  EXPECT_EQ(Get(&CScriptObject::GetLength, spring), 0.0);
  RecordedFrame frame;
  spring.RecordChanges(frame);
  EXPECT_TRUE(frame.records.empty());
  spring.GetBoundingBox(box);
  EXPECT_TRUE(BoundingBoxIsEmpty(box));
  DrawnVertex untouched[2] = {};
  untouched[1].u = 7.0f;
  spring.BuildGeometry(untouched);
  EXPECT_EQ(untouched[1].u, 7.0f);
  spring.ApplyForces();
  ExpectNear(spring.AppliedForce(), Vector3{0, 0, 0}, 0.0);
}

// A scale of 0.1 draws a force of 10 as a line of length 1: along the force for an absolute force,
// along the force turned with the body for a relative one.
TEST_F(ConnectorTest, AForceDrawsItsScaledLineFromItsPoint) {
  a_.PlaceAt(Vector3{1, 2, 3});
  Turn(a_, -std::numbers::pi / 2, Vector3{0, 0, 1});
  struct Case {
    bool relative;
    Vector3 end;
  };
  for (const Case& c : {Case{false, {1, 3, 3}}, Case{true, {2, 2, 3}}}) {
    CAbsForce& push = Push(a_, {0, 0, 0}, 0.1, c.relative);
    ExpectNear(push.ForceCopy(), Vector3{0, 0, 0}, 0.0);  // a new force is zero
    Set(&CScriptObject::SetForce, push, NumberArray({0, 10, 0}));
    DrawnVertex v[2] = {};
    push.BuildGeometry(v);
    ExpectNear(At(v[0]), Vector3{1, 2, 3}, 1e-6);
    ExpectNear(At(v[1]), c.end, 1e-6);
    RecordedFrame frame;
    push.RecordChanges(frame);
    ASSERT_EQ(frame.records.size(), 1u);
    Vector3 start, end;
    ASSERT_TRUE(frame.records[0]->ReadPoints(start, end));
    ExpectNear(end, c.end, 1e-12);
    push.Reset();
    ExpectNear(push.ForceCopy(), Vector3{0, 0, 0}, 0.0);
  }
}

TEST_F(ConnectorTest, InspectShowsTheBodiesThenTheParameters) {
  CSpring& spring = Connect<CSpring>(a_, {0, 0, 0}, b_, {0, 0, 0});
  Set(&CScriptObject::SetSpringConstant, spring, value(10.0));
  std::vector<CScriptObject*> expanding;
  FakeInspectTree tree;
  const InspectItem item = spring.AddInspectItems(tree, 0, L"s", expanding, 4, false);
  EXPECT_EQ(tree.At(item).text, L"s = Spring");
  const std::vector<std::wstring> expected = {L"color", L"dimension", L"A = <attached>", L"B = <attached>",
                                              L"springConstant = 10", L"defaultLength = 0"};
  EXPECT_EQ(tree.ChildTexts(item), expected);
  // Other modes add nothing.
  FakeInspectTree other;
  EXPECT_EQ(spring.AddInspectItems(other, 0, L"s", expanding, 3, false), 0u);
  EXPECT_TRUE(other.items.empty());

  spring.Reset();
  FakeInspectTree detached;
  const InspectItem after = spring.AddInspectItems(detached, 0, L"s", expanding, 0, true);
  EXPECT_EQ(detached.ChildTexts(after)[2], L"A = <empty>");
  EXPECT_EQ(detached.ChildTexts(after)[3], L"B = <empty>");

  CDamper& damper = Connect<CDamper>(a_, {0, 0, 0}, b_, {0, 0, 0});
  FakeInspectTree damperTree;
  const InspectItem damperItem = damper.AddInspectItems(damperTree, 0, L"d", expanding, 0, false);
  EXPECT_EQ(damperTree.ChildTexts(damperItem).back(), L"dampingConstant = 0");

  // A detached force shows no body, only its force.
  CAbsForce& push = Push(a_, {0, 0, 0}, 1.0, false);
  Set(&CScriptObject::SetForce, push, NumberArray({1, 2.5, 0}));
  push.Reset();
  FakeInspectTree pushTree;
  const InspectItem pushItem = push.AddInspectItems(pushTree, 0, L"f", expanding, 0, true);
  const std::vector<std::wstring> pushExpected = {L"color", L"dimension", L"force = {0, 0, 0}"};
  EXPECT_EQ(pushTree.ChildTexts(pushItem), pushExpected);
}

// The exported world names each line's coordinates, so the recorded ends drive them.
TEST_F(ConnectorTest, TheExportedLineIsDrivenByTheRecordedEnds) {
  auto* a = new CTestBody(0);
  auto* b = new CTestBody(0);
  auto* spring = new CSpring(ValueList{value(static_cast<CScriptObject*>(a)), Vec({0, 0, 0}),
                                       value(static_cast<CScriptObject*>(b)), Vec({0, 0, 0})});
  started_->root.RegisterObjectWithId(a, 11);
  started_->root.RegisterObjectWithId(b, 12);
  started_->root.RegisterObjectWithId(spring, 13);
  started_->root.DeclareVariable(L"a", value(static_cast<CScriptObject*>(a)), false);
  started_->root.DeclareVariable(L"b", value(static_cast<CScriptObject*>(b)), false);
  started_->root.DeclareVariable(L"s", value(static_cast<CScriptObject*>(spring)), false);
  for (int frame = 0; frame < 2; ++frame) {
    b->PlaceAt(Vector3{1.0 + frame, 0.5, 2});
    started_->root.RecordFrame();
  }
  std::ostringstream out;
  WriteVrmlWorld(out, L"spring.orx", started_->root);
  const std::string world = out.str();
  EXPECT_EQ(CheckVrmlSyntax(world), "");
  EXPECT_NE(world.find("\t\tcoordIndex [0, 1, -1 ]\n"), std::string::npos) << world;
  EXPECT_NE(world.find("\t\tcoord DEF CP13 Coordinate { point [0 0 -0, 2 0.5 -2] }\n"), std::string::npos);
  EXPECT_NE(world.find("\t\t\temissiveColor 1 1 1}}\n"), std::string::npos);
  EXPECT_NE(world.find("\tkeyValue [0 0 -0, 1 0.5 -2, 0 0 -0, 2 0.5 -2] }"), std::string::npos);
  EXPECT_NE(world.find("ROUTE C_INT13.value_changed TO CP13.set_point"), std::string::npos);
  // A hidden connector is not written.
  Set(&CScriptObject::SetVisible, *spring, value(false));
  std::ostringstream hidden;
  WriteVrmlWorld(hidden, L"spring.orx", started_->root);
  EXPECT_EQ(hidden.str().find("CP13"), std::string::npos);
  spring->Reset();
}

}  // namespace
