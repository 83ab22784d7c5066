// Joints on minimal bodies: the penalty forces of each kind at given displacements, the drive
// torque and rotational damping as laws of motion, the frame that rides on the primary body, the
// strength and the other members, attach and reset, and the figure they draw, show and export.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "mechanics/fixed_axis_joint.h"
#include "mechanics/free_axis_joint.h"
#include "mechanics/point_joint.h"
#include "mechanics/simulator.h"
#include "scene/placement.h"
#include "scene/state_records.h"
#include "scene/vrml_export.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "script/vector_builtins.h"
#include "tests/mechanics/force_element_fixture.h"
#include "tests/mechanics/test_body.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/fake_variable_tree.h"
#include "tests/support/number_values.h"
#include "tests/support/vrml_syntax.h"

namespace {

void Set(PropertySetter setter, CScriptObject& object, const value& v) {
  value ignored;
  (object.*setter)(ignored, v, false);
}

Vector3 ReadVector(PropertyGetter getter, CScriptObject& object) {
  value v;
  Vector3 read;
  EXPECT_TRUE(ValuesToVec3(ValueList{(object.*getter)(v)}, read));
  return read;
}

Vector3 PositionOf(CJoint& joint) { return ReadVector(&CScriptObject::GetPosition, joint); }

// A point of the body's local coordinates in world coordinates.
Vector3 WorldPoint(CTestBody& body, const Vector3& local) { return Vec3TransformPoint(local, *body.GetWorldMatrix()); }

// Turns the body about the line through the point along the axis.
void TurnAbout(CTestBody& body, const Vector3& point, const Vector3& axis, double angle) {
  body.RotateAroundAxis(point, axis, angle, false);
}

class JointTest : public ForceElementTest {
protected:
  JointTest() {
    for (CTestBody* body : {&primary_, &dependent_}) SetMass(*body, 1.0);
  }
  void TearDown() override {
    // Detached first, so the bodies' holds are given back before the bodies go.
    for (auto& joint : owned_) joint->Reset();
    ForceElementTest::TearDown();
  }

  template <class T>
  T& Make(ValueList args = {}) {
    auto* joint = new T(args);
    joint->id = 300 + static_cast<std::int32_t>(owned_.size());
    owned_.emplace_back(joint);
    Hold(joint);
    return *joint;
  }
  static void Attach(CJoint& joint, CScriptObject& primary, CScriptObject& dependent) {
    value ignored;
    joint.attach(ignored, nullptr, ValueList{value(&primary), value(&dependent)});
  }

  // Bodies outlive the root that holds them in variables.
  CTestBody primary_{201};
  CTestBody dependent_{202};
  std::vector<std::unique_ptr<CJoint>> owned_;
};

// --- The forces of each kind -----------------------------------------------------------------------

// A joint at the origin with its axis along world z, so its held points are the origin and
// (0, 0, 1); the dependent is attached at rest there, then displaced or set moving. The force on
// the dependent goes towards the frame's points; the primary gets the opposite.
TEST_F(JointTest, EachKindPullsItsHeldPointsWithTheStrength) {
  enum Kind { kPoint, kFixed, kFree };
  struct Case {
    const char* name;
    Kind kind;
    Vector3 strength;
    std::function<void(CTestBody&)> disturb;
    Vector3 expected;
  };
  const auto shift = [](Vector3 d) { return [d](CTestBody& body) { body.PlaceAt(body.At() + d); }; };
  const auto moving = [](Vector3 v) { return [v](CTestBody& body) { body.SetVelocity(SpatialVector{v, {}}); }; };
  // Turned about the x axis through (0, 0, 1): the axis point stays, the origin moves.
  const auto turnedAboutAxisPoint = [](CTestBody& body) {
    TurnAbout(body, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 0.01);
  };
  const Vector3 kDefault{10, 0.1, 0};
  const Case cases[] = {
      // The default strength: 0.01 apart at rest pulls with 0.1, once per held point.
      {"point joint, shifted across", kPoint, kDefault, shift({0, -0.01, 0}), {0, 0.1, 0}},
      {"fixed axis, shifted across", kFixed, kDefault, shift({0, -0.01, 0}), {0, 0.2, 0}},
      {"free axis, shifted across", kFree, kDefault, shift({0, -0.01, 0}), {0, 0.2, 0}},
      {"point joint, shifted along the axis", kPoint, kDefault, shift({0, 0, 0.01}), {0, 0, -0.1}},
      {"free axis, shifted along the axis", kFree, kDefault, shift({0, 0, 0.01}), {0, 0, 0}},
      {"free axis, shifted obliquely", kFree, kDefault, shift({0.02, 0, -0.03}), {-0.4, 0, 0}},
      // The damping acts on the relative velocity of the points, along the axis too.
      {"point joint, moving", kPoint, kDefault, moving({1, 0, 2}), {-0.1, 0, -0.2}},
      {"fixed axis, moving", kFixed, kDefault, moving({1, 0, 2}), {-0.2, 0, -0.4}},
      {"free axis, moving", kFree, kDefault, moving({1, 0, 2}), {-0.2, 0, 0}},
      // s2 stiffens with the separation: (s0 + s2 |sep|) sep.
      {"point joint, growing stiffness", kPoint, {10, 0, 1000}, shift({0, -0.01, 0}), {0, 0.2, 0}},
      // A ball joint holds only the axis point: a turn about it is free.
      {"point joint, turned about its point", kPoint, kDefault, turnedAboutAxisPoint, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestBody primary{210}, dependent{211};
    SetMass(primary, 1.0);
    SetMass(dependent, 1.0);
    dependent.PlaceAt(Vector3{0, 0, 0.5});
    CJoint& joint = c.kind == kPoint   ? static_cast<CJoint&>(Make<CPointJoint>())
                    : c.kind == kFixed ? static_cast<CJoint&>(Make<CFixedAxisJoint>())
                                       : static_cast<CJoint&>(Make<CFreeAxisJoint>());
    Set(&CScriptObject::SetStrength, joint, NumberArray({c.strength.x, c.strength.y, c.strength.z}));
    Attach(joint, primary, dependent);
    c.disturb(dependent);
    joint.ApplyForces();
    ExpectNear(joint.AppliedForce(), c.expected, 1e-12);
    ExpectNear(dependent.GetForceSum(), c.expected, 1e-12);
    ExpectNear(primary.GetForceSum(), -c.expected, 1e-12);
    ExpectNear(ReadVector(&CScriptObject::GetAppliedForce, joint), c.expected, 1e-12);
    joint.Reset();
  }
}

// The hinge holds the origin as well: the same turn about the axis point pulls the origin back.
TEST_F(JointTest, AHingeHoldsTheOriginThatABallJointLetsGo) {
  CFixedAxisJoint& joint = Make<CFixedAxisJoint>();
  Attach(joint, primary_, dependent_);
  TurnAbout(dependent_, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 0.01);
  joint.ApplyForces();
  const Vector3 origin = WorldPoint(dependent_, Vector3{0, 0, 0});
  ExpectNear(joint.AppliedForce(), origin * -10.0, 1e-12);
  EXPECT_GT(Vec3Length(joint.AppliedForce()), 0.09);
}

// A detached joint applies nothing and leaves its frame alone.
TEST_F(JointTest, ADetachedJointAppliesNothing) {
  CPointJoint& joint = Make<CPointJoint>();
  const std::uint8_t before = joint.changeBits;
  joint.ApplyForces();
  ExpectNear(joint.AppliedForce(), Vector3{0, 0, 0}, 0.0);
  EXPECT_EQ(joint.changeBits, before);
}

// --- Laws of motion --------------------------------------------------------------------------------

// A ball joint on the axis through the dependent's centre: the drive torque T about the axis turns
// the dependent at w = T t / I and the primary, of the same inertia, the other way; the damper
// constant c brakes a relative turn as e^(-2 c t / I) between two free bodies of inertia I.
TEST_F(JointTest, TheDriveTorqueAndTheRotationalDampingActAboutTheAxis) {
  primary_.PlaceAt(Vector3{0, 0, -1});
  CPointJoint& joint = Make<CPointJoint>(ValueList{NumberArray({1, 1, 1}), NumberArray({0, 0, -1})});
  Hold(&primary_);
  Hold(&dependent_);
  Set(&CScriptObject::SetStrength, joint, NumberArray({1e4, 10, 0}));
  Attach(joint, primary_, dependent_);
  const double inertia = 0.004;
  for (CTestBody* body : {&primary_, &dependent_})
    Set(&CScriptObject::SetRotMass, *body, NumberArray({inertia, inertia, inertia}));
  Set(&CScriptObject::SetTorque, joint, value(0.002));
  Run(1.0);
  ExpectNear(dependent_.GetVelocity().angular, Vector3{0, 0, 0.002 / inertia}, 1e-9);
  ExpectNear(primary_.GetVelocity().angular, Vector3{0, 0, -0.002 / inertia}, 1e-9);

  Set(&CScriptObject::SetTorque, joint, value(0));
  Set(&CScriptObject::SetDamperConstant, joint, value(0.001));
  const double w0 = 0.002 / inertia;
  Run(1.0);
  // The relative turn 2 w0 decays as e^(-2 c t / I); the two stay opposite.
  const double relative = 2 * w0 * std::exp(-2 * 0.001 / inertia);
  EXPECT_NEAR(dependent_.GetVelocity().angular.z - primary_.GetVelocity().angular.z, relative, 1e-8);
  EXPECT_NEAR(dependent_.GetVelocity().angular.z + primary_.GetVelocity().angular.z, 0.0, 1e-12);
}

// --- The frame -------------------------------------------------------------------------------------

// The joint keeps its place relative to the primary: after a placement change of its own it is put
// back onto wherever the primary is then, turned with it; a script's move of an attached joint is
// undone that way. Until such a change the frame stays where it was derived.
TEST_F(JointTest, TheFrameIsDerivedFromThePrimaryAfterAPlacementChange) {
  primary_.PlaceAt(Vector3{1, 2, 3});
  TurnAbout(primary_, Vector3{1, 2, 3}, Vector3{0, 0, 1}, std::numbers::pi / 2);
  CPointJoint& joint = Make<CPointJoint>(ValueList{NumberArray({1, 1, 1}), NumberArray({2, 2, 3})});
  // Its axis turned from world z to -y.
  joint.RotateAroundAxis(Vector3{2, 2, 3}, Vector3{1, 0, 0}, std::numbers::pi / 2, false);
  Attach(joint, primary_, dependent_);
  ExpectNear(PositionOf(joint), Vector3{2, 2, 3}, 1e-12);

  primary_.PlaceAt(Vector3{1, 7, 3});
  ExpectNear(PositionOf(joint), Vector3{2, 2, 3}, 1e-12);
  joint.OnPlacementChanged();
  ExpectNear(PositionOf(joint), Vector3{2, 7, 3}, 1e-12);

  // A further quarter turn of the primary about z turns the offset (1, 0, 0) to (0, 1, 0), and the
  // joint with it: its local x axis then points along world y, its axis from -y to x.
  TurnAbout(primary_, Vector3{1, 7, 3}, Vector3{0, 0, 1}, std::numbers::pi / 2);
  Set(&CScriptObject::SetPosition, joint, NumberArray({9, 9, 9}));
  ExpectNear(PositionOf(joint), Vector3{1, 8, 3}, 1e-12);
  const auto toWorld = [&](const Vector3& local) {
    value converted;
    Vector3 world;
    joint.LtoSRot(converted, nullptr, NumberArguments({local.x, local.y, local.z}));
    EXPECT_TRUE(ValuesToVec3(ValueList{converted}, world));
    return world;
  };
  ExpectNear(toWorld(Vector3{1, 0, 0}), Vector3{0, 1, 0}, 1e-12);
  ExpectNear(toWorld(Vector3{0, 0, 1}), Vector3{1, 0, 0}, 1e-12);

  // Each force evaluation ends with a change, so the recorded frame is where the primary is.
  primary_.PlaceAt(Vector3{1, 0, 3});
  joint.ApplyForces();
  RecordedFrame frame;
  joint.RecordChanges(frame);
  ASSERT_EQ(frame.records.size(), 1u);
  Placement recorded;
  ASSERT_TRUE(frame.records[0]->ReadPlacement(recorded));
  ExpectNear(recorded.position, Vector3{1, 1, 3}, 1e-12);
  // The render thread reads the stored frame, which the recording derived.
  ExpectNear(Vector3{joint.WorldMatrixCopy().m[12], joint.WorldMatrixCopy().m[13], joint.WorldMatrixCopy().m[14]},
             Vector3{1, 1, 3}, 1e-12);

  // Reset, it stands where it was and moves on its own.
  joint.Reset();
  Set(&CScriptObject::SetPosition, joint, NumberArray({9, 9, 9}));
  ExpectNear(PositionOf(joint), Vector3{9, 9, 9}, 0.0);
}

// attach stores the held points in the dependent's coordinates, so they turn with the dependent.
TEST_F(JointTest, TheHeldPointsAreStoredInTheDependentsCoordinates) {
  // Turned first, so that its local axes differ from the world's when it is attached.
  dependent_.PlaceAt(Vector3{0, 0, 1.5});
  TurnAbout(dependent_, Vector3{0, 0, 1.5}, Vector3{0, 1, 0}, std::numbers::pi / 2);
  CFixedAxisJoint& joint = Make<CFixedAxisJoint>(ValueList{NumberArray({1, 1, 2})});
  Attach(joint, primary_, dependent_);
  joint.ApplyForces();
  ExpectNear(joint.AppliedForce(), Vector3{0, 0, 0}, 1e-12);
  // Turned about the line through both held points, the hinge sees no separation.
  TurnAbout(dependent_, Vector3{0, 0, 1.5}, Vector3{0, 0, 1}, 0.3);
  joint.ApplyForces();
  ExpectNear(joint.AppliedForce(), Vector3{0, 0, 0}, 1e-12);
  // A quarter turn about x through the centre carries the points, 1.5 below and 0.5 above the
  // centre, across: each pulls with 10 times its separation.
  const double angle = std::numbers::pi / 2;
  TurnAbout(dependent_, Vector3{0, 0, 1.5}, Vector3{1, 0, 0}, angle);
  Quaternion turn;
  QuaternionFromAxisAngle(angle, Vector3{1, 0, 0}, turn);
  Vector3 below, above;
  QuaternionRotateVector(turn, Vector3{0, 0, -1.5}, below);
  QuaternionRotateVector(turn, Vector3{0, 0, 0.5}, above);
  const Vector3 centre{0, 0, 1.5};
  const Vector3 expected = ((Vector3{0, 0, 0} - (centre + below)) + (Vector3{0, 0, 2} - (centre + above))) * 10.0;
  joint.ApplyForces();
  ExpectNear(joint.AppliedForce(), expected, 1e-9);
  EXPECT_NEAR(Vec3Length(expected), 10 * std::sqrt(2.0), 1e-9);
}

// --- Members, attach and reset ---------------------------------------------------------------------

TEST_F(JointTest, StrengthTakesANumberOrUpToThreeElementsAndStopsAtANegativeOne) {
  CPointJoint& joint = Make<CPointJoint>();
  ExpectNear(joint.Strength(), Vector3{10, 0.1, 0}, 0.0);
  EXPECT_EQ(ErrorText([&] { Set(&CScriptObject::SetStrength, joint, NumberArray({20, -1})); }),
            L"E117: strength should be positive");
  ExpectNear(joint.Strength(), Vector3{20, 0.1, 0}, 0.0);
  value read;
  EXPECT_EQ(joint.GetStrength(read).ToDouble(), 20.0);
  Set(&CScriptObject::SetStrength, joint, NumberArray({1, 2, 3, -4}));
  ExpectNear(joint.Strength(), Vector3{1, 2, 3}, 0.0);
  Set(&CScriptObject::SetStrength, joint, value(7));
  ExpectNear(joint.Strength(), Vector3{7, 2, 3}, 0.0);
  EXPECT_EQ(ErrorText([&] { Set(&CScriptObject::SetStrength, joint, value(-7)); }),
            L"E117: strength should be positive");
  ExpectNear(joint.Strength(), Vector3{7, 2, 3}, 0.0);

  // The spring and damper constants must not be negative; the torque may be.
  for (const auto& [setter, getter, error] :
       {std::tuple{&CScriptObject::SetSpringConstant, &CScriptObject::GetSpringConstant,
                   L"E117: springConstant should be positive"},
        std::tuple{&CScriptObject::SetDamperConstant, &CScriptObject::GetDamperConstant,
                   L"E117: damperConstant should be positive"}}) {
    Set(setter, joint, value(2.5));
    EXPECT_EQ(ErrorText([&, set = setter] { Set(set, joint, value(-1)); }), error);
    EXPECT_EQ((joint.*getter)(read).ToDouble(), 2.5);
  }
  Set(&CScriptObject::SetTorque, joint, value(-3));
  EXPECT_EQ(joint.GetTorque(read).ToDouble(), -3.0);
  EXPECT_EQ(joint.GetAxisAngle(read).ToInt(), 0);

  // A reset restores the strength and detaches; the torque and the constants stay.
  Attach(joint, primary_, dependent_);
  joint.Reset();
  ExpectNear(joint.Strength(), Vector3{10, 0.1, 0}, 0.0);
  EXPECT_EQ(joint.GetTorque(read).ToDouble(), -3.0);
  EXPECT_EQ(joint.GetSpringConstant(read).ToDouble(), 2.5);
  EXPECT_EQ(joint.GetDamperConstant(read).ToDouble(), 2.5);
  EXPECT_FALSE(joint.IsAttached());
  EXPECT_EQ(joint.GetAxisAngleVelocity(read).ToInt(), 0);
}

TEST_F(JointTest, AttachChecksItsArgumentsAndLeavesTheJointAsItWasOnAnError) {
  CFreeAxisJoint& joint = Make<CFreeAxisJoint>();
  Attach(joint, primary_, dependent_);
  EXPECT_EQ(primary_.GetRefCount(), 1);
  value ignored;
  const auto attach = [&](ValueList args) { return ErrorText([&] { joint.attach(ignored, nullptr, args); }); };
  EXPECT_EQ(attach({value(&primary_)}), L"E107: attach: 2 arguments expected");
  EXPECT_EQ(attach({}), L"E107: attach: 2 arguments expected");
  EXPECT_EQ(attach({value(&primary_), value(5)}), L"E124: attach: argument 2 should be an object");
  EXPECT_EQ(attach({value(5), value(&joint)}), L"E124: attach: argument 1 should be an object");
  // A joint is no body.
  EXPECT_EQ(attach({value(&joint), value(&dependent_)}), L"E124: attach: argument 1 should be an object");
  EXPECT_TRUE(joint.IsAttached());
  EXPECT_EQ(primary_.GetRefCount(), 1);
  EXPECT_EQ(dependent_.GetRefCount(), 1);

  // Attached anew, the joint gives the old bodies back.
  CTestBody other{220};
  Attach(joint, other, primary_);
  EXPECT_EQ(other.GetRefCount(), 1);
  EXPECT_EQ(primary_.GetRefCount(), 1);
  EXPECT_EQ(dependent_.GetRefCount(), 0);
  joint.Reset();
  EXPECT_EQ(other.GetRefCount(), 0);
  EXPECT_EQ(primary_.GetRefCount(), 0);
}

TEST_F(JointTest, InspectShowsTheBodiesTheTorqueAndTheDamping) {
  CPointJoint& joint = Make<CPointJoint>();
  Set(&CScriptObject::SetTorque, joint, value(1.5));
  Set(&CScriptObject::SetDamperConstant, joint, value(0.25));
  std::vector<CScriptObject*> expanding;
  FakeInspectTree detached;
  const InspectItem item = joint.AddInspectItems(detached, 0, L"j", expanding, 4, true);
  EXPECT_EQ(detached.At(item).text, L"j = PointJoint");
  const std::vector<std::wstring> expected = {L"color", L"dimension", L"primary = <empty>", L"dependent = <empty>",
                                              L"torque = 1.5", L"dampingConstant = 0.25"};
  EXPECT_EQ(detached.ChildTexts(item), expected);

  Attach(joint, primary_, dependent_);
  FakeInspectTree attached;
  const InspectItem attachedItem = joint.AddInspectItems(attached, 0, L"j", expanding, 0, false);
  EXPECT_EQ(attached.ChildTexts(attachedItem)[2], L"primary = <attached>");
  EXPECT_EQ(attached.ChildTexts(attachedItem)[3], L"dependent = <attached>");
  // Shown with their members, the bodies are items of their own.
  FakeInspectTree shown;
  const InspectItem shownItem = joint.AddInspectItems(shown, 0, L"j", expanding, 0, true);
  EXPECT_EQ(shown.ChildTexts(shownItem)[2], L"primary = TestBody");
  // Other modes add nothing.
  FakeInspectTree other;
  EXPECT_EQ(joint.AddInspectItems(other, 0, L"j", expanding, 3, false), 0u);
  EXPECT_TRUE(other.items.empty());
}

// --- Figure, box and export ------------------------------------------------------------------------

TEST_F(JointTest, TheFigureIsAnEllipseItsDiametersAndTheAxisInTheJointFrame) {
  CFixedAxisJoint& joint = Make<CFixedAxisJoint>(ValueList{NumberArray({2, 3, 4}), NumberArray({10, 0, 0})});
  ASSERT_EQ(joint.VertexCount(), 38u);
  std::vector<DrawnVertex> v(38);
  joint.BuildGeometry(v.data());
  const auto at = [&](int i) { return Vector3{v[i].position.x, v[i].position.y, v[i].position.z}; };
  const double step = 2 * std::numbers::pi / 16;
  // Segment i runs from rim point i to rim point i + 1, closing at rim point 16 = rim point 0.
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    ExpectNear(at(2 * i), Vector3{2 * std::cos(i * step), 3 * std::sin(i * step), 0}, 1e-6);
    ExpectNear(at(2 * i + 1), Vector3{2 * std::cos((i + 1) * step), 3 * std::sin((i + 1) * step), 0}, 1e-6);
  }
  const Vector3 rest[6] = {{0, -3, 0}, {0, 3, 0}, {-2, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 4}};
  for (int i = 0; i < 6; ++i) ExpectNear(at(32 + i), rest[i], 0.0);
  for (const DrawnVertex& vertex : v) {
    EXPECT_EQ(vertex.normal.z, 1.0f);
    EXPECT_EQ(vertex.u + vertex.v, 0.0f);
  }
  BoundingBox box;
  joint.GetBoundingBox(box);
  ExpectNear(box.min, Vector3{8, -3, 0}, 1e-12);
  ExpectNear(box.max, Vector3{12, 3, 4}, 1e-12);
}

// A joint is written in its own Transform as 19 segments in joint-frame coordinates, only for its
// owner scope and only while visible.
TEST_F(JointTest, TheExportedFigureIsWrittenInTheJointsTransformWhenVisible) {
  auto* joint = new CPointJoint(ValueList{NumberArray({1, 1, 2}), NumberArray({0, 3, 1})});
  started_->root.RegisterObjectWithId(joint, 13);
  started_->root.DeclareVariable(L"j", value(static_cast<CScriptObject*>(joint)), false);
  started_->root.RecordFrame();
  std::ostringstream out;
  WriteVrmlWorld(out, L"joint.orx", started_->root);
  const std::string world = out.str();
  EXPECT_EQ(CheckVrmlSyntax(world), "");
  EXPECT_NE(world.find("DEF T13 Transform {\n"), std::string::npos) << world;
  EXPECT_NE(world.find("\ttranslation 0 3 -1\n"), std::string::npos);
  EXPECT_NE(world.find(", 34, 35, -1 , 36, 37, -1 ]\n"), std::string::npos);
  EXPECT_NE(world.find("0 0 -0, 0 0 -2] }\n"), std::string::npos);

  joint->ownerScopeId = -5;
  std::ostringstream otherScope;
  WriteVrmlWorld(otherScope, L"joint.orx", started_->root);
  EXPECT_EQ(otherScope.str().find("CP13"), std::string::npos);

  joint->ownerScopeId = 0;
  Set(&CScriptObject::SetVisible, *joint, value(false));
  std::ostringstream hidden;
  WriteVrmlWorld(hidden, L"joint.orx", started_->root);
  EXPECT_EQ(hidden.str().find("CP13"), std::string::npos);
}

}  // namespace
