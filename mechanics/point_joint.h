// The script class `PointJoint`: a ball joint. It holds one point of the dependent body at the
// joint frame's point (0, 0, size z), one unit along the axis by default, not at its origin.
#pragma once

#include "mechanics/joint.h"

class CPointJoint : public CJoint {
public:
  explicit CPointJoint(const ValueList& args) : CJoint(args) {}

  std::wstring AsTypeName() override { return L"PointJoint"; }

protected:
  Vector3 ApplyPointForces(const Evaluation& e) override;
};
