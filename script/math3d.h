// Double-precision 3-vectors, rotation quaternions, 4x4 matrices and bounding boxes.
#pragma once

#include <cstdint>

// A point or a direction.
struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// A rotation, stored vector part first: (axis * sin(angle / 2), cos(angle / 2)).
struct Quaternion {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;
};

// Row-major, for row vectors: p' = (p, 1) x M; rows 0-2 the images of the axes, row 3 the
// translation.
struct Matrix4 {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// An axis-aligned box; empty exactly when max.x < min.x.
struct BoundingBox {
  Vector3 min{1.0, 1.0, 1.0};
  Vector3 max{-1.0, -1.0, -1.0};
};

// The functions below are pure: they keep no state, allocate nothing, throw nothing and never
// fail; degenerate input follows fixed rules instead. Results go to storage the caller provides.
// Each result is computed into locals before it is stored, so an output may safely be the same
// object as one of the inputs.

// Multiply degrees by this to get radians.
inline constexpr double kDegToRad = 0.017453292519943295;
// Multiply radians by this to get degrees.
inline constexpr double kRadToDeg = 57.29577951308232;

// --- Scalars ---

// floor(x + 0.5) as a 32-bit integer (halves round upward); out-of-range values saturate and NaN
// gives 0, so no input is undefined behaviour.
std::int32_t RoundToInt(double x);

// --- Vectors ---

// Scales v to unit length in place; a vector shorter than 1e-32 is left as it is.
void Vec3Normalize(Vector3& v);
// dst = src scaled to unit length; src is copied unchanged when shorter than 1e-32.
void Vec3Normalized(const Vector3& src, Vector3& dst);

// --- Quaternions ---

// dst = src / norm; a zero quaternion gives zero (no small-length threshold).
void QuaternionNormalize(const Quaternion& src, Quaternion& dst);
// dst = conjugate / norm (not norm squared): the unit quaternion of the inverse rotation; zero
// gives zero.
void QuaternionInverse(const Quaternion& src, Quaternion& dst);
// The product and the two turns are defined here, where their callers see them: every body makes
// several in every stage of a run.
// out = a * b (Hamilton product); rotating by the result rotates by b first, then by a.
inline void QuaternionMultiply(const Quaternion& a, const Quaternion& b, Quaternion& out) {
  out = {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
         a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// out = vector part of l (v, 0) r.
inline void QuaternionSandwich(const Quaternion& l, const Vector3& v, const Quaternion& r, Vector3& out) {
  Quaternion p;
  QuaternionMultiply(l, {v.x, v.y, v.z, 0.0}, p);
  QuaternionMultiply(p, r, p);
  out = {p.x, p.y, p.z};
}
// out = vector part of q (v, 0) conj(q) with q as given: local to world for an orientation q; a
// non-unit q also scales by its norm squared.
inline void QuaternionRotateVector(const Quaternion& q, const Vector3& v, Vector3& out) {
  QuaternionSandwich(q, v, {-q.x, -q.y, -q.z, q.w}, out);
}
// out = vector part of conj(q) (v, 0) q: world to local for an orientation q.
inline void QuaternionInvRotateVector(const Quaternion& q, const Vector3& v, Vector3& out) {
  QuaternionSandwich({-q.x, -q.y, -q.z, q.w}, v, q, out);
}
// out = rotation by angle (radians) about axis; the axis is normalised as Vec3Normalized does, so
// a zero axis gives (0, 0, 0, cos(angle / 2)).
void QuaternionFromAxisAngle(double angle, const Vector3& axis, Quaternion& out);
// out = qX(pitch) qY(yaw) qZ(roll): on a vector the roll about z acts first, then the yaw about y,
// then the pitch about x. Angles in radians; note the parameter order differs from the product's.
void QuaternionFromYawPitchRoll(Quaternion& out, double yaw, double pitch, double roll);
// Angle (radians, 0 to 2 pi) and unit axis of the rotation of q normalised; either output may be
// null. Within a hair of no turn (or a full one) the axis is the vector part as it is, so the
// identity gives (0, 0, 0).
void QuaternionToAxisAngle(const Quaternion& q, double* angle, Vector3* axis);
// out = rotation matrix of q (as given, not normalised) for row vectors: v x out rotates v by q.
void QuaternionToMatrix(const Quaternion& q, Matrix4& out);

// --- Bounding boxes ---

// The box functions the contact searches call for every point and edge are defined here, so that
// they inline there.

// True when box is empty; judged on the x axis alone (max.x < min.x).
inline bool BoundingBoxIsEmpty(const BoundingBox& box) { return box.max.x < box.min.x; }
// Makes box the empty box: min (1, 1, 1), max (-1, -1, -1).
void BoundingBoxSetEmpty(BoundingBox& box);
// Copies both corners as given, without reordering them.
void BoundingBoxFromCorners(BoundingBox& box, const Vector3& min, const Vector3& max);
// Widens [lo, hi] to contain p; a NaN p compares false both ways and changes nothing.
inline void BoundingBoxExtendAxis(double& lo, double& hi, double p) {
  if (p < lo) {
    lo = p;
  } else if (p > hi) {
    hi = p;
  }
}
// Grows box to contain p; an empty box becomes the single point p. NaN components change nothing.
inline void BoundingBoxExtend(BoundingBox& box, const Vector3& p) {
  const Vector3 q = p;  // p may be a corner of box itself
  if (BoundingBoxIsEmpty(box)) {
    box = BoundingBox{q, q};
    return;
  }
  BoundingBoxExtendAxis(box.min.x, box.max.x, q.x);
  BoundingBoxExtendAxis(box.min.y, box.max.y, q.y);
  BoundingBoxExtendAxis(box.min.z, box.max.z, q.z);
}
// Grows box to contain other; an empty box takes all of other's values, even an empty other.
void BoundingBoxUnion(BoundingBox& box, const BoundingBox& other);
// True when both boxes are non-empty and overlap; touching boxes overlap.
inline bool BoundingBoxOverlap(const BoundingBox& a, const BoundingBox& b) {
  if (BoundingBoxIsEmpty(a) || BoundingBoxIsEmpty(b)) return false;
  return b.max.x >= a.min.x && b.min.x <= a.max.x &&  //
         b.max.y >= a.min.y && b.min.y <= a.max.y &&  //
         b.max.z >= a.min.z && b.min.z <= a.max.z;
}
// The box that both boxes cover; the empty box when they do not overlap.
BoundingBox BoundingBoxIntersection(const BoundingBox& a, const BoundingBox& b);
// True when min <= p <= max on all three axes (bounds included).
inline bool BoundingBoxContains(const Vector3& p, const BoundingBox& box) {
  return box.min.x <= p.x && p.x <= box.max.x &&  //
         box.min.y <= p.y && p.y <= box.max.y &&  //
         box.min.z <= p.z && p.z <= box.max.z;
}
// True when box is non-empty and contains p once enlarged by margin on every side.
bool BoundingBoxContainsWithMargin(const BoundingBox& box, const Vector3& p, double margin);
// Replaces box in place by the box of its eight corners transformed as points by m; an empty box
// stays as it is.
void BoundingBoxTransform(BoundingBox& box, const Matrix4& m);
