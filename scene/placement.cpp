/*
 * Turns a placement into VRML text, with the orientation normalised and reduced to axis and angle
 * before its signs are changed.
 */
#include "scene/placement.h"

#include <algorithm>
#include <cmath>

#include "script/text_format.h"

void OrientationAxisAngle(const Quaternion& orientation, double& angle, Vector3& axis) {
  Quaternion q;
  QuaternionNormalize(orientation, q);
  // Near no turn the axis is as good as any: the divisor 1 keeps it finite.
  double root = std::sqrt(std::max(0.0, 1.0 - q.w * q.w));
  if (root < 0.00005) root = 1.0;
  // Rounding can leave w just outside -1..1, where acos has no value.
  angle = 2.0 * std::acos(std::clamp(q.w, -1.0, 1.0));
  axis = Vector3{q.x / root, q.y / root, q.z / root};
}

std::wstring FormatVrmlPosition(const Vector3& position) {
  return FormatTextOf(L"%g %g %g", position.x, position.y, -position.z);
}

std::wstring FormatVrmlRotation(const Quaternion& orientation) {
  double angle = 0.0;
  Vector3 axis;
  OrientationAxisAngle(orientation, angle, axis);
  // Mirroring z flips the axis's z and the turning sense together: a quarter turn about +z becomes
  // "0 0 -1 -1.5708", the same turn.
  return FormatTextOf(L"%g %g %g %g", axis.x, axis.y, -axis.z, -angle);
}
