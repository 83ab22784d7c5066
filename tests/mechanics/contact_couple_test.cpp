// The couples of a face contact, against their definition as the contact's
// spring, damper and friction shared evenly over its points, and against closed
// forms for a square contact.
#include "mechanics/contact_couple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mechanics/material.h"
#include "scene/contact_region.h"
#include "script/vector3_ops.h"

namespace {

constexpr double kTol = 1e-12;

Vector3 Unit(const Vector3 &v) { return v * (1.0 / Vec3Length(v)); }

ContactSpread SpreadOf(const std::vector<Vector3> &points) {
  ContactSpread s;
  s.count = static_cast<int>(points.size());
  for (const Vector3 &p : points)
    s.mean += (1.0 / s.count) * p;
  for (const Vector3 &p : points) {
    const Vector3 r = p - s.mean;
    const double share = 1.0 / s.count;
    s.xx += share * r.x * r.x, s.yy += share * r.y * r.y,
        s.zz += share * r.z * r.z;
    s.xy += share * r.x * r.y, s.xz += share * r.x * r.z,
        s.yz += share * r.y * r.z;
  }
  return s;
}

// The corners of a square of half side a across the y axis, and an irregular
// tilted patch.
std::vector<Vector3> Square(double a) {
  return {{a, 0, a}, {-a, 0, a}, {-a, 0, -a}, {a, 0, -a}};
}
const std::vector<Vector3> kPatch{{0.3, 0.01, -0.2},
                                  {-0.1, -0.02, 0.4},
                                  {-0.25, 0.0, -0.1},
                                  {0.05, 0.03, 0.15},
                                  {0.2, -0.01, 0.3}};

TEST(ContactCouple,
     RockingCoupleIsTheDamperSharedOverThePointsAndOnlyTakesEnergy) {
  struct Row {
    std::vector<Vector3> points;
    Vector3 n, w;
  };
  const Vector3 tilted = Unit(Vector3{0.2, 1.0, -0.1});
  const std::vector<Row> rows{{Square(0.1), {0, 1, 0}, {1.5, 0, 0}},
                              {Square(0.1), {0, 1, 0}, {0.3, -2.0, 0.7}},
                              {kPatch, tilted, {0.4, 0.9, -1.3}},
                              {kPatch, tilted, {-2.0, 0.1, 0.5}}};
  const double c = 5657.0; // N s/m
  for (const Row &row : rows) {
    const ContactSpread spread = SpreadOf(row.points);
    // Each point is pushed along n by c/N times the normal speed the turn gives
    // it about the mean.
    Vector3 couple, force;
    for (const Vector3 &p : row.points) {
      const Vector3 r = p - spread.mean;
      const Vector3 push =
          (c / row.points.size() * Vec3Dot(row.n, Vec3Cross(row.w, r))) * row.n;
      force += push;
      couple += Vec3Cross(r, push);
    }
    const Vector3 got = RockingCouple(spread, row.n, row.w, c);
    EXPECT_NEAR(Vec3Length(force), 0.0, 1e-9);
    EXPECT_NEAR(got.x, couple.x, 1e-9);
    EXPECT_NEAR(got.y, couple.y, 1e-9);
    EXPECT_NEAR(got.z, couple.z, 1e-9);
    // The first body is pulled along the second's turn: the pair loses power
    // couple . w.
    EXPECT_GT(Vec3Dot(got, row.w), 0.0);
    // A spin about the normal gives the points no normal speed.
    EXPECT_NEAR(Vec3Length(RockingCouple(spread, row.n, 3.0 * row.n, c)), 0.0,
                1e-9);
  }
}

TEST(ContactCouple, LeversOfASquareAndTheirBound) {
  // Corners at (+-a, +-a): a turn about x or z meets a mean square lever a^2, a
  // spin 2 a^2.
  const double a = 0.1;
  const ContactSpread square = SpreadOf(Square(a));
  EXPECT_NEAR(RockingLever(square, {0, 1, 0}), a * a, kTol);
  EXPECT_NEAR(SpinLever(square, {0, 1, 0}), 2 * a * a, kTol);
  const Vector3 c = RockingCouple(square, {0, 1, 0}, {2.0, 0, 0}, 10.0);
  EXPECT_NEAR(c.x, 10.0 * a * a * 2.0, kTol);
  // The lever bounds the couple of every unit turn for a tilted normal and an
  // irregular patch.
  const Vector3 n = Unit(Vector3{0.2, 1.0, -0.1});
  const ContactSpread patch = SpreadOf(kPatch);
  const double lever = RockingLever(patch, n);
  for (int i = 0; i < 24; ++i) {
    const Vector3 u = Unit(
        Vector3{std::cos(i * 0.7), std::sin(i * 1.3), std::cos(i * 2.1 + 0.4)});
    EXPECT_LE(Vec3Dot(u, RockingCouple(patch, n, u, 1.0)), lever + kTol);
  }
}

TEST(ContactCouple,
     SpinFrictionFollowsTheFrictionLawAtTheRootMeanSquareDistance) {
  // Corners of a 0.2 m square: rms distance sqrt(2) 0.1 m; fn 78.5 N, mu_s 0.5,
  // mu_d 0.4, transition 0.01 m/s.
  const ContactSpread square = SpreadOf(Square(0.1));
  const Vector3 up{0, 1, 0};
  const double r = std::sqrt(0.02), fn = 78.5;
  const FrictionTriple mu{0.5, 0.4, 0.01};
  struct Row {
    double spin;   // rad/s about the normal
    double torque; // N m
  };
  const double slow = 0.005 / r; // half the transition speed at r
  const std::vector<Row> rows{{slow, 0.5 * fn * 0.5 * r},
                              {-slow, -0.5 * fn * 0.5 * r},
                              {3.0, 0.4 * fn * r},
                              {-3.0, -0.4 * fn * r},
                              {0.0, 0.0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.spin);
    const Vector3 w{0.7, row.spin,
                    -0.2}; // turns across the normal do not slide the points
    EXPECT_NEAR(SpinFriction(square, up, w, mu, fn) * row.spin, row.torque,
                1e-9);
  }
  // Without friction coefficients nothing pulls.
  EXPECT_EQ(SpinFriction(square, up, {0, 3.0, 0}, FrictionTriple{}, fn), 0.0);
  EXPECT_EQ(SpinFriction(square, up, {0, 1e-4, 0}, FrictionTriple{}, fn), 0.0);
}

TEST(ContactCouple, FaceTiltTurnsTheSecondFaceTrueAgainstTheFirst) {
  // The first body's face looks down, turned about x so that the sine of its
  // angle is s; the second's looks up. The tilt turns the second body's normal
  // onto the negated first.
  struct Row {
    double s;
    double share; // of the tilt that is kept
  };
  const std::vector<Row> rows{{0.0, 1.0},   {0.02, 1.0}, {-0.05, 1.0},
                              {0.075, 0.5}, {0.1, 0.0},  {0.3, 0.0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.s);
    ContactSpread spread;
    spread.faceA = {0, -std::sqrt(1 - row.s * row.s), -row.s};
    spread.faceB = {0, 1, 0};
    const Vector3 tilt = FaceTilt(spread);
    EXPECT_NEAR(tilt.x, -row.s * row.share, kTol);
    EXPECT_NEAR(tilt.y, 0.0, kTol);
    EXPECT_NEAR(tilt.z, 0.0, kTol);
  }
  // The spring's couple on the first body turns it back towards true.
  ContactSpread square = SpreadOf(Square(0.1));
  square.faceA = {0, -std::cos(0.01), -std::sin(0.01)};
  square.faceB = {0, 1, 0};
  const Vector3 righting =
      RockingCouple(square, {0, 1, 0}, FaceTilt(square), 4e6);
  EXPECT_NEAR(righting.x, -4e6 * 0.01 * std::sin(0.01), 1e-6);
  // No face of one body, or faces that do not lie face to face: no tilt.
  ContactSpread edge;
  edge.faceB = {0, 1, 0};
  EXPECT_EQ(Vec3Length(FaceTilt(edge)), 0.0);
  ContactSpread sameWay;
  sameWay.faceA = {0, 1, 0.01};
  sameWay.faceB = {0, 1, 0};
  EXPECT_EQ(Vec3Length(FaceTilt(sameWay)), 0.0);
}

} // namespace
