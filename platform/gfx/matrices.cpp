/*
 * Builds, combines and inverts the device's 4x4 matrices and applies them to points and
 * directions. The builders start from the default identity and write just the entries that differ,
 * so an entry they leave alone is 0 or a diagonal 1. Vectors multiply from the left, which puts
 * translation in row 3 and decides every sign and operand order here. The view and axis-rotation
 * builders rest on the vector helpers at the end, in particular on a zero vector staying zero when
 * normalised.
 */
#include "platform/gfx/matrices.h"

#include <cmath>

namespace platform::gfx {

// Exact comparison without tolerance: 0 equals -0, a matrix holding a NaN differs even from
// itself, and matrices computed by different routes may differ in the last bits.
bool operator==(const Matrix& a, const Matrix& b) {
  for (int i = 0; i < 16; ++i) {
    if (a.m[i] != b.m[i]) return false;
  }
  return true;
}

Matrix MatrixIdentity() { return Matrix{}; }

// Order matters: scaling by 2 times translation by (1, 0, 0) takes the point (1, 0, 0) to (3, 0,
// 0), while the swapped product takes it to (4, 0, 0).
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.At(row, k) * b.At(k, col);
      r.At(row, col) = sum;
    }
  }
  return r;
}

Matrix MatrixTranspose(const Matrix& m) {
  Matrix r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r.At(row, col) = m.At(col, row);
  }
  return r;
}

// Cofactor expansion in double precision, so that nearly singular world matrices still give a
// usable inverse in floats.
std::optional<Matrix> MatrixInverse(const Matrix& m) {
  double a[16];
  for (int i = 0; i < 16; ++i) a[i] = m.m[i];
  double inv[16];
  // inv collects the transposed cofactors, not yet divided by the determinant: inv[4], in row 1
  // and column 0, is the signed cofactor of a[1].
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Row 0 of m times column 0 of the transposed cofactors is the determinant, so no further minors
  // are needed.
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The limit is absolute, not relative to the entries: a uniform scale of 0.001 has determinant
  // 1e-9 and passes, one of 1e-11 has 1e-33 and counts as singular.
  if (std::fabs(det) < 1e-30) return std::nullopt;
  Matrix r;
  for (int i = 0; i < 16; ++i) r.m[i] = static_cast<float>(inv[i] / det);
  return r;
}

Matrix MatrixFromDoubles(const double (&m)[16]) {
  Matrix r;
  for (int i = 0; i < 16; ++i) r.m[i] = static_cast<float>(m[i]);
  return r;
}

Matrix MatrixScaling(float sx, float sy, float sz) {
  Matrix r;
  r.At(0, 0) = sx;
  r.At(1, 1) = sy;
  r.At(2, 2) = sz;
  return r;
}

Matrix MatrixTranslation(float x, float y, float z) {
  Matrix r;
  r.At(3, 0) = x;
  r.At(3, 1) = y;
  r.At(3, 2) = z;
  return r;
}

// Row 1 is the image of +y, here (0, c, s), so a quarter turn takes it to +z.
Matrix MatrixRotationX(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix r;
  r.At(1, 1) = c;
  r.At(1, 2) = s;
  r.At(2, 1) = -s;
  r.At(2, 2) = c;
  return r;
}

Matrix MatrixRotationY(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix r;
  r.At(0, 0) = c;
  // The minus sits in row 0, unlike in the other two rotations, because +x turns toward -z when +z
  // turns toward +x.
  r.At(0, 2) = -s;
  r.At(2, 0) = s;
  r.At(2, 2) = c;
  return r;
}

Matrix MatrixRotationZ(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix r;
  r.At(0, 0) = c;
  r.At(0, 1) = s;
  r.At(1, 0) = -s;
  r.At(1, 1) = c;
  return r;
}

Matrix MatrixRotationAxis(const Vec3& axis, float angle) {
  const Vec3 n = Vec3Normalize(axis);
  // Without this exit a zero axis would leave c on the diagonal and scale vectors instead of
  // returning them unchanged.
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return Matrix{};
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // For the axis (0, 0, 1) the t terms survive only in the last diagonal entry, t + c = 1, and the
  // rest equals MatrixRotationZ.
  const float t = 1.0f - c;
  Matrix r;
  r.At(0, 0) = t * n.x * n.x + c;
  r.At(0, 1) = t * n.x * n.y + s * n.z;
  r.At(0, 2) = t * n.x * n.z - s * n.y;
  r.At(1, 0) = t * n.x * n.y - s * n.z;
  r.At(1, 1) = t * n.y * n.y + c;
  r.At(1, 2) = t * n.y * n.z + s * n.x;
  r.At(2, 0) = t * n.x * n.z + s * n.y;
  r.At(2, 1) = t * n.y * n.z - s * n.x;
  r.At(2, 2) = t * n.z * n.z + c;
  return r;
}

// eye must differ from target and up must not be parallel to the view direction; otherwise a cross
// product is zero, stays zero when normalised, and the matrix is singular.
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up) {
  const Vec3 zAxis = Vec3Normalize(target - eye);
  const Vec3 xAxis = Vec3Normalize(Vec3Cross(up, zAxis));
  // Already of unit length, since zAxis and xAxis are perpendicular unit vectors.
  const Vec3 yAxis = Vec3Cross(zAxis, xAxis);
  Matrix r;
  // The camera axes go into columns, which inverts their rotation, so each output coordinate is a
  // dot product with one axis.
  r.At(0, 0) = xAxis.x;
  r.At(1, 0) = xAxis.y;
  r.At(2, 0) = xAxis.z;
  r.At(0, 1) = yAxis.x;
  r.At(1, 1) = yAxis.y;
  r.At(2, 1) = yAxis.z;
  r.At(0, 2) = zAxis.x;
  r.At(1, 2) = zAxis.y;
  r.At(2, 2) = zAxis.z;
  // Moves the eye to the origin: with eye (0, 0, -5) looking at (0, 0, 0), row 3 is (0, 0, 5) and
  // the target lands at depth 5.
  r.At(3, 0) = -Vec3Dot(xAxis, eye);
  r.At(3, 1) = -Vec3Dot(yAxis, eye);
  r.At(3, 2) = -Vec3Dot(zAxis, eye);
  return r;
}

// Needs zNear different from zFar and a nonzero aspect and field of view, as all of them end up in
// divisors.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  const float xScale = yScale / aspect;
  Matrix r;
  r.At(0, 0) = xScale;
  r.At(1, 1) = yScale;
  r.At(2, 2) = zFar / (zFar - zNear);
  // Copies the view-space z into w, so the later division shrinks distant points; the identity's 1
  // at (3, 3) must be cleared for that. With planes 1 and 101 the depth is (1.01 z - 1.01) / z,
  // giving 0 at z = 1 and 1 at z = 101.
  r.At(2, 3) = 1.0f;
  r.At(3, 2) = -zNear * zFar / (zFar - zNear);
  r.At(3, 3) = 0.0f;
  return r;
}

Vec3 Vec3TransformCoord(const Vec3& p, const Matrix& m) {
  const float x = p.x * m.At(0, 0) + p.y * m.At(1, 0) + p.z * m.At(2, 0) + m.At(3, 0);
  const float y = p.x * m.At(0, 1) + p.y * m.At(1, 1) + p.z * m.At(2, 1) + m.At(3, 1);
  const float z = p.x * m.At(0, 2) + p.y * m.At(1, 2) + p.z * m.At(2, 2) + m.At(3, 2);
  const float w = p.x * m.At(0, 3) + p.y * m.At(1, 3) + p.z * m.At(2, 3) + m.At(3, 3);
  // Under a perspective matrix w is 0 for points in the camera's own plane; behind it w is
  // negative, so the division flips the signs of x and y.
  if (w == 0.0f) return {x, y, z};
  return {x / w, y / w, z / w};
}

// The result keeps any scaling in m, so a unit vector may come back with another length.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m) {
  return {v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0),
          v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1),
          v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2)};
}

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Swapping the arguments flips the sign; x cross y gives +z, and MatrixLookAtLH depends on this
// order.
Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Vec3Length(const Vec3& v) { return std::sqrt(Vec3Dot(v, v)); }
Vec3 Vec3Normalize(const Vec3& v) {
  const float len = Vec3Length(v);
  if (len == 0.0f) return v;
  return v * (1.0f / len);
}

}  // namespace platform::gfx
