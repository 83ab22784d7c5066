// The script class `FreeAxisJoint`: the two points of a hinge held only across the joint axis,
// so the dependent body may slide along the axis as well as turn about it.
#pragma once

#include "mechanics/joint.h"

class CFreeAxisJoint : public CJoint {
public:
  explicit CFreeAxisJoint(const ValueList& args) : CJoint(args) {}

  std::wstring AsTypeName() override { return L"FreeAxisJoint"; }

protected:
  Vector3 ApplyPointForces(const Evaluation& e) override { return HoldAxis(e, true); }
};
