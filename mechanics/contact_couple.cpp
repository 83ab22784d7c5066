#include "mechanics/contact_couple.h"

#include <algorithm>
#include <cmath>

#include "mechanics/material.h"
#include "scene/contact_region.h"
#include "script/vector3_ops.h"

namespace {

// S u for the spread's symmetric second moment S (m^2).
Vector3 ApplySpread(const ContactSpread &s, const Vector3 &u) {
  return {s.xx * u.x + s.xy * u.y + s.xz * u.z,
          s.xy * u.x + s.yy * u.y + s.yz * u.z,
          s.xz * u.x + s.yz * u.y + s.zz * u.z};
}

// [n]x S [n]x^T w: the couple per unit damper constant for the turn w.
Vector3 RockingMoment(const ContactSpread &spread, const Vector3 &n,
                      const Vector3 &w) {
  return Vec3Cross(n, ApplySpread(spread, Vec3Cross(w, n)));
}

} // namespace

Vector3 RockingRowSums(const ContactSpread &spread, const Vector3 &n) {
  const Vector3 columns[3] = {RockingMoment(spread, n, {1, 0, 0}),
                              RockingMoment(spread, n, {0, 1, 0}),
                              RockingMoment(spread, n, {0, 0, 1})};
  Vector3 rows{0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (const Vector3 &column : columns)
      Vec3Component(rows, i) += std::fabs(Vec3Component(column, i));
  return rows;
}

double RockingLever(const ContactSpread &spread, const Vector3 &n) {
  // The largest row sum of magnitudes of the symmetric matrix bounds its
  // eigenvalues (exact when the normal lies along an axis of a spread that
  // does).
  const Vector3 rows = RockingRowSums(spread, n);
  return std::max({rows.x, rows.y, rows.z});
}

double SpinLever(const ContactSpread &spread, const Vector3 &n) {
  // The trace of S less its part along n.
  return std::max(0.0, spread.xx + spread.yy + spread.zz -
                           Vec3Dot(n, ApplySpread(spread, n)));
}

Vector3 RockingCouple(const ContactSpread &spread, const Vector3 &n,
                      const Vector3 &w, double c) {
  return c * RockingMoment(spread, n, w);
}

Vector3 FaceTilt(const ContactSpread &spread) {
  constexpr double kFull = 0.05, kNone = 0.1; // rad
  if (!(Vec3Dot(spread.faceA, spread.faceB) < 0.0))
    return {0, 0, 0};
  const Vector3 tilt = Vec3Cross(spread.faceB, spread.faceA);
  const double angle = Vec3Length(tilt);
  if (angle <= kFull)
    return tilt;
  if (angle >= kNone)
    return {0, 0, 0};
  return tilt * ((kNone - angle) / (kNone - kFull));
}

double SpinFriction(const ContactSpread &spread, const Vector3 &n,
                    const Vector3 &w, const FrictionTriple &mu, double fn) {
  const double lever = SpinLever(spread, n);
  const double speed =
      std::fabs(Vec3Dot(n, w)) * std::sqrt(lever); // m/s at the rms distance
  // Below the transition the friction is a damper of mu_s fn / vtr on the
  // speed, above it pulls with mu_d fn; either acts at the rms distance.
  if (speed < mu.transitionVelocity)
    return mu.staticCoefficient > 1e-32
               ? mu.staticCoefficient * fn / mu.transitionVelocity * lever
               : 0.0;
  return mu.dynamicCoefficient > 1e-32 && speed > 0
             ? mu.dynamicCoefficient * fn / speed * lever
             : 0.0;
}
