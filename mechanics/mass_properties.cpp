/*
 * Moves, turns, adds and inverts a symmetric inertia tensor kept as six numbers beside a mass.
 * Both shifts share one signed helper that reads the record's mass, so the mass must be set before
 * a shift. Adding sums entry by entry, so both tensors must already be in the same axes and about
 * the same point.
 */
#include "mechanics/mass_properties.h"

namespace {

// The parallel-axis terms for offset d, added with the sign given (+1 away from the centre).
void ShiftBy(CMassProperties& r, const Vector3& d, double sign) {
  // For mass 2 and d = (3, 0, 0) with sign +1, iyy and izz each gain 18 and ixx gains nothing.
  const double m = sign * r.mass;
  r.ixx += m * (d.y * d.y + d.z * d.z);
  r.iyy += m * (d.x * d.x + d.z * d.z);
  r.izz += m * (d.x * d.x + d.y * d.y);
  r.ixy -= m * d.x * d.y;
  r.ixz -= m * d.x * d.z;
  r.iyz -= m * d.y * d.z;
}

}  // namespace

CMassProperties CMassProperties::FromArray(const double (&values)[7]) {
  return {values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
}

void CMassProperties::AddInertia(const CMassProperties& other) {
  ixx += other.ixx;
  iyy += other.iyy;
  izz += other.izz;
  ixy += other.ixy;
  ixz += other.ixz;
  iyz += other.iyz;
}

void CMassProperties::ShiftFromCenter(const Vector3& d) { ShiftBy(*this, d, 1.0); }

void CMassProperties::ShiftToCenter(const Vector3& d) { ShiftBy(*this, d, -1.0); }

void CMassProperties::Rotate(const Quaternion& orientation) {
  // The matrix of the orientation is for row vectors (v M), so R = M^T and R I R^T = M^T I M.
  Matrix4 m4;
  QuaternionToMatrix(orientation, m4);
  const double i[3][3] = {{ixx, ixy, ixz}, {ixy, iyy, iyz}, {ixz, iyz, izz}};
  double out[3][3] = {};
  // The result is built apart because each new entry reads the whole old tensor.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) out[r][c] += m4.m[k * 4 + r] * i[k][l] * m4.m[l * 4 + c];
      }
    }
  }
  ixx = out[0][0];
  iyy = out[1][1];
  izz = out[2][2];
  ixy = out[0][1];
  ixz = out[0][2];
  iyz = out[1][2];
}

void CMassProperties::Invert() {
  if (mass == 0.0) {
    *this = {};
    return;
  }
  const double det = 2 * ixy * ixz * iyz + ixx * iyy * izz - ixx * iyz * iyz - iyy * ixz * ixz - izz * ixy * ixy;
  mass = 1.0 / mass;
  // Just an exact zero counts as singular, and the inverse mass set above stays.
  if (det == 0.0) {
    ixx = iyy = izz = ixy = ixz = iyz = 0.0;
    return;
  }
  // The cofactors need the old entries, so they are read from a copy. Diagonal moments 2, 4, 5
  // give det 40 and ixx = 20 / 40 = 0.5.
  const CMassProperties old = *this;
  ixx = (old.iyy * old.izz - old.iyz * old.iyz) / det;
  iyy = (old.ixx * old.izz - old.ixz * old.ixz) / det;
  izz = (old.ixx * old.iyy - old.ixy * old.ixy) / det;
  ixy = (old.ixz * old.iyz - old.ixy * old.izz) / det;
  ixz = (old.ixy * old.iyz - old.ixz * old.iyy) / det;
  iyz = (old.ixy * old.ixz - old.iyz * old.ixx) / det;
}

