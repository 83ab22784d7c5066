/*
 * Turns the speed at which two attached points part or close into a force along their line, scaled
 * by one bindable constant.
 */
#include "mechanics/damper.h"

#include "mechanics/attached_line.h"
#include "mechanics/mechanics_body.h"
#include "script/vector3_ops.h"

value& CDamper::SetDamperConstant(value& result, const value& newValue, bool binding) {
  return SetBindableParameter(*this, &CScriptObject::SetDamperConstant, damperConstant_, result, newValue, binding,
                              L"damperConstant");
}

bool CDamper::ComputeForce(CMechanicsBody& a, CMechanicsBody& b, const Vector3& pA, const Vector3& pB,
                           Vector3& force) {
  // With a zero constant, force is left unwritten and no velocity is read.
  if (damperConstant_ == 0.0) return false;
  const Vector3 relative = b.GetPointVelocity(pB) - a.GetPointVelocity(pA);
  // Coincident ends leave n short, so the force comes out (nearly) zero rather than failing.
  Vector3 n = pB - pA;
  Vec3Normalize(n);
  // Ends parting at 2 m/s with constant 10 give 20 N from pA towards pB; closing ends reverse it.
  force = n * Vec3Dot(relative * damperConstant_, n);
  return true;
}

void CDamper::AddParameterItems(IInspectTree& tree, InspectItem item) {
  InsertFormattedItem(kInspectImageValue, tree, item, L"dampingConstant = %.3g", {damperConstant_});
}
