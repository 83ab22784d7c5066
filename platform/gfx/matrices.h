// Single-precision 4x4 matrices for the device's transforms, with the view, projection, rotation
// and inverse helpers the drawing code needs. Row vectors, row-major storage: p' = (p, 1) x M,
// rows 0-2 the images of the axes, row 3 the translation; the same layout as the scripts'
// double-precision Matrix4, so MatrixFromDoubles narrows one without reordering.
#pragma once

#include <optional>

#include "platform/gfx/gfx_types.h"

namespace platform::gfx {

// A 4x4 matrix, m[row * 4 + column]; identity by default.
struct Matrix {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // The element in a row and column (0-based).
  float& At(int row, int column) { return m[row * 4 + column]; }
  float At(int row, int column) const { return m[row * 4 + column]; }
};

// Element-wise equality.
bool operator==(const Matrix& a, const Matrix& b);

// The identity.
Matrix MatrixIdentity();
// a x b: transforming by the result transforms by a first, then by b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
// The transpose.
Matrix MatrixTranspose(const Matrix& m);
// The inverse, or nothing when m is singular (|determinant| below 1e-30).
std::optional<Matrix> MatrixInverse(const Matrix& m);
// A double-precision matrix of the same layout narrowed to floats.
Matrix MatrixFromDoubles(const double (&m)[16]);

// Scaling along the axes.
Matrix MatrixScaling(float sx, float sy, float sz);
// Translation by (x, y, z).
Matrix MatrixTranslation(float x, float y, float z);
// Rotations by an angle in radians about an axis, in the left-handed sense: RotationX turns +y
// toward +z, RotationY turns +z toward +x, RotationZ turns +x toward +y.
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// Rotation by an angle in radians about an axis in the same sense (the axis is normalised here;
// a zero axis gives the identity).
Matrix MatrixRotationAxis(const Vec3& axis, float angle);

// Left-handed view matrix: the camera at eye looks at target, up tilts toward +y on the screen.
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up);
// Left-handed perspective: vertical field of view in radians, aspect = width / height, depth 0
// at the near plane and 1 at the far plane (after the division by w).
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

// (p, 1) x m divided by the resulting w (a point; w 0 leaves the division out).
Vec3 Vec3TransformCoord(const Vec3& p, const Matrix& m);
// (v, 0) x m: a direction, without the translation.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m);

// Vector arithmetic.
Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& v, float s);
float Vec3Dot(const Vec3& a, const Vec3& b);
Vec3 Vec3Cross(const Vec3& a, const Vec3& b);
float Vec3Length(const Vec3& v);
// v scaled to unit length; a zero vector stays zero.
Vec3 Vec3Normalize(const Vec3& v);

}  // namespace platform::gfx
