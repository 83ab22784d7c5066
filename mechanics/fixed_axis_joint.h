// The script class `FixedAxisJoint`: a hinge. It holds two points of the dependent body on the
// joint axis, the frame's origin and (0, 0, size z), so the body may only turn about the axis.
#pragma once

#include "mechanics/joint.h"

class CFixedAxisJoint : public CJoint {
public:
  explicit CFixedAxisJoint(const ValueList& args) : CJoint(args) {}

  std::wstring AsTypeName() override { return L"FixedAxisJoint"; }

protected:
  Vector3 ApplyPointForces(const Evaluation& e) override { return HoldAxis(e, false); }
};
