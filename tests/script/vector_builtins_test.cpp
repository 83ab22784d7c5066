/*
 * Checks the readers that turn script arguments into colours, vectors and quaternions, and the
 * built-in vector functions that use such arguments. Most tests walk a table of cases. A built-in
 * writes its answer into a result value, which Call collects and ExpectNumbers compares as a list
 * of numbers. Angles follow the global g_useDegrees, which the fixture sets to radians before each
 * of its tests and restores afterwards. Array results need a started root, so the fixture holds
 * one, and the last test shows what happens without it.
 */
#include "script/vector_builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/array.h"
#include "script/context.h"
#include "script/error.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"

namespace {

using Builtin = value& (*)(value&, const ValueList&);

constexpr double kPi = 3.14159265358979323846;
// The sine and cosine of 45 degrees, about 0.7071. A quarter turn has a half angle of 45 degrees,
// so its quaternion has this number both in w and along the axis.
const double kHalfRoot2 = std::sqrt(0.5);

// A started root, the radian unit, and argument arrays that the root owns (and deletes on stop).
class VectorBuiltinsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The flag is global and would carry over into other tests, so the old setting is kept here
    // and put back in TearDown, even when a test has changed it.
    savedDegrees_ = g_useDegrees;
    g_useDegrees = false;
  }
  void TearDown() override { g_useDegrees = savedDegrees_; }

  // A value holding a new registered array of the values.
  value Array(const ValueList& elements) {
    auto* array = new CArray(elements);
    root_.AdoptObject(array);
    return value(array);
  }

  static value Call(Builtin function, const ValueList& args) {
    // The built-in writes its answer into this value, which starts out empty. The reference it
    // returns is not used.
    value result;
    function(result, args);
    return result;
  }

  CStartedRoot started_;
  // Bound to a member of started_, so started_ has to stay declared above it.
  CRootContext& root_ = started_.root;

private:
  bool savedDegrees_ = false;
};

// The numbers of an array result, or of a single double result; fails the test on anything else.
std::vector<double> NumbersOf(const value& result) {
  // A lone double is returned as a list of one, which lets functions with a number and functions
  // with an array as result share one table.
  if (result.GetResolvedType() == value::kDouble) return {result.ToDouble()};
  std::vector<double> numbers;
  const ValueList* elements = ArrayValuesOf(result);
  EXPECT_NE(elements, nullptr) << "result is neither a double nor an array";
  // After the failed check an empty list goes back, so the caller's size comparison fails too and
  // nothing is read through the null pointer.
  if (!elements) return numbers;
  for (const value& e : *elements) {
    EXPECT_EQ(e.GetResolvedType(), value::kDouble) << "array results hold doubles";
    numbers.push_back(e.ToDouble());
  }
  return numbers;
}

void ExpectNumbers(const value& result, const std::vector<double>& expected, double tolerance,
                   const std::string& row) {
  const std::vector<double> actual = NumbersOf(result);
  // Stops before the loop could index past a shorter result. ASSERT leaves only this helper, so
  // the caller's table goes on with its next row.
  ASSERT_EQ(actual.size(), expected.size()) << row;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A tolerance of 0 asks for equal numbers, though -0 and 0 still count as equal.
    EXPECT_NEAR(actual[i], expected[i], tolerance) << row << " [" << i << "]";
  }
}

// --- Colour reader -----------------------------------------------------------------------------------

TEST_F(VectorBuiltinsTest, ColorReadsChannelsLowBytesAndWholeNumbers) {
  // The colour has alpha in its top byte, then red, green and blue, and a missing alpha becomes
  // 255. For {256, -1, 0.6} the low bytes are 00 and FF and 0.6 rounds to 1, giving 0xFF00FF01. A
  // single number skips the channels, so 2.5 becomes plain 3 with no alpha filled in.
  const struct {
    ValueList values;
    std::uint32_t color;
  } cases[] = {
      {{255, 0, 0}, 0xFFFF0000u},
      {{255, 0, 0, 128}, 0x80FF0000u},
      {{1, 2, 3, 4}, 0x04010203u},                   // the fourth value is alpha
      {{256, -1, 0.6}, 0xFF00FF01u},                 // low bytes, no clamping; doubles rounded
      {{-0.5, 255.5, 2.5}, 0xFF000003u},             // floor(x + 0.5): 0, 256, 3
      {{L"red", 1, 2}, 0xFF000102u},                 // a text channel reads as 0
      {{Array({0, 0, 255})}, 0xFF0000FFu},
      {{Array({Array({1, 2, 3})})}, 0xFF010203u},    // nested one-element arrays unwrap
      {{0x40102030}, 0x40102030u},                   // one number is the whole colour
      {{-1}, 0xFFFFFFFFu},
      {{2.5}, 3u},
      {{Array({0x11223344})}, 0x11223344u},          // a one-number array: the whole colour
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValuesToColor(c.values), c.color) << std::hex << c.color;
  }
}

TEST_F(VectorBuiltinsTest, ColorOfAnyOtherCountRaisesE138) {
  const std::wstring message = L"E138: color argument should be an array of 3 or 4 elements or an RGBA value";
  // The count is taken after one-element arrays are unwrapped, so an array of two numbers fails
  // like two loose numbers. Two arrays of three are two values and are not joined.
  const ValueList cases[] = {
      {}, {1, 2}, {1, 2, 3, 4, 5}, {Array({1, 2})}, {Array({})}, {Array({1, 2, 3}), Array({1, 2, 3})},
  };
  for (const ValueList& values : cases) {
    EXPECT_EQ(ErrorText([&] { ValuesToColor(values); }), message) << values.size() << " values";
  }
}

// --- Vector readers ----------------------------------------------------------------------------------

TEST_F(VectorBuiltinsTest, Vec3ReadsThreeNumbersOrOneArrayAndLeavesTheOutputOnFailure) {
  // No successful case produces these numbers, so a failed read that wrote even one component
  // would show.
  const Vector3 kUntouched{-7, -8, -9};
  // Exactly three values are read as numbers whatever they are, so three arrays succeed and give
  // zeros. A single value has to be an array that leads to exactly three elements.
  const struct {
    const char* name;
    ValueList values;
    bool read;
    Vector3 expected;
  } cases[] = {
      {"three numbers", {1, 2.5, 3}, true, {1, 2.5, 3}},
      {"text reads 0", {1, L"a", 3}, true, {1, 0, 3}},
      {"one array", {Array({4, 5, 6})}, true, {4, 5, 6}},
      {"nested array", {Array({Array({1, 2, 3})})}, true, {1, 2, 3}},
      {"four-element array", {Array({1, 2, 3, 4})}, false, kUntouched},
      {"two-element array", {Array({1, 2})}, false, kUntouched},
      {"no values", {}, false, kUntouched},
      {"two numbers", {1, 2}, false, kUntouched},
      {"four numbers", {1, 2, 3, 4}, false, kUntouched},
      {"one number", {5}, false, kUntouched},
      {"three arrays", {Array({1}), Array({2}), Array({3})}, true, {0, 0, 0}},  // objects read as 0
  };
  for (const auto& c : cases) {
    // Set anew for each row, so that one row's result cannot hide a missing write in the next.
    Vector3 v = kUntouched;
    EXPECT_EQ(ValuesToVec3(c.values, v), c.read) << c.name;
    EXPECT_EQ(v.x, c.expected.x) << c.name;
    EXPECT_EQ(v.y, c.expected.y) << c.name;
    EXPECT_EQ(v.z, c.expected.z) << c.name;
  }
}

TEST_F(VectorBuiltinsTest, Vec2AndQuaternionReadTheirOwnCounts) {
  double x = -1, y = -1;
  EXPECT_TRUE(ValuesToVec2({1, 2}, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_TRUE(ValuesToVec2({Array({Array({3, 4.5})})}, x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4.5);
  // Vec2 is as strict about the count as Vec3: three numbers are refused, and so is an array that
  // holds a single number.
  EXPECT_FALSE(ValuesToVec2({1, 2, 3}, x, y));
  EXPECT_FALSE(ValuesToVec2({Array({7})}, x, y));
  EXPECT_EQ(x, 3);  // untouched by the failures

  Quaternion q{-1, -1, -1, -1};
  EXPECT_TRUE(ValuesToQuaternion({1, 2, 3, 4}, q));
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, 2);
  EXPECT_EQ(q.z, 3);
  EXPECT_EQ(q.w, 4);  // w is the last value, not the first
  EXPECT_TRUE(ValuesToQuaternion({Array({5, 6, 7, 8})}, q));
  EXPECT_EQ(q.w, 8);
  EXPECT_FALSE(ValuesToQuaternion({Array({1, 2, 3})}, q));
  EXPECT_FALSE(ValuesToQuaternion({1, 2, 3, 4, 5}, q));
  // Still the 5 from the last successful read; the two refused reads wrote nothing.
  EXPECT_EQ(q.x, 5);
}

TEST_F(VectorBuiltinsTest, TwoVec3ReportsWhichVectorsWereRead) {
  const Vector3 kFirst{-1, -1, -1};
  const Vector3 kSecond{-2, -2, -2};
  // The result is a set of bits: 1 when the first vector was read, 2 for the second, 3 for both
  // and 0 for none. Three loose numbers count as the first vector. With two values each is judged
  // alone, so {5, array of three} gives 2 and leaves the first output as it was.
  const struct {
    const char* name;
    ValueList values;
    int result;
    Vector3 first;
    Vector3 second;
  } cases[] = {
      {"three numbers", {1, 2, 3}, 1, {1, 2, 3}, kSecond},
      {"one array", {Array({1, 2, 3})}, 1, {1, 2, 3}, kSecond},
      {"one short array", {Array({1, 2})}, 0, kFirst, kSecond},
      {"two arrays", {Array({1, 2, 3}), Array({4, 5, 6})}, 3, {1, 2, 3}, {4, 5, 6}},
      {"second only", {5, Array({4, 5, 6})}, 2, kFirst, {4, 5, 6}},
      {"first only", {Array({1, 2, 3}), Array({4, 5})}, 1, {1, 2, 3}, kSecond},
      {"two numbers", {1, 2}, 0, kFirst, kSecond},
      {"nested second", {Array({1, 2, 3}), Array({Array({7, 8, 9})})}, 3, {1, 2, 3}, {7, 8, 9}},
      {"no values", {}, 0, kFirst, kSecond},
      {"four numbers", {1, 2, 3, 4}, 0, kFirst, kSecond},
  };
  for (const auto& c : cases) {
    Vector3 first = kFirst, second = kSecond;
    EXPECT_EQ(ValuesToTwoVec3(c.values, first, second), c.result) << c.name;
    EXPECT_EQ(first.x, c.first.x) << c.name;
    EXPECT_EQ(first.z, c.first.z) << c.name;
    EXPECT_EQ(second.x, c.second.x) << c.name;
    EXPECT_EQ(second.z, c.second.z) << c.name;
  }
}

TEST(VectorReaders, ArraysHoldingThemselvesReadAsNoVector) {
  CArray a, b;
  // Each array has the other as its only element, so unwrapping one-element arrays goes from a to
  // b and back without reaching a number. The readers have to give up: Vec3 returns false and the
  // colour reader raises its usual count error.
  a.Elements().emplace_back(&b);
  b.Elements().emplace_back(&a);
  CArray self;
  self.Elements().emplace_back(&self);
  for (CArray* array : {&a, &self}) {
    // The list lives only inside the loop body, so its value is gone before the arrays are emptied
    // below.
    const ValueList values{value(array)};
    Vector3 v;
    EXPECT_FALSE(ValuesToVec3(values, v));
    EXPECT_EQ(ErrorText([&] { ValuesToColor(values); }),
              L"E138: color argument should be an array of 3 or 4 elements or an RGBA value");
  }
  // The arrays hold each other: empty them before they go.
  a.Elements().clear();
  b.Elements().clear();
  self.Elements().clear();
}

// --- Built-in functions ------------------------------------------------------------------------------

struct ResultCase {
  const char* name;
  Builtin function;
  ValueList args;
  // One entry for a function that gives a double, otherwise one for each element of the array.
  std::vector<double> expected;
  // The largest difference allowed for each number; 0 asks for equality.
  double tolerance;
};

// Degenerate input has fixed answers. A zero axis leaves x, y and z at 0 and w at the cosine of
// the half angle. The angle of a zero quaternion is pi, the same as for w = 0. The identity has no
// axis and gives zeros, and the inverse of zero stays zero, so none of these ends in a division by
// zero.
TEST_F(VectorBuiltinsTest, BuiltinsComputeTheirResults) {
  // Shortens the quarter-turn rows: {0, 0, s, s} is 90 degrees about z, which takes the x axis to
  // y, and to -y with invRot.
  const double s = kHalfRoot2;
  // The general cross product is 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. The order row
  // uses three different angles because swapped turns would change the numbers: it is the product
  // of the x, y and z turns in that order, with w = 0.9103 + 0.0102 = 0.9205. Rotation does not
  // normalise, so w = 2 scales the vector by 4, while the inverse divides by the norm and turns w
  // = 2 into 1.
  const ResultCase cases[] = {
      {"norm of a 2-array", BuiltinLength, {Array({3, 4})}, {5}, 0},
      {"norm of a 4-array", BuiltinLength, {Array({1, 2, 2, 4})}, {5}, 0},
      {"norm of an empty array", BuiltinLength, {Array({})}, {0}, 0},
      {"cross x y", BuiltinCross, {Array({1, 0, 0}), Array({0, 1, 0})}, {0, 0, 1}, 0},
      {"cross y x", BuiltinCross, {Array({0, 1, 0}), Array({1, 0, 0})}, {0, 0, -1}, 0},
      {"cross general", BuiltinCross, {Array({1, 2, 3}), Array({4, 5, 6})}, {-3, 6, -3}, 0},
      {"cross nested", BuiltinCross, {Array({Array({1, 0, 0})}), Array({0, 0, 1})}, {0, -1, 0}, 0},
      {"dot", BuiltinDot, {Array({1, 2, 3}), Array({4, 5, 6.5})}, {33.5}, 0},
      {"pitchYawRoll zeros", BuiltinPitchYawRollToQuaternion, {0, 0, 0}, {0, 0, 0, 1}, 0},
      {"pitchYawRoll array", BuiltinPitchYawRollToQuaternion, {Array({0, 0, 0})}, {0, 0, 0, 1}, 0},
      {"pitchYawRoll order",
       BuiltinPitchYawRollToQuaternion,
       {0.7, 0.4, -0.3},
       {0.30440023509, 0.23474953512, -0.07022156094, 0.92049013304},
       1e-10},
      {"rotAxis normalises the axis", BuiltinRotAxisToQuaternion, {kPi / 2, Array({0, 0, 2})}, {0, 0, s, s}, 1e-12},
      {"rotAxis zero axis", BuiltinRotAxisToQuaternion, {1.0, Array({0, 0, 0})}, {0, 0, 0, std::cos(0.5)}, 1e-12},
      {"angle", BuiltinQuaternionAngle, {Array({0, 0, s, s})}, {kPi / 2}, 1e-12},
      {"angle of a scaled quaternion", BuiltinQuaternionAngle, {Array({0, 0, 0, 2})}, {0}, 1e-12},
      {"angle of zero", BuiltinQuaternionAngle, {Array({0, 0, 0, 0})}, {kPi}, 1e-12},
      {"axis", BuiltinQuaternionAxis, {Array({0, 0, s, s})}, {0, 0, 1}, 1e-12},
      {"axis of a half turn, scaled", BuiltinQuaternionAxis, {Array({0, 3, 0, 0})}, {0, 1, 0}, 1e-12},
      {"axis of the identity", BuiltinQuaternionAxis, {Array({0, 0, 0, 1})}, {0, 0, 0}, 0},
      {"rot", BuiltinQuaternionRot, {Array({0, 0, s, s}), Array({1, 0, 0})}, {0, 1, 0}, 1e-12},
      {"rot scales by the norm squared", BuiltinQuaternionRot, {Array({0, 0, 0, 2}), Array({1, 0, 0})}, {4, 0, 0}, 0},
      {"invRot", BuiltinQuaternionInvRot, {Array({0, 0, s, s}), Array({1, 0, 0})}, {0, -1, 0}, 1e-12},
      {"inv divides by the norm", BuiltinQuaternionInv, {Array({0, 0, 0, 2})}, {0, 0, 0, 1}, 0},
      {"inv general",
       BuiltinQuaternionInv,
       {Array({0.3, -0.5, 0.2, 0.7})},
       {-0.32163376045, 0.53605626742, -0.21442250697, 0.75047877439},
       1e-10},
      {"inv of zero", BuiltinQuaternionInv, {Array({0, 0, 0, 0})}, {0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) ExpectNumbers(Call(c.function, c.args), c.expected, c.tolerance, c.name);
}

TEST_F(VectorBuiltinsTest, ArrayResultsAreRegisteredAndHeldOnlyByTheResult) {
  // Counted before the arguments exist. They are still registered after the call, although the
  // values that held them are gone, and so they are part of the three checked below.
  const std::size_t registeredBefore = root_.GetRegisteredCount();
  value result = Call(BuiltinCross, {Array({1, 0, 0}), Array({0, 1, 0})});
  EXPECT_EQ(result.ToString(), L"{0, 0, 1}");
  CScriptObject* array = result.ToObject();
  ASSERT_NE(array, nullptr);
  EXPECT_NE(array->id, 0);
  EXPECT_EQ(root_.FindObject(array->id), array);
  // One reference means that the result value is the only counted holder; being registered with
  // the root does not add to the count.
  EXPECT_EQ(array->GetRefCount(), 1);
  EXPECT_EQ(root_.GetRegisteredCount(), registeredBefore + 3);  // two arguments and the result

  // Writing into a result that held something replaces it.
  value reused(7);
  BuiltinQuaternionInv(reused, {Array({0, 0, 0, 2})});
  // The inverse negates x, y and z, and the text keeps the sign of a negated zero. The table above
  // cannot show this, because -0 and 0 compare equal there.
  EXPECT_EQ(reused.ToString(), L"{-0, -0, -0, 1}");
  EXPECT_EQ(reused.ToObject()->GetRefCount(), 1);
}

TEST_F(VectorBuiltinsTest, ErrorsNameTheFunctionAndArgumentAndCreateNothing) {
  // E112 is raised where a vector of three is needed. E113 is raised where length finds no array
  // and where a quaternion argument does not have four elements.
  const std::wstring e112 = L" should be an 3 element vector";
  const std::wstring e113 = L" should be a vector";
  const value q = Array({0, 0, 0, 1});
  const value v = Array({1, 0, 0});
  // Vector and quaternion arguments have to be arrays here: {1, 0, 0, 1} is not taken as an angle
  // followed by a loose axis, and four loose numbers are not a quaternion. Only
  // pitchYawRollToQuaternion takes loose numbers, and it blames argument 1 for any wrong count.
  const struct {
    Builtin function;
    ValueList args;
    std::wstring message;
  } cases[] = {
      {BuiltinLength, {5}, L"E113: length: argument 1" + e113},
      {BuiltinLength, {}, L"E113: length: argument 1" + e113},
      {BuiltinCross, {5, v}, L"E112: cross: argument 1" + e112},
      {BuiltinCross, {v, 5}, L"E112: cross: argument 2" + e112},
      {BuiltinCross, {Array({1, 2}), 5}, L"E112: cross: argument 1" + e112},  // the first is checked first
      {BuiltinCross, {v, Array({1, 2, 3, 4})}, L"E112: cross: argument 2" + e112},
      {BuiltinDot, {Array({}), v}, L"E112: dot: argument 1" + e112},
      {BuiltinDot, {v}, L"E112: dot: argument 2" + e112},
      {BuiltinPitchYawRollToQuaternion, {1, 2}, L"E112: pitchYawRollToQuaternion: argument 1" + e112},
      {BuiltinPitchYawRollToQuaternion, {Array({1, 2})}, L"E112: pitchYawRollToQuaternion: argument 1" + e112},
      {BuiltinRotAxisToQuaternion, {1, 5}, L"E112: RotAxisToQuaternion: argument 2" + e112},
      {BuiltinRotAxisToQuaternion, {1, 0, 0, 1}, L"E112: RotAxisToQuaternion: argument 2" + e112},
      {BuiltinQuaternionAngle, {Array({1, 2, 3})}, L"E113: QuaterionAngle: argument 1" + e113},
      {BuiltinQuaternionAngle, {0, 0, 0, 1}, L"E113: QuaterionAngle: argument 1" + e113},
      {BuiltinQuaternionAxis, {5}, L"E113: QuaterionAxis: argument 1" + e113},
      {BuiltinQuaternionRot, {v, v}, L"E113: QuaterionRot: argument 1" + e113},
      {BuiltinQuaternionRot, {q, Array({1, 0})}, L"E112: QuaterionRot: argument 2" + e112},
      {BuiltinQuaternionInvRot, {Array({1}), 5}, L"E113: QuaterionInvRot: argument 1" + e113},
      {BuiltinQuaternionInvRot, {q, q}, L"E112: QuaterionInvRot: argument 2" + e112},
      {BuiltinQuaternionInv, {Array({1, 2, 3})}, L"E113: QuaternionInv: argument 1" + e113},
  };
  // Taken after the table is built, so the argument arrays are already counted and any growth
  // would come from the failing calls.
  const std::size_t registered = root_.GetRegisteredCount();
  for (const auto& c : cases) {
    // Starts as 42 so that a function which wrote to the result before raising its error would be
    // noticed.
    value result(42);
    EXPECT_EQ(ErrorText([&] { c.function(result, c.args); }), c.message);
    EXPECT_EQ(result.ToInt(), 42) << "result untouched on " << c.message;
  }
  EXPECT_EQ(root_.GetRegisteredCount(), registered);
}

TEST_F(VectorBuiltinsTest, DegreeModeConvertsAngleArgumentsAndResultsButNotAxes) {
  // Set after SetUp has chosen radians; TearDown undoes it.
  g_useDegrees = true;
  const double s = kHalfRoot2;
  // An angle of 90 is turned into pi / 2 before it is halved, which gives s again, and the pi of
  // the zero quaternion comes back as 180. Turning radians into degrees enlarges a rounding error
  // about 57 times, and the angle rows allow 1e-9 instead of 1e-12. Axes and rotated vectors are
  // not angles and keep their numbers.
  const ResultCase cases[] = {
      {"rotAxis 90", BuiltinRotAxisToQuaternion, {90, Array({0, 0, 2})}, {0, 0, s, s}, 1e-12},
      {"angle 90", BuiltinQuaternionAngle, {Array({0, 0, s, s})}, {90}, 1e-9},
      {"angle of zero", BuiltinQuaternionAngle, {Array({0, 0, 0, 0})}, {180}, 1e-9},
      {"pitch 90", BuiltinPitchYawRollToQuaternion, {90, 0, 0}, {s, 0, 0, s}, 1e-12},
      {"yaw 90", BuiltinPitchYawRollToQuaternion, {0, 90, 0}, {0, s, 0, s}, 1e-12},
      {"roll 90", BuiltinPitchYawRollToQuaternion, {Array({0, 0, 90})}, {0, 0, s, s}, 1e-12},
      {"axis unconverted", BuiltinQuaternionAxis, {Array({0, 0, s, s})}, {0, 0, 1}, 1e-12},
      {"rot unconverted", BuiltinQuaternionRot, {Array({0, 0, s, s}), Array({1, 0, 0})}, {0, 1, 0}, 1e-12},
  };
  for (const auto& c : cases) ExpectNumbers(Call(c.function, c.args), c.expected, c.tolerance, c.name);

  // The round trip through the script's unit.
  value q = Call(BuiltinRotAxisToQuaternion, {37.5, Array({1, 1, 0})});
  // The angle goes in as degrees and has to come out as degrees. The axis {1, 1, 0} is not of unit
  // length, so it has to be normalised for 37.5 to return.
  EXPECT_NEAR(Call(BuiltinQuaternionAngle, {q}).ToDouble(), 37.5, 1e-9);
}

TEST(VectorBuiltinsWithoutRun, ArrayResultsAreEmptyAndRaiseNothing) {
  // The test relies on no root being active, so a root left behind by an earlier test would stop
  // it here.
  ASSERT_EQ(g_rootContext, nullptr);
  CArray x(ValueList{1, 0, 0});
  CArray y(ValueList{0, 1, 0});
  {
    // These values point at arrays on the stack, and the inner block ends their life before that
    // of the arrays.
    const ValueList args{value(&x), value(&y)};
    value result(7);
    BuiltinCross(result, args);
    // The 7 is replaced by an empty value. This differs from a wrong argument, which raises an
    // error and leaves the result as it was.
    EXPECT_EQ(result.GetType(), value::kEmpty);
    BuiltinDot(result, args);  // plain numbers need no run
    // 1*0 + 0*1 + 0*0 is 0. The type is checked as well, since an empty result might also read as
    // 0.
    EXPECT_EQ(result.ToDouble(), 0.0);
    EXPECT_EQ(result.GetType(), value::kDouble);
  }
}

}  // namespace
