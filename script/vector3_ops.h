// Arithmetic on Vector3 and points and directions through a row-vector Matrix4, for the geometry
// code of meshes, contacts and mechanics. Pure and inline, like the rest of math3d.
#pragma once

#include <cmath>

#include "script/math3d.h"

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator*(double s, const Vector3& a) { return a * s; }
inline Vector3& operator+=(Vector3& a, const Vector3& b) { return a = a + b; }
inline Vector3& operator-=(Vector3& a, const Vector3& b) { return a = a - b; }

inline double Vec3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Vec3Length(const Vector3& a) { return std::sqrt(Vec3Dot(a, a)); }
inline double Vec3LengthSquared(const Vector3& a) { return Vec3Dot(a, a); }
inline bool Vec3IsFinite(const Vector3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Component i (0 x, 1 y, 2 z).
inline double Vec3Component(const Vector3& a, int i) { return i == 0 ? a.x : (i == 1 ? a.y : a.z); }
inline double& Vec3Component(Vector3& a, int i) { return i == 0 ? a.x : (i == 1 ? a.y : a.z); }

// p x M for a point: the translation row applies.
inline Vector3 Vec3TransformPoint(const Vector3& p, const Matrix4& m) {
  const double* r = m.m;
  return {p.x * r[0] + p.y * r[4] + p.z * r[8] + r[12], p.x * r[1] + p.y * r[5] + p.z * r[9] + r[13],
          p.x * r[2] + p.y * r[6] + p.z * r[10] + r[14]};
}
// d x (upper 3x3 of M) for a direction: no translation.
inline Vector3 Vec3TransformDirection(const Vector3& d, const Matrix4& m) {
  const double* r = m.m;
  return {d.x * r[0] + d.y * r[4] + d.z * r[8], d.x * r[1] + d.y * r[5] + d.z * r[9],
          d.x * r[2] + d.y * r[6] + d.z * r[10]};
}
