// The placed-object base on a minimal placed class: turning, frames, mirroring, the script
// members and their errors, the matrices, recording and replay, and the VRML Transform.
#include "scene/graphic_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <typeinfo>

#include "scene/state_records.h"
#include "tests/support/number_values.h"
#include "script/context.h"
#include "script/root_context.h"
#include "script/vector_builtins.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"

namespace {

// Drives one minimal placed object through its script members, property setters and record calls,
// then checks the placement, flags, matrices and text that result. The fixture gives each test a
// started script root and a fresh object. Call runs a script member with that root as context,
// while Place and Orient go through the property setters. Changes gather in the object's
// changeBits until a test clears them or RecordChanges does, so a test about change reporting
// first brings them to zero. The angle unit is a global switch shared by all tests and is put back
// after each one.
constexpr double kTolerance = 1e-12;

// The smallest placed class a scene can hold; counts the mass-property invalidations.
class CPlacedProbe : public CGraphicObject {
public:
  void RestoreDeviceObjects(platform::gfx::Device*) override {}
  void InvalidateMassProperties(bool evenWithoutMechanics) override {
    ++invalidations;
    lastEvenWithoutMechanics = evenWithoutMechanics;
  }
  // Counts calls, so a test can tell one invalidation per operation from several or none.
  int invalidations = 0;
  bool lastEvenWithoutMechanics = false;
};

class GraphicObjectTest : public ::testing::Test {
protected:
  using Method = value& (CScriptObject::*)(value&, CContext*, const ValueList&);

  // The switch outlives the fixture. Left on, a later test in the same process would have its
  // radians read as degrees.
  void TearDown() override { g_useDegrees = false; }

  // Takes a pointer to the CScriptObject member, so the call dispatches to the placed class's own
  // version just as a script call on a base pointer would. The result is returned by value, as the
  // local it was written to ends here.
  value Call(CScriptObject& object, Method method, const ValueList& args) {
    value result;
    (object.*method)(result, &started_.root, args);
    return result;
  }
  value Call(Method method, const ValueList& args) { return Call(object_, method, args); }
  // Makes one argument that holds an array, where Numbers makes a list of separate arguments.
  // Array({1, 2, 3}) in braces tests the one-vector form of a member, Numbers({1, 2, 3}) its
  // three-number form.
  static value Array(std::initializer_list<double> numbers) { return NumberArray(numbers); }
  static ValueList Numbers(std::initializer_list<double> numbers) { return NumberArguments(numbers); }
  // The numbers of an array value.
  static std::vector<double> NumbersOf(const value& v) {
    std::vector<double> out;
    // A value that is no object, or an object without array elements, gives an empty list, which
    // then fails the size check in ExpectNear instead of reading through null.
    if (const ValueList* elements = v.ToObject() ? v.ToObject()->GetArrayValues() : nullptr)
      for (const value& element : *elements) out.push_back(element.ToDouble());
    return out;
  }
  static void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    // Stops this helper before the loop can index past the shorter list. It does not stop the
    // calling test, which goes on to its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "component " << i;
  }
  // Uses the script property setter, so it marks the placement as changed as well as moving the
  // object. Tests that need clean bits clear them afterwards.
  static void Place(CGraphicObject& object, std::initializer_list<double> position) {
    value ignored;
    object.SetPosition(ignored, Array(position), false);
  }
  // Components are in the order x, y, z, w, and the setter normalises them, so the stored
  // quaternion can differ from the one given.
  static void Orient(CGraphicObject& object, std::initializer_list<double> quaternion) {
    value ignored;
    object.SetOrientation(ignored, Array(quaternion), false);
  }
  static std::vector<double> PositionOf(CGraphicObject& object) {
    return {object.Position().x, object.Position().y, object.Position().z};
  }
  static std::vector<double> OrientationOf(CGraphicObject& object) {
    const Quaternion& q = object.Orientation();
    return {q.x, q.y, q.z, q.w};
  }

  // Declared before the object, so the root is started first and torn down last.
  CStartedRoot started_;
  CPlacedProbe object_;
};

TEST_F(GraphicObjectTest, ANewObjectStandsAtTheOriginUnturnedVisibleAndUnchanged) {
  EXPECT_EQ(object_.AsTypeName(), L"GraphicObject");
  EXPECT_EQ(object_.AsGraphicObject(), &object_);
  value position;
  ExpectNear(NumbersOf(object_.GetPosition(position)), {0, 0, 0});
  value orientation;
  ExpectNear(NumbersOf(object_.GetOrientation(orientation)), {0, 0, 0, 1});
  value visible;
  EXPECT_EQ(object_.GetVisible(visible).ToInt(), 1);
  EXPECT_TRUE(object_.CastsShadow());
  EXPECT_FALSE(object_.IsPlacementChanged());
  // No bits means that a new object has nothing to record until something changes it.
  EXPECT_EQ(object_.changeBits, 0);
}

TEST_F(GraphicObjectTest, RotatePreMultipliesTheEulerTurn) {
  // A quarter turn about x, then one about y: the second turns about the world's y axis, so the
  // local z axis, which the first took to -y, stays on -y.
  Call(&CScriptObject::rotate, Numbers({std::numbers::pi / 2, 0, 0}));
  Call(&CScriptObject::rotate, {Array({0, std::numbers::pi / 2, 0})});
  Vector3 direction;
  object_.GetDirectionVector(direction);
  // This tells the two orders of multiplication apart: with the turn about y applied first, z
  // would go to x and stay there under the turn about x, giving 1, 0, 0.
  ExpectNear({direction.x, direction.y, direction.z}, {0, -1, 0});
  EXPECT_EQ(object_.invalidations, 2);
  EXPECT_TRUE(object_.IsPlacementChanged());
  // Two turns set the same bit twice. The bits say what kind of change happened, not how often.
  EXPECT_EQ(object_.changeBits, kChangedPlacement);
}

TEST_F(GraphicObjectTest, ScriptAnglesAreDegreesWhenTheScriptUsesThem) {
  g_useDegrees = true;
  Call(&CScriptObject::rotate, Numbers({0, 90, 0}));
  // A quaternion holds the half angle, so 90 degrees appears as the sine and cosine of 45.
  ExpectNear(OrientationOf(object_), {0, std::sin(std::numbers::pi / 4), 0, std::cos(std::numbers::pi / 4)});

  // About another object's position along its direction: 90 about the z line through (1, 0, 0)
  // takes the origin to (1, -1, 0).
  CPlacedProbe axis;
  Place(axis, {1, 0, 0});
  CPlacedProbe turned;
  // With two arguments the first is an object that supplies both the point and the axis. The
  // unturned one points along z. The origin lies at -1, 0, 0 from the line, which turns to 0, -1,
  // 0, and adding 1, 0, 0 back gives 1, -1, 0.
  Call(turned, &CScriptObject::rotateAround, {value(static_cast<CScriptObject*>(&axis)), value(90.0)});
  ExpectNear(PositionOf(turned), {1, -1, 0});
  ExpectNear(OrientationOf(turned), {0, 0, std::sin(std::numbers::pi / 4), std::cos(std::numbers::pi / 4)});
}

TEST_F(GraphicObjectTest, RotateAroundAPointAndAxisLeavesAnObjectOnTheLineInPlace) {
  Place(object_, {0, 2, 0});
  // The three-argument form takes a point, an axis and an angle, here a half turn in radians about
  // the y axis, on which the object stands.
  Call(&CScriptObject::rotateAround, {Array({0, 0, 0}), Array({0, 1, 0}), value(std::numbers::pi)});
  EXPECT_EQ(PositionOf(object_), (std::vector<double>{0, 2, 0}));  // exactly
  ExpectNear(OrientationOf(object_), {0, 1, 0, 0});
}

TEST_F(GraphicObjectTest, DirectionTurnsTheLocalZAxisOntoTheVector) {
  const struct {
    std::initializer_list<double> direction;
    std::vector<double> orientation;
  } cases[] = {
      {{0, 0, 1}, {0, 0, 0, 1}},
      {{0, 0, 0}, {0, 0, 0, 1}},
      // Along -z the axis x is taken: a half turn about x.
      {{0, 0, -5}, {1, 0, 0, 6.123233995736766e-17}},
      {{2, 0, 0}, {0, std::sin(std::numbers::pi / 4), 0, std::cos(std::numbers::pi / 4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<double>(c.direction)));
    // Cleared for each case, so the bit has to come from this assignment. It is set even where the
    // orientation ends as it began, as in the first case.
    object_.changeBits = 0;
    value ignored;
    object_.SetDirection(ignored, Array(c.direction), false);
    ExpectNear(OrientationOf(object_), c.orientation);
    EXPECT_EQ(object_.changeBits, kChangedPlacement);
  }
  value direction;
  // The last case assigned 2, 0, 0. The direction is read back as a unit vector, so the length
  // given is not kept.
  ExpectNear(NumbersOf(object_.GetDirection(direction)), {1, 0, 0});
}

TEST_F(GraphicObjectTest, OrientationIsNormalisedAndZeroStaysZero) {
  Orient(object_, {0, 0, 2, 0});
  ExpectNear(OrientationOf(object_), {0, 0, 1, 0});
  Orient(object_, {0, 0, 0, 0});
  // A zero quaternion has no length to divide by. The exact comparison would also fail on the NaNs
  // that such a division gives.
  EXPECT_EQ(OrientationOf(object_), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(GraphicObjectTest, MirrorInAnAxisPlaneReflectsThePositionAndTheRotation) {
  Place(object_, {3, 0, 0});
  // The first vector is the plane's normal and the second a point on it. The plane is x = 2, so x
  // = 3 goes to 2 * 2 - 3 = 1.
  Call(&CScriptObject::mirror, {Array({1, 0, 0}), Array({2, 0, 0})});
  ExpectNear(PositionOf(object_), {1, 0, 0});
  ExpectNear(OrientationOf(object_), {0, 0, 0, 1});
  // Mirroring asks for the invalidation even for an object without mechanics.
  EXPECT_TRUE(object_.lastEvenWithoutMechanics);

  // A turn about z mirrored across the x plane is the opposite turn.
  Orient(object_, {0, 0, std::sin(0.3), std::cos(0.3)});
  // The same plane as six separate numbers, normal first and then point.
  Call(&CScriptObject::mirror, Numbers({1, 0, 0, 2, 0, 0}));
  ExpectNear(OrientationOf(object_), {0, 0, -std::sin(0.3), std::cos(0.3)});
}

TEST_F(GraphicObjectTest, MirrorInAnObliquePlaneMirrorsTheRotation) {
  // The plane x = y through the origin swaps x and y. An object turned a quarter about x, mirrored
  // there, is turned a quarter the other way about y: its local z axis, first on -y, goes to -x.
  Orient(object_, {std::sin(std::numbers::pi / 4), 0, 0, std::cos(std::numbers::pi / 4)});
  Place(object_, {1, 0, 0});
  // The normal has length sqrt(2), not 1, and the swap of x and y must still come out exact in
  // size. A normal used without regard to its length would move the object too far.
  Call(&CScriptObject::mirror, {Array({1, -1, 0}), Array({0, 0, 0})});
  ExpectNear(PositionOf(object_), {0, 1, 0});
  ExpectNear(OrientationOf(object_), {0, -std::sin(std::numbers::pi / 4), 0, std::cos(std::numbers::pi / 4)});
  Vector3 direction;
  object_.GetDirectionVector(direction);
  ExpectNear({direction.x, direction.y, direction.z}, {-1, 0, 0});
}

TEST_F(GraphicObjectTest, FrameConversionsTakePointsDirectionsAndRotations) {
  Place(object_, {1, 2, 3});
  Orient(object_, {0, std::sin(std::numbers::pi / 4), 0, std::cos(std::numbers::pi / 4)});
  // The quarter turn about y takes local x to world -z.
  ExpectNear(NumbersOf(Call(&CScriptObject::LtoS, Numbers({1, 0, 0}))), {1, 2, 2});
  // The Rot form turns the vector and leaves the object's position out, where LtoS above added 1,
  // 2, 3 to the same 0, 0, -1.
  ExpectNear(NumbersOf(Call(&CScriptObject::LtoSRot, {Array({1, 0, 0})})), {0, 0, -1});
  ExpectNear(NumbersOf(Call(&CScriptObject::StoLRot, Numbers({0, 0, -1}))), {1, 0, 0});
  // Back and forth.
  const value world = Call(&CScriptObject::LtoS, {Array({1, 2, 3})});
  // The local point 1, 2, 3 turns to 3, 2, -1 and moves to 4, 4, 2 in the world. StoL must take
  // off the position before it undoes the turn.
  ExpectNear(NumbersOf(Call(&CScriptObject::StoL, {world})), {1, 2, 3});
  // Four numbers are a rotation, not a point.
  ExpectNear(NumbersOf(Call(&CScriptObject::LtoS, Numbers({0, 0, 0, 1}))),
             {0, std::sin(std::numbers::pi / 4), 0, std::cos(std::numbers::pi / 4)});
  // The object's own rotation, seen from its own frame, is no rotation at all.
  ExpectNear(NumbersOf(Call(&CScriptObject::StoLRot, Numbers({0, std::sin(std::numbers::pi / 4), 0,
                                                              std::cos(std::numbers::pi / 4)}))),
             {0, 0, 0, 1});
}

TEST_F(GraphicObjectTest, TheMatricesFollowThePlacementAndInvertEachOther) {
  Place(object_, {1, 2, 3});
  // The squares sum to 0.9, so this is not a unit quaternion. The setter normalises it, which
  // keeps scale out of the matrices.
  Orient(object_, {0.1, 0.7, -0.2, 0.6});
  // Both matrices are copied out of the returned pointers, so the checks below do not depend on
  // what later calls do to the object.
  const Matrix4 world = *object_.GetWorldMatrix();
  const Matrix4 inverse = *object_.GetInverseWorldMatrix();
  // The translation sits in elements 12 to 14, the last row. It is compared exactly because it is
  // the position itself, with no arithmetic on it.
  EXPECT_EQ(world.m[12], 1.0);
  EXPECT_EQ(world.m[14], 3.0);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += world.m[row * 4 + k] * inverse.m[k * 4 + column];
      EXPECT_NEAR(sum, row == column ? 1.0 : 0.0, 1e-12) << row << "," << column;
    }
  // A change is seen at the next request.
  value ignored;
  object_.move(ignored, &started_.root, Numbers({1, 0, 0}));
  // The x translation goes from 1 to 2 without any explicit update call between the move and the
  // request.
  EXPECT_EQ(object_.GetWorldMatrix()->m[12], 2.0);
}

TEST_F(GraphicObjectTest, SaveAndRestorePlacementReportTheChange) {
  Place(object_, {1, 2, 3});
  object_.SavePlacement();
  Place(object_, {5, 5, 5});
  // Clears the bit left by the two Place calls, so the one checked below comes from the restore.
  object_.changeBits = 0;
  object_.RestorePlacement();
  EXPECT_EQ(PositionOf(object_), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(object_.changeBits, kChangedPlacement);
}

TEST_F(GraphicObjectTest, VisibleSetsItsChangeBitOnlyWhenItChanges) {
  value result;
  // The object is already visible, so this assignment changes nothing and must not cause a record.
  object_.SetVisible(result, value(1), false);
  EXPECT_EQ(object_.changeBits, 0);
  object_.SetVisible(result, value(L""), false);
  EXPECT_EQ(object_.changeBits, kChangedVisibility);
  EXPECT_FALSE(object_.IsVisible());
  object_.changeBits = 0;
  // The shadow flag really goes from on to off here, yet it has no change bit, so it is not
  // reported for recording.
  object_.SetShadow(result, value(0), false);
  EXPECT_EQ(object_.changeBits, 0);
  EXPECT_EQ(object_.GetShadow(result).ToInt(), 0);
}

TEST_F(GraphicObjectTest, BadArgumentsRaiseTheirErrorsAndChangeNothing) {
  Place(object_, {1, 2, 3});
  // Placing set the bit. From here a known position, the identity turn and zero bits are the state
  // that each failing call must leave.
  object_.changeBits = 0;
  value ignored;
  const struct {
    const wchar_t* what;
    // Held as a function so that ErrorText can run the call and collect its error. The number of
    // arguments picks the form: rotateAround with three checks for vectors, with two for an
    // object.
    std::function<void()> call;
    const wchar_t* error;
  } cases[] = {
      {L"position", [&] { object_.SetPosition(ignored, value(1), false); }, L"E137: position: vector of 3 elements expected"},
      {L"orientation", [&] { object_.SetOrientation(ignored, Array({1, 2, 3}), false); },
       L"E137: orientation: vector of 3 elements expected"},
      {L"direction", [&] { object_.SetDirection(ignored, Array({1, 2}), false); },
       L"E137: Direction: vector of 3 elements expected"},
      {L"move", [&] { Call(&CScriptObject::move, Numbers({1, 2})); }, L"E110: move: 1 or 3 arguments expected"},
      {L"rotate", [&] { Call(&CScriptObject::rotate, {}); }, L"E110: rotate: 1 or 3 arguments expected"},
      {L"rotateAround point", [&] { Call(&CScriptObject::rotateAround, {value(1), Array({0, 1, 0}), value(1)}); },
       L"E112: rotateAround: argument 1 should be an 3 element vector"},
      {L"rotateAround axis", [&] { Call(&CScriptObject::rotateAround, {Array({0, 0, 0}), value(1), value(1)}); },
       L"E112: rotateAround: argument 2 should be an 3 element vector"},
      {L"rotateAround object", [&] { Call(&CScriptObject::rotateAround, {value(1), value(1)}); },
       L"E124: rotateAround: argument 1 should be an object"},
      {L"rotateAround count", [&] { Call(&CScriptObject::rotateAround, {value(1)}); },
       L"E110: rotateAround: 2 or 3 arguments expected"},
      {L"mirror three numbers", [&] { Call(&CScriptObject::mirror, Numbers({1, 0, 0})); },
       L"E111: mirror: 1, 2 or 6 arguments expected"},
      {L"mirror number", [&] { Call(&CScriptObject::mirror, {value(1)}); }, L"E111: mirror: 1, 2 or 6 arguments expected"},
      {L"LtoS", [&] { Call(&CScriptObject::LtoS, Numbers({1, 2})); }, L"E106: LtoS: 1 argument expected"},
      {L"StoLRot", [&] { Call(&CScriptObject::StoLRot, {}); }, L"E106: StoLRot: 1 argument expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorText(c.call), c.error);
    // The cases share one object, and its state is checked after each, so a partial write shows up
    // under the case that made it.
    EXPECT_EQ(PositionOf(object_), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(OrientationOf(object_), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(object_.changeBits, 0);
  }
}

TEST_F(GraphicObjectTest, ChangesAreRecordedOnceAndReplayedIntoTheObject) {
  const auto recordInto = [&](RecordedFrame& frame) { object_.RecordChanges(frame); };
  RecordedFrame nothing;
  recordInto(nothing);
  // A frame without changes gets no record, not an empty one.
  EXPECT_TRUE(nothing.records.empty());

  // Moved only: one placement record.
  Place(object_, {1, 2, 3});
  RecordedFrame moved;
  moved.time = 0.5;
  recordInto(moved);
  ASSERT_EQ(moved.records.size(), 1u);
  // Dereferencing first makes typeid give the record's actual class, not that of the pointer.
  EXPECT_EQ(typeid(*moved.records[0]), typeid(CPlacementRecord));
  // The record takes its time from the frame, which must therefore be set before recording.
  EXPECT_EQ(moved.records[0]->time, 0.5);
  // Recording clears the bits, so the next frame holds only what changes after this one.
  EXPECT_EQ(object_.changeBits, 0);

  // Hidden and moved in one frame: one record that carries both.
  value ignored;
  object_.SetVisible(ignored, value(0), false);
  Place(object_, {4, 5, 6});
  RecordedFrame hidden;
  recordInto(hidden);
  ASSERT_EQ(hidden.records.size(), 1u);
  // When both bits are set the visibility record stands in for the placement record and is not
  // added to it.
  EXPECT_EQ(typeid(*hidden.records[0]), typeid(CVisibilityRecord));
  EXPECT_EQ(object_.changeBits, 0);

  // Replaying the first frame's record puts the placement back and leaves the visible flag.
  object_.ApplyRecord(*moved.records[0]);
  EXPECT_EQ(PositionOf(object_), (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(object_.IsVisible());
  // Replay marks the placement as changed, just as a direct move does.
  EXPECT_TRUE(object_.IsPlacementChanged());
  object_.ApplyRecord(*hidden.records[0]);
  // Getting the position back from the visibility record shows that it carries the placement too.
  EXPECT_EQ(PositionOf(object_), (std::vector<double>{4, 5, 6}));
  // A record of another kind changes nothing.
  object_.ApplyRecord(CTwoPointRecord(0.0, object_.id, Vector3{9, 9, 9}, Vector3{}));
  // The record bears this object's own id, so it is its kind alone that makes the object ignore
  // it.
  EXPECT_EQ(PositionOf(object_), (std::vector<double>{4, 5, 6}));
}

TEST_F(GraphicObjectTest, TheVrmlTransformNegatesZAndTheAngle) {
  object_.id = 7;
  Place(object_, {1, 2, 3});
  Orient(object_, {0, std::sin(std::numbers::pi / 4), 0, std::cos(std::numbers::pi / 4)});
  std::ostringstream out;
  // The flag chooses between opening and closing the node. Opening at depth 1 returns 3, the depth
  // for anything written among the children, and closing with the same starting depth returns 1.
  EXPECT_EQ(object_.WriteVrmlTransform(out, 1, true), 3);
  EXPECT_EQ(object_.WriteVrmlTransform(out, 1, false), 1);
  // Negating the axis's zero z component gives the printed -0. The quarter turn prints as -1.5708
  // at the stream's default six digits.
  EXPECT_EQ(out.str(),
            "\tDEF T7 Transform {\n"
            "\t\ttranslation 1 2 -3\n"
            "\t\trotation 0 1 -0 -1.5708\n"
            "\t\tchildren [\n"
            "\t\t]\n"
            "\t}\n");
}

}  // namespace
