/*
 * Pins down the vector, quaternion, matrix and box functions in two ways. Single edge cases sit in
 * one table: each row computes a flat list of doubles, and one loop compares it with the expected
 * list. The tests after it check laws, such as a product against two rotations in turn, on a few
 * fixed rotations and vectors. Small wrappers turn the functions that write to an output argument
 * into expressions that can be nested. Matrices act on row vectors throughout, with the
 * translation in elements 12 to 14.
 */
#include "script/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 1e-12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kHalfSqrt2 = std::sqrt(0.5);

// The order of the components here is the order in which the expected rows of the tables are
// written: w comes last for a quaternion, and min comes before max for a box.
std::vector<double> Values(const Vector3& v) { return {v.x, v.y, v.z}; }
std::vector<double> Values(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
std::vector<double> Values(const BoundingBox& b) {
  return {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
}

// The corners are taken as given, so a min above its max builds the inverted boxes that the edge
// cases need.
BoundingBox Box(Vector3 min, Vector3 max) {
  BoundingBox b;
  BoundingBoxFromCorners(b, min, max);
  return b;
}

// Shared by many rows, so a row that changes a box works on its own copy.
const BoundingBox kUnitBox = Box({0, 0, 0}, {1, 1, 1});

void ExpectNear(const Vector3& actual, const Vector3& expected, double tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Compares component by component, so q and -q count as different although they turn a vector the
// same way.
void ExpectNear(const Quaternion& actual, const Quaternion& expected, double tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
  EXPECT_NEAR(actual.w, expected.w, tol);
}

Vector3 Rotate(const Quaternion& q, const Vector3& v) {
  Vector3 out;
  QuaternionRotateVector(q, v, out);
  return out;
}

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  Quaternion out;
  QuaternionMultiply(a, b, out);
  return out;
}

// The angle is in radians and comes first, and the axis need not have unit length.
Quaternion FromAxisAngle(double angle, const Vector3& axis) {
  Quaternion q;
  QuaternionFromAxisAngle(angle, axis, q);
  return q;
}

Quaternion Normalized(const Quaternion& q) {
  Quaternion out;
  QuaternionNormalize(q, out);
  return out;
}

// (p, w) x m for a row vector: w = 1 for a point, 0 for a direction.
Vector3 Transform(const Vector3& p, const Matrix4& m, double w) {
  // Elements 0 to 3 are the first row. With a quarter turn about z that row is (0, 1, 0, 0), so
  // the point (1, 0, 0) goes to (0, 1, 0).
  const double* e = m.m;
  return {p.x * e[0] + p.y * e[4] + p.z * e[8] + w * e[12],
          p.x * e[1] + p.y * e[5] + p.z * e[9] + w * e[13],
          p.x * e[2] + p.y * e[6] + p.z * e[10] + w * e[14]};
}

// For row vectors the left factor acts first: p x (a x b) equals (p x a) x b.
Matrix4 Product(const Matrix4& a, const Matrix4& b) {
  Matrix4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a.m[4 * r + k] * b.m[4 * k + c];
      out.m[4 * r + c] = sum;
    }
  }
  return out;
}

// Rotations and unit-length vectors in general position, so that no component is trivially 0.
const Quaternion kRotations[] = {
    FromAxisAngle(0.9, {1, 2, 3}),
    FromAxisAngle(-2.4, {-0.5, 0.1, 0.8}),
    FromAxisAngle(3.1, {0, 1, -1}),
};
const Vector3 kVectors[] = {{1, 0, 0}, {0.3, -1.7, 2.2}, {-4, 5, 0.25}};

// --- The documented edge cases and degenerate inputs ---------------------------------------

// Angle and axis of a quaternion as one row; the axis starts as garbage to show it is written.
std::vector<double> AxisAngleOf(const Quaternion& q) {
  // No angle expected in the table is negative, so a -1 left standing would fail the row.
  double angle = -1;
  Vector3 axis{9, 9, 9};
  QuaternionToAxisAngle(q, &angle, &axis);
  return {angle, axis.x, axis.y, axis.z};
}

// One row of the table. The computation is a plain function pointer, so its lambda cannot capture
// anything, but it may still read the constants of this namespace.
struct EdgeCase {
  const char* name;
  std::vector<double> (*compute)();
  std::vector<double> expected;
  double tol = kTol;  // 0 asks for exact equality
};

const EdgeCase kEdgeCases[] = {
    {"normalize (3, 4, 0)",
     [] {
       // The length is sqrt(9 + 16) = 5, which gives 3/5 and 4/5.
       Vector3 v{3, 4, 0};
       Vec3Normalize(v);
       return Values(v);
     },
     {0.6, 0.8, 0}},
    {"normalize leaves a vector shorter than 1e-32",
     [] {
       // 1e-33 is below the limit, so the vector must come back bit for bit; dividing by its
       // length would give (1, 0, 0).
       Vector3 v{1e-33, 0, 0};
       Vec3Normalize(v);
       return Values(v);
     },
     {1e-33, 0, 0},
     0.0},
    {"the threshold is on the length, not its square",
     [] {
       // The square of 1e-20 is 1e-40. A limit of 1e-32 applied to the square would leave this
       // vector as it is, while the length itself is well above the limit.
       Vector3 v;
       Vec3Normalized({1e-20, 0, 0}, v);
       return Values(v);
     },
     {1, 0, 0}},
    {"normalized copies a zero vector",
     [] {
       // The sevens show that the output is written even when there is no direction to normalise.
       Vector3 v{7, 7, 7};
       Vec3Normalized({0, 0, 0}, v);
       return Values(v);
     },
     {0, 0, 0},
     0.0},
    {"quarter turn about z", [] { return Values(FromAxisAngle(kPi / 2, {0, 0, 1})); },
     {0, 0, kHalfSqrt2, kHalfSqrt2}},
    {"the axis is normalised first", [] { return Values(FromAxisAngle(kPi / 2, {0, 0, 5})); },
     {0, 0, kHalfSqrt2, kHalfSqrt2}},
    {"a zero axis is used as it is", [] { return Values(FromAxisAngle(1.2, {0, 0, 0})); },
     {0, 0, 0, std::cos(0.6)}},
    {"quarter turn about z takes x to y",
     [] { return Values(Rotate(FromAxisAngle(kPi / 2, {0, 0, 1}), {1, 0, 0})); },
     {0, 1, 0}},
    {"quarter turn about z: matrix row 0",
     [] {
       // Only the first four elements are taken, the row that tells where the x axis goes.
       Matrix4 m;
       QuaternionToMatrix(FromAxisAngle(kPi / 2, {0, 0, 1}), m);
       return std::vector<double>(m.m, m.m + 4);
     },
     {0, 1, 0, 0}},
    {"rotation by a non-unit quaternion scales by its norm squared",
     [] { return Values(Rotate({0, 0, 0, 2}, {1, 2, 3})); },
     {4, 8, 12}},
    {"inverse divides the conjugate by the norm",
     [] {
       // The squares add up to 0.87, whose root is about 0.9327: -0.3 / 0.9327 = -0.3216 and 0.7 /
       // 0.9327 = 0.7505. Dividing by 0.87 instead would give the algebraic inverse, which is not
       // of unit length.
       Quaternion q;
       QuaternionInverse({0.3, -0.5, 0.2, 0.7}, q);
       return Values(q);
     },
     {-0.32163376045133846, 0.53605626741889745, -0.21442250696755899, 0.75047877438645638}},
    {"inverse of zero is zero",
     [] {
       // A division by the zero norm would give NaN in every component, so this input needs its
       // own path.
       Quaternion q;
       QuaternionInverse({0, 0, 0, 0}, q);
       return Values(q);
     },
     {0, 0, 0, 0},
     0.0},
    {"normalize of zero is zero", [] { return Values(Normalized({0, 0, 0, 0})); }, {0, 0, 0, 0},
     0.0},
    {"normalize has no small-length threshold",
     [] { return Values(Normalized({0, 0, 1e-150, 0})); },
     {0, 0, 1, 0}},
    {"axis-angle of (0, 0, 0, -2)",
     [] { return AxisAngleOf({0, 0, 0, -2}); },
     {2 * kPi, 0, 0, 0}},
    {"axis-angle of (0, 0, 1, 0)",
     [] { return AxisAngleOf({0, 0, 1, 0}); },
     {kPi, 0, 0, 1}},
    {"axis-angle of the identity",
     [] { return AxisAngleOf({0, 0, 0, 1}); },
     {0, 0, 0, 0}},
    {"axis-angle of the zero quaternion",
     [] { return AxisAngleOf({0, 0, 0, 0}); },
     {kPi, 0, 0, 0}},
    // Normalising this tiny identity rounds w to about 1 + 1e-9; unclamped it gives NaN.
    {"axis-angle when rounding pushes w past 1",
     [] { return AxisAngleOf({0, 0, 0, 2.8451312021860306e-160}); },
     {0, 0, 0, 0}},
    {"axis-angle when rounding pushes w past -1",
     [] {
       // The square of w is about 8e-320, a subnormal number with few significant bits, so the
       // computed norm is inexact. A w of -1 means a half angle of pi, hence the full turn. The
       // axis is left out by passing null.
       double angle = -1;
       QuaternionToAxisAngle({0, 0, 0, -2.8451312021860306e-160}, &angle, nullptr);
       return std::vector<double>{angle};
     },
     {2 * kPi}},
    {"yaw, pitch, roll is qX(pitch) qY(yaw) qZ(roll)",
     [] {
       // The arguments are yaw 0.4, pitch 0.7 and roll -0.3, in that order. Three different angles
       // make a swap of two of them visible.
       Quaternion q;
       QuaternionFromYawPitchRoll(q, 0.4, 0.7, -0.3);
       return Values(q);
     },
     {0.30440023509091957, 0.23474953511944815, -0.070221560938036914, 0.92049013303631966}},
    {"corners are copied without reordering",
     [] { return Values(Box({1, 0, 0}, {0, 1, 1})); },
     {1, 0, 0, 0, 1, 1},
     0.0},
    {"extend an empty box",
     [] {
       // A default box is empty, and its first point becomes both corners. Plain widening would
       // keep the 1 of the empty box as the minimum, since 2, 3 and 4 are all above it.
       BoundingBox b;
       BoundingBoxExtend(b, {2, 3, 4});
       return Values(b);
     },
     {2, 3, 4, 2, 3, 4},
     0.0},
    {"extend the unit box",
     [] {
       BoundingBox b = kUnitBox;
       BoundingBoxExtend(b, {-2, 3, 0.5});
       return Values(b);
     },
     {-2, 0, 0, 1, 3, 1},
     0.0},
    {"extend by a point with a NaN component",
     [] {
       // Every ordered comparison with NaN is false, so x keeps its range of 0 to 1, while y still
       // widens to 2.
       BoundingBox b = kUnitBox;
       BoundingBoxExtend(b, {kNaN, 2, 0.5});
       return Values(b);
     },
     {0, 0, 0, 1, 2, 1},
     0.0},
    {"a box inverted on y alone is not empty",
     [] {
       // The y of the point moves one bound only: 0 is below the minimum 5 and replaces it, while
       // the maximum stays at -5. Were this box taken as empty, both corners would become the
       // point.
       BoundingBox b = Box({0, 5, 0}, {1, -5, 1});
       BoundingBoxExtend(b, {0.5, 0, 0.5});
       return Values(b);
     },
     {0, 0, 0, 1, -5, 1},
     0.0},
    {"set empty",
     [] {
       // These six values are the form of the empty box that other rows compare with exactly.
       BoundingBox b = kUnitBox;
       BoundingBoxSetEmpty(b);
       return Values(b);
     },
     {1, 1, 1, -1, -1, -1},
     0.0},
    {"union of boxes",
     [] {
       // Each axis widens by itself. On x the minimum comes from the second box (-3) and the
       // maximum from the first (1).
       BoundingBox b = Box({0, -1, 0}, {1, 1, 1});
       BoundingBoxUnion(b, Box({-3, 0, 0.5}, {0.5, 4, 0.7}));
       return Values(b);
     },
     {-3, -1, 0, 1, 4, 1},
     0.0},
    {"union into an empty box takes the other's values, even empty ones",
     [] {
       // The other box is inverted on x, from 5 to 2, and is copied as it stands rather than
       // turned into the standard empty form.
       BoundingBox b;
       BoundingBoxUnion(b, Box({5, 0, 0}, {2, 1, 1}));
       return Values(b);
     },
     {5, 0, 0, 2, 1, 1},
     0.0},
    {"union with an empty box changes nothing",
     [] {
       // The inversion on x alone makes the other box empty, so its wide y and z ranges of -9 to 9
       // must not leak into the result.
       BoundingBox b = kUnitBox;
       BoundingBoxUnion(b, Box({5, -9, -9}, {2, 9, 9}));
       return Values(b);
     },
     {0, 0, 0, 1, 1, 1},
     0.0},
    {"touching boxes overlap",
     [] {
       // The two boxes share just the corner (1, 1, 1), so the bounds count as part of a box.
       return std::vector<double>{
           double(BoundingBoxOverlap(kUnitBox, Box({1, 1, 1}, {2, 2, 2})))};
     },
     {1}},
    {"separated boxes do not overlap",
     [] {
       // A gap of 0.01 on x is enough, although y and z overlap fully.
       return std::vector<double>{
           double(BoundingBoxOverlap(kUnitBox, Box({1.01, 0, 0}, {2, 1, 1})))};
     },
     {0}},
    {"the intersection of two boxes is what both cover",
     [] { return Values(BoundingBoxIntersection(Box({0, -1, 0}, {1, 1, 1}), Box({-3, 0, 0.5}, {0.5, 4, 0.7}))); },
     {0, 0, 0.5, 0.5, 1, 0.7},
     0.0},
    {"touching boxes intersect in their common face",
     [] { return Values(BoundingBoxIntersection(kUnitBox, Box({1, 0.5, 0}, {2, 2, 1}))); },
     {1, 0.5, 0, 1, 1, 1},
     0.0},
    {"boxes apart, or an empty one, intersect in the empty box",
     [] {
       // Both results are joined into one row of twelve numbers: first the boxes that are apart,
       // then the empty operand.
       std::vector<double> out = Values(BoundingBoxIntersection(kUnitBox, Box({1.01, 0, 0}, {2, 1, 1})));
       const std::vector<double> empty = Values(BoundingBoxIntersection(BoundingBox{}, kUnitBox));
       out.insert(out.end(), empty.begin(), empty.end());
       return out;
     },
     {1, 1, 1, -1, -1, -1, 1, 1, 1, -1, -1, -1},
     0.0},
    {"an empty box overlaps nothing",
     [] {
       // The big box encloses both corner values of the empty one, so comparing the bounds alone
       // would report an overlap: 1 <= 10 and -1 >= -10. Both argument orders are tried because
       // either box may be the empty one.
       const BoundingBox big = Box({-10, -10, -10}, {10, 10, 10});
       return std::vector<double>{double(BoundingBoxOverlap(BoundingBox{}, big)),
                                  double(BoundingBoxOverlap(big, BoundingBox{}))};
     },
     {0, 0}},
    {"the bounds lie in the box",
     [] { return std::vector<double>{double(BoundingBoxContains({1, 1, 1}, kUnitBox))}; }, {1}},
    {"outside the box on z",
     [] { return std::vector<double>{double(BoundingBoxContains({0.5, 0.5, -0.1}, kUnitBox))}; },
     {0}},
    {"outside the margin",
     [] {
       // The margin moves the upper bound on x to 1.1, and 1.15 lies beyond it.
       return std::vector<double>{
           double(BoundingBoxContainsWithMargin(kUnitBox, {1.15, 0.5, 0.5}, 0.1))};
     },
     {0}},
    {"inside the margin",
     [] {
       return std::vector<double>{
           double(BoundingBoxContainsWithMargin(kUnitBox, {1.05, 0.5, 0.5}, 0.1))};
     },
     {1}},
    {"an empty box contains nothing, whatever the margin",
     [] {
       // Growing the empty box by 5 would turn 1..-1 into -4..6 at the corners and take in the
       // origin, so emptiness has to be decided before the margin is applied.
       return std::vector<double>{
           double(BoundingBoxContainsWithMargin(BoundingBox{}, {0, 0, 0}, 5))};
     },
     {0}},
    {"transform leaves an empty box empty",
     [] {
       // Turning and moving the two stored corners would give an ordinary box near (50, -7, 0).
       // The exact comparison shows that the marker values are not transformed at all.
       BoundingBox b;
       Matrix4 m;
       QuaternionToMatrix(FromAxisAngle(1, {1, 1, 0}), m);
       m.m[12] = 50;
       m.m[13] = -7;
       BoundingBoxTransform(b, m);
       return Values(b);
     },
     {1, 1, 1, -1, -1, -1},
     0.0},
};

TEST(Math3dTest, EdgeCases) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> actual = c.compute();
    // Guards the indexing below. A mismatch ends the whole test, so the rows after it are not run.
    ASSERT_EQ(actual.size(), c.expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      // The exact branch uses ==, under which 0.0 and -0.0 are equal.
      if (c.tol == 0.0) {
        EXPECT_EQ(actual[i], c.expected[i]) << "component " << i;
      } else {
        EXPECT_NEAR(actual[i], c.expected[i], c.tol) << "component " << i;
      }
    }
  }
}

TEST(Math3dTest, RoundToIntRoundsHalvesUpAndSaturates) {
  struct Case {
    double in;
    std::int32_t out;
  };
  // The results follow floor(x + 0.5): -2.5 gives floor(-2.0) = -2, and -1.6 gives floor(-1.1) =
  // -2. Values beyond the 32-bit range stop at its ends, and NaN gives 0; a bare cast of any of
  // these would be undefined in C++.
  const Case cases[] = {
      {2.5, 3},
      {-2.5, -2},
      {-0.5, 0},
      {1.4999, 1},
      {-1.6, -2},
      {2147483646.5, 2147483647},
      {1e10, std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
      {-2147483648.5, std::numeric_limits<std::int32_t>::min()},
      {-2147483649.0, std::numeric_limits<std::int32_t>::min()},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::min()},
      {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}

TEST(Math3dTest, AngleConstantsAreInverse) {
  EXPECT_NEAR(180 * kDegToRad, kPi, kTol);
  EXPECT_NEAR(kPi * kRadToDeg, 180, kTol);
}

// --- Laws ----------------------------------------------------------------------------------

TEST(Math3dTest, HamiltonProductOfBasisUnits) {
  // The components are listed as x, y, z, w, so the real unit is {0, 0, 0, 1}.
  const Quaternion i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
  struct Case {
    Quaternion a, b, product;
  };
  // Swapping two different units flips the sign of the product, which fixes the handedness. The
  // last case is i squared = -1.
  const Case cases[] = {
      {i, j, k}, {j, i, {0, 0, -1, 0}},
      {j, k, i}, {k, j, {-1, 0, 0, 0}},
      {k, i, j}, {i, i, {0, 0, 0, -1}},
  };
  // Products and sums of 0, 1 and -1 have no rounding error, so no tolerance is needed.
  for (const Case& c : cases) ExpectNear(Multiply(c.a, c.b), c.product, 0.0);
}

TEST(Math3dTest, ProductRotatesByTheRightFactorFirst) {
  const Quaternion a = kRotations[0], b = kRotations[1];
  const Quaternion ab = Multiply(a, b), ba = Multiply(b, a);
  // The two factors must not commute, or the check below could not tell one order from the other.
  EXPECT_GT(std::fabs(ab.x - ba.x) + std::fabs(ab.y - ba.y) + std::fabs(ab.z - ba.z), 0.1);
  for (const Vector3& v : kVectors) ExpectNear(Rotate(ab, v), Rotate(a, Rotate(b, v)));
}

TEST(Math3dTest, InverseRotationUndoesRotation) {
  for (const Quaternion& q : kRotations) {
    Quaternion inverse;
    QuaternionInverse(q, inverse);
    // A default quaternion is the identity, (0, 0, 0, 1).
    ExpectNear(Multiply(q, inverse), Quaternion{});
    for (const Vector3& v : kVectors) {
      // Two separate checks: the inverse rotation brings a rotated vector back, and it agrees with
      // rotating by the explicit inverse.
      Vector3 back, viaInverse;
      QuaternionInvRotateVector(q, Rotate(q, v), back);
      ExpectNear(back, v);
      QuaternionInvRotateVector(q, v, viaInverse);
      ExpectNear(viaInverse, Rotate(inverse, v));
    }
  }
}

TEST(Math3dTest, InverseOfANonUnitQuaternionIsTheUnitInverseRotation) {
  const Quaternion q{0.3, -0.5, 0.2, 0.7};
  Quaternion inverse;
  QuaternionInverse(q, inverse);
  // The inverse has unit length while q has a length of about 0.933, so q is normalised first;
  // otherwise the product would be the identity scaled by 0.933.
  ExpectNear(Multiply(Normalized(q), inverse), Quaternion{});
}

TEST(Math3dTest, MatrixAgreesWithRotateVector) {
  for (const Quaternion& q : kRotations) {
    Matrix4 m;
    QuaternionToMatrix(q, m);
    // Elements 12 to 14 are the translation and 3, 7 and 11 the last column. A pure rotation must
    // leave them exactly 0, since callers put a translation in afterwards.
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(m.m[12 + c], 0.0);
      EXPECT_EQ(m.m[4 * c + 3], 0.0);
    }
    EXPECT_EQ(m.m[15], 1.0);
    for (const Vector3& v : kVectors) ExpectNear(Transform(v, m, 1), Rotate(q, v));
  }
}

// A rigid world matrix (rotation q, then translation t) is undone by the rotation of q's inverse
// applied after translating by -t.
TEST(Math3dTest, WorldMatrixTimesItsInverseIsIdentity) {
  const Vector3 t{3, -2, 7.5};
  for (const Quaternion& q : kRotations) {
    Matrix4 world;
    QuaternionToMatrix(q, world);
    world.m[12] = t.x;
    world.m[13] = t.y;
    world.m[14] = t.z;

    Quaternion inverse;
    QuaternionInverse(q, inverse);
    Matrix4 back;
    QuaternionToMatrix(inverse, back);
    // From p' = pR + t follows p = p'R⁻¹ - tR⁻¹, so the negated translation has to be turned as
    // well. It is passed as a direction, with w = 0.
    const Vector3 shift = Transform({-t.x, -t.y, -t.z}, back, 0);
    back.m[12] = shift.x;
    back.m[13] = shift.y;
    back.m[14] = shift.z;

    const Matrix4 product = Product(world, back);
    // A default matrix is the identity, which makes it the expected value here.
    const Matrix4 identity;
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(product.m[e], identity.m[e], kTol) << e;
  }
}

TEST(Math3dTest, AxisAngleRoundTrip) {
  struct Case {
    double angle;
    Vector3 axis, unitAxis;
  };
  const double third = 1 / std::sqrt(3.0);
  // The axes are given unnormalised and come back with unit length: (-4, 0, 3) has length 5 and
  // returns as (-0.8, 0, 0.6). For 5.0 radians w is cos(2.5), about -0.8, and this sign is what
  // keeps the angle above pi.
  const Case cases[] = {
      {0.3, {0, 2, 0}, {0, 1, 0}},
      {kPi / 2, {1, 1, 1}, {third, third, third}},
      {3.0, {-4, 0, 3}, {-0.8, 0, 0.6}},
      {5.0, {0, 0, -1}, {0, 0, -1}},  // past a half turn the angle is still given as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    double angle = -1;
    Vector3 axis;
    QuaternionToAxisAngle(FromAxisAngle(c.angle, c.axis), &angle, &axis);
    EXPECT_NEAR(angle, c.angle, 1e-9);
    ExpectNear(axis, c.unitAxis, 1e-9);
  }
}

TEST(Math3dTest, AxisAngleIgnoresTheNormAndOmittedOutputs) {
  const Quaternion q = FromAxisAngle(1.1, {0.6, 0, 0.8});
  // Four times the unit quaternion is the same rotation, so angle and axis must not change.
  const Quaternion scaled{q.x * 4, q.y * 4, q.z * 4, q.w * 4};
  double angle = -1;
  QuaternionToAxisAngle(scaled, &angle, nullptr);
  EXPECT_NEAR(angle, 1.1, 1e-12);
  Vector3 axis;
  QuaternionToAxisAngle(scaled, nullptr, &axis);
  ExpectNear(axis, {0.6, 0, 0.8});
}

TEST(Math3dTest, YawPitchRollAxesAndOrder) {
  struct Case {
    double yaw, pitch, roll;
    Vector3 in, out;
  };
  // One angle at a time ties each argument to its axis and its direction of turn.
  const Case single[] = {
      {kPi / 2, 0, 0, {1, 0, 0}, {0, 0, -1}},  // yaw turns about y
      {0, kPi / 2, 0, {0, 1, 0}, {0, 0, 1}},   // pitch turns about x
      {0, 0, kPi / 2, {1, 0, 0}, {0, 1, 0}},   // roll turns about z
  };
  for (const Case& c : single) {
    Quaternion q;
    QuaternionFromYawPitchRoll(q, c.yaw, c.pitch, c.roll);
    ExpectNear(Rotate(q, c.in), c.out);
  }

  // Roll acts first, then yaw, then pitch.
  const double yaw = 0.4, pitch = 0.7, roll = -0.3;
  Quaternion q;
  QuaternionFromYawPitchRoll(q, yaw, pitch, roll);
  const Quaternion qx = FromAxisAngle(pitch, {1, 0, 0});
  const Quaternion qy = FromAxisAngle(yaw, {0, 1, 0});
  const Quaternion qz = FromAxisAngle(roll, {0, 0, 1});
  // The innermost call acts first. The three angles are all nonzero, so another order would give
  // other vectors.
  for (const Vector3& v : kVectors) ExpectNear(Rotate(q, v), Rotate(qx, Rotate(qy, Rotate(qz, v))));
}

TEST(Math3dTest, TransformOfARotatedBox) {
  Matrix4 quarter;
  QuaternionToMatrix(FromAxisAngle(kPi / 2, {0, 0, 1}), quarter);
  quarter.m[12] = 10;
  BoundingBox b = Box({0, 0, 0}, {2, 1, 1});
  BoundingBoxTransform(b, quarter);
  // The quarter turn takes (x, y) to (-y, x), and then 10 is added to x: y from 0 to 1 becomes x
  // from 9 to 10, and x from 0 to 2 becomes y from 0 to 2.
  const std::vector<double> expected{9, 0, 0, 10, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(Values(b)[i], expected[i], kTol) << i;

  // An eighth turn widens a centred cube to the diagonal of its face across the two turned axes;
  // the widest corners differ per axis, so every corner must be visited.
  const double r = std::sqrt(2.0);
  struct Case {
    Vector3 axis;
    std::vector<double> widened;
  };
  const Case cases[] = {
      {{1, 0, 0}, {-1, -r, -r, 1, r, r}},
      {{0, 1, 0}, {-r, -1, -r, r, 1, r}},
      {{0, 0, 1}, {-r, -r, -1, r, r, 1}},
  };
  for (const Case& c : cases) {
    Matrix4 eighth;
    QuaternionToMatrix(FromAxisAngle(kPi / 4, c.axis), eighth);
    BoundingBox cube = Box({-1, -1, -1}, {1, 1, 1});
    BoundingBoxTransform(cube, eighth);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(Values(cube)[i], c.widened[i], kTol) << i;
  }

  // Turning the unit cube's diagonal onto z leaves the far corner alone at the top.
  Matrix4 diagonalUp;
  // The angle between (1, 1, 1) and z has the cosine 1 / sqrt(3), and (1, -1, 0) is perpendicular
  // to both. The origin stays at z = 0 and the far corner rises to sqrt(3), the length of the
  // diagonal.
  QuaternionToMatrix(FromAxisAngle(std::acos(1 / std::sqrt(3.0)), {1, -1, 0}), diagonalUp);
  BoundingBox unit = kUnitBox;
  BoundingBoxTransform(unit, diagonalUp);
  EXPECT_NEAR(unit.min.z, 0, kTol);
  EXPECT_NEAR(unit.max.z, std::sqrt(3.0), kTol);
}

// Outputs are computed before they are stored, so passing an input as the output is safe.
TEST(Math3dTest, OutputMayBeAnInput) {
  const Quaternion a = kRotations[0], b = kRotations[1];
  const Quaternion ab = Multiply(a, b);
  // The output stands in for the left factor first and then for the right one. Storing x before y
  // is computed would spoil the later components.
  Quaternion inPlace = a;
  QuaternionMultiply(inPlace, b, inPlace);
  ExpectNear(inPlace, ab, 0.0);
  inPlace = b;
  QuaternionMultiply(a, inPlace, inPlace);
  ExpectNear(inPlace, ab, 0.0);

  Quaternion q{0, 3, 0, 4};
  QuaternionNormalize(q, q);
  ExpectNear(q, {0, 0.6, 0, 0.8});
  QuaternionInverse(q, q);
  ExpectNear(q, {0, -0.6, 0, 0.8});

  // The vector is turned in place and back again. The first result must equal the separate call
  // exactly, while the way back only comes close because of rounding.
  const Vector3 v = kVectors[1];
  Vector3 w = v;
  QuaternionRotateVector(a, w, w);
  ExpectNear(w, Rotate(a, v), 0.0);
  QuaternionInvRotateVector(a, w, w);
  ExpectNear(w, v);

  // A box joined with itself and then extended by its own corner must stay as it was, since
  // nothing lies outside it.
  BoundingBox box = Box({0, 0, 0}, {1, 2, 3});
  BoundingBoxUnion(box, box);
  BoundingBoxExtend(box, box.max);
  const std::vector<double> same{0, 0, 0, 1, 2, 3};
  EXPECT_EQ(Values(box), same);
}

}  // namespace
