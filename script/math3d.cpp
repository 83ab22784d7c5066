#include "script/math3d.h"

#include "script/vector3_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double QuaternionNorm(const Quaternion& q) {
  return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

Quaternion Product(const Quaternion& a, const Quaternion& b) {
  Quaternion p;
  QuaternionMultiply(a, b, p);
  return p;
}

// Rotation by angle about one coordinate axis, given by its unit components.
Quaternion AxisRotation(double ax, double ay, double az, double angle) {
  const double s = std::sin(angle * 0.5);
  return {ax * s, ay * s, az * s, std::cos(angle * 0.5)};
}

}  // namespace

std::int32_t RoundToInt(double x) {
  const double r = std::floor(x + 0.5);
  if (std::isnan(r)) return 0;
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

void Vec3Normalize(Vector3& v) { Vec3Normalized(v, v); }

void Vec3Normalized(const Vector3& src, Vector3& dst) {
  const double n = std::sqrt(src.x * src.x + src.y * src.y + src.z * src.z);
  if (n < 1e-32) {
    dst = src;
    return;
  }
  const double f = 1.0 / n;
  dst = {src.x * f, src.y * f, src.z * f};
}

void QuaternionNormalize(const Quaternion& src, Quaternion& dst) {
  const double n = QuaternionNorm(src);
  const double f = n == 0.0 ? 0.0 : 1.0 / n;
  dst = {src.x * f, src.y * f, src.z * f, src.w * f};
}

void QuaternionInverse(const Quaternion& src, Quaternion& dst) {
  const double n = QuaternionNorm(src);
  const double f = n == 0.0 ? 0.0 : 1.0 / n;
  dst = {-src.x * f, -src.y * f, -src.z * f, src.w * f};
}

void QuaternionFromAxisAngle(double angle, const Vector3& axis, Quaternion& out) {
  Vector3 n;
  Vec3Normalized(axis, n);
  out = AxisRotation(n.x, n.y, n.z, angle);
}

void QuaternionFromYawPitchRoll(Quaternion& out, double yaw, double pitch, double roll) {
  const Quaternion t = Product(AxisRotation(1, 0, 0, pitch), AxisRotation(0, 1, 0, yaw));
  out = Product(t, AxisRotation(0, 0, 1, roll));
}

void QuaternionToAxisAngle(const Quaternion& q, double* angle, Vector3* axis) {
  Quaternion u;
  QuaternionNormalize(q, u);
  // Normalising can leave |w| a rounding step above 1; unclamped, acos and the square root below
  // would then turn a valid rotation into NaN.
  const double w = std::clamp(u.w, -1.0, 1.0);
  if (angle != nullptr) *angle = 2.0 * std::acos(w);
  if (axis != nullptr) {
    double s = std::sqrt(1.0 - w * w);
    // Near the identity (or a full turn) the axis is undefined; dividing would only amplify noise.
    if (std::fabs(s) < 0.00005) s = 1.0;
    *axis = {u.x / s, u.y / s, u.z / s};
  }
}

void QuaternionToMatrix(const Quaternion& q, Matrix4& out) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  out = Matrix4{{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                 2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                 2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                 0, 0, 0, 1}};
}

void BoundingBoxSetEmpty(BoundingBox& box) { box = BoundingBox{}; }

void BoundingBoxFromCorners(BoundingBox& box, const Vector3& min, const Vector3& max) {
  box = BoundingBox{min, max};
}

void BoundingBoxUnion(BoundingBox& box, const BoundingBox& other) {
  if (BoundingBoxIsEmpty(box)) {
    box = other;
    return;
  }
  if (BoundingBoxIsEmpty(other)) return;
  const BoundingBox o = other;
  box.min = {std::min(box.min.x, o.min.x), std::min(box.min.y, o.min.y),
             std::min(box.min.z, o.min.z)};
  box.max = {std::max(box.max.x, o.max.x), std::max(box.max.y, o.max.y),
             std::max(box.max.z, o.max.z)};
}

BoundingBox BoundingBoxIntersection(const BoundingBox& a, const BoundingBox& b) {
  if (!BoundingBoxOverlap(a, b)) return BoundingBox{};
  return BoundingBox{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y), std::max(a.min.z, b.min.z)},
                     {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y), std::min(a.max.z, b.max.z)}};
}

bool BoundingBoxContainsWithMargin(const BoundingBox& box, const Vector3& p, double margin) {
  if (BoundingBoxIsEmpty(box)) return false;
  return box.min.x - margin <= p.x && p.x <= box.max.x + margin &&  //
         box.min.y - margin <= p.y && p.y <= box.max.y + margin &&  //
         box.min.z - margin <= p.z && p.z <= box.max.z + margin;
}

void BoundingBoxTransform(BoundingBox& box, const Matrix4& m) {
  if (BoundingBoxIsEmpty(box)) return;
  // Each coordinate of a corner is ((x m0 + y m4) + z m8) + m12, as Vec3TransformPoint makes it, from
  // six products per axis worked out once instead of once per corner; the corners widen the box in
  // the order 0 to 7 (bit 0 picks max.x, bit 1 max.y, bit 2 max.z), as BoundingBoxExtendAxis would,
  // since the order decides the sign of a zero. The broad phase asks for every moving body's box in every
  // evaluation.
  const double* e = m.m;
  BoundingBox result;
  for (int a = 0; a < 3; ++a) {
    const double xs[2] = {box.min.x * e[a], box.max.x * e[a]};
    const double ys[2] = {box.min.y * e[4 + a], box.max.y * e[4 + a]};
    const double zs[2] = {box.min.z * e[8 + a], box.max.z * e[8 + a]};
    const double t = e[12 + a];
    double lo = xs[0] + ys[0] + zs[0] + t;
    double hi = lo;
    // A corner below the low end cannot be above the high end, so the two tests are
    // BoundingBoxExtendAxis's if-else; a NaN passes neither.
    const auto widen = [&lo, &hi](double p) {
      lo = p < lo ? p : lo;
      hi = p > hi ? p : hi;
    };
    widen(xs[1] + ys[0] + zs[0] + t);
    widen(xs[0] + ys[1] + zs[0] + t);
    widen(xs[1] + ys[1] + zs[0] + t);
    widen(xs[0] + ys[0] + zs[1] + t);
    widen(xs[1] + ys[0] + zs[1] + t);
    widen(xs[0] + ys[1] + zs[1] + t);
    widen(xs[1] + ys[1] + zs[1] + t);
    Vec3Component(result.min, a) = lo;
    Vec3Component(result.max, a) = hi;
  }
  box = result;
}
