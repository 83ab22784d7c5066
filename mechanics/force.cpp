/*
 * Turns a signed magnitude into a force vector along the line between two points, and gives that
 * magnitude its script setter and inspector entry.
 */
#include "mechanics/force.h"

#include "mechanics/attached_line.h"
#include "script/vector3_ops.h"

value& CForce::SetForce(value& result, const value& newValue, bool binding) {
  return SetBindableParameter(*this, &CScriptObject::SetForce, force_, result, newValue, binding, nullptr);
}

bool CForce::ComputeForce(CMechanicsBody& /*a*/, CMechanicsBody& /*b*/, const Vector3& pA, const Vector3& pB,
                          Vector3& force) {
  if (force_ == 0.0) return false;
  const Vector3 d = pB - pA;
  const double length = Vec3Length(d);
  // Coincident ends give no direction to pull along.
  if (length < 1e-32) return false;
  // With force_ = 10 and d = (0, 0, 2) the factor is 5 and the force (0, 0, 10).
  force = d * (force_ / length);
  return true;
}

void CForce::AddParameterItems(IInspectTree& tree, InspectItem item) {
  InsertFormattedItem(kInspectImageValue, tree, item, L"force = %.3g", {force_});
}
