/*
 * Turns the positions of a spring's two ends into a force along the line between them. Both
 * setters hand their field to one shared helper, which also receives the setter itself and the
 * parameter's script name.
 */
#include "mechanics/spring.h"

#include "mechanics/attached_line.h"
#include "script/vector3_ops.h"

value& CSpring::SetSpringConstant(value& result, const value& newValue, bool binding) {
  return SetBindableParameter(*this, &CScriptObject::SetSpringConstant, springConstant_, result, newValue, binding,
                              L"springConstant");
}

value& CSpring::SetDefaultLength(value& result, const value& newValue, bool binding) {
  return SetBindableParameter(*this, &CScriptObject::SetDefaultLength, defaultLength_, result, newValue, binding,
                              L"defaultLength");
}

bool CSpring::ComputeForce(CMechanicsBody& /*a*/, CMechanicsBody& /*b*/, const Vector3& pA, const Vector3& pB,
                           Vector3& force) {
  if (springConstant_ == 0.0) return false;
  Vector3 d = pB - pA;
  if (defaultLength_ != 0.0) {
    const double length = Vec3Length(d);
    // Coincident ends give no direction to push along.
    if (length < 1e-32) return false;
    // The factor is signed. With rest length 2 and length 3 it is 1/3, leaving a stretch of 1
    // towards pB; with length 1 it is -1, so the force points away from pB.
    d = d * ((length - defaultLength_) / length);
  }
  force = d * springConstant_;
  return true;
}

void CSpring::AddParameterItems(IInspectTree& tree, InspectItem item) {
  InsertFormattedItem(kInspectImageValue, tree, item, L"springConstant = %.3g", {springConstant_});
  InsertFormattedItem(kInspectImageValue, tree, item, L"defaultLength = %.3g", {defaultLength_});
}
