// The mass and inertia tensor of a body, with what bodies do to them: add tensors, move them
// between the centre of mass and another point, turn them into other axes, invert them and apply
// them to a vector. Unless said otherwise the tensor is about the centre of mass in body axes.
#pragma once

#include "script/math3d.h"

struct CMassProperties {
  double mass = 0.0;  // kg; in an inverse record 1/kg
  // The symmetric tensor [[Ixx, Ixy, Ixz], [Ixy, Iyy, Iyz], [Ixz, Iyz, Izz]] (kg m^2): the
  // off-diagonal entries are the negated products of inertia.
  double ixx = 0.0, iyy = 0.0, izz = 0.0;
  double ixy = 0.0, ixz = 0.0, iyz = 0.0;

  // The record from its seven values in field order (as a mesh model hands them over).
  static CMassProperties FromArray(const double (&values)[7]);

  // Adds the other record's tensor; the mass stays.
  void AddInertia(const CMassProperties& other);
  // Moves the tensor from the centre of mass to the point at offset d (parallel axes).
  void ShiftFromCenter(const Vector3& d);
  // Moves the tensor from the point at offset d back to the centre of mass.
  void ShiftToCenter(const Vector3& d);
  // Turns the tensor into the axes in which the orientation places the record's axes: R I R^T.
  void Rotate(const Quaternion& orientation);
  // Becomes the inverse record (1/mass, inverse tensor); a zero mass or a singular tensor gives
  // zeros there, so the body neither accelerates nor turns.
  void Invert();
  // The tensor applied to v (here, where the run's every stage sees it).
  Vector3 MultiplyVector(const Vector3& v) const {
    return {ixx * v.x + ixy * v.y + ixz * v.z, ixy * v.x + iyy * v.y + iyz * v.z, ixz * v.x + iyz * v.y + izz * v.z};
  }
};
static_assert(sizeof(CMassProperties) == 7 * sizeof(double));
