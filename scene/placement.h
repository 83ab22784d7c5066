// The placement of an object: position and orientation, seven doubles in one block that the state
// records copy whole.
#pragma once

#include <string>

#include "script/math3d.h"

struct Placement {
  Vector3 position;        // origin of the local frame in world coordinates
  Quaternion orientation;  // turns local into world directions
};
static_assert(sizeof(Placement) == 7 * sizeof(double), "a placement is seven doubles in one block");

// The rotation of an orientation as the exports write it: of the normalised quaternion, angle =
// 2 acos(w) and axis = (x, y, z) / sqrt(1 - w^2), the divisor 1 below 0.00005.
void OrientationAxisAngle(const Quaternion& orientation, double& angle, Vector3& axis);

// The VRML texts of a placement, right-handed (z components and the angle negated): "x y -z" and
// "ax ay -az -angle" of the normalised orientation, numbers as %g.
std::wstring FormatVrmlPosition(const Vector3& position);
std::wstring FormatVrmlRotation(const Quaternion& orientation);
