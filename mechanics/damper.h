// The script class `Damper`: a linear damper between two points of two bodies that resists only
// the part of their relative velocity along the line between them.
#pragma once

#include "mechanics/connector.h"

class CDamper : public CConnector {
public:
  explicit CDamper(const ValueList& args) : CConnector(args) {}

  std::wstring AsTypeName() override { return L"Damper"; }
  // N s/m; E117 for negative values, also when a bound function gives one.
  value& GetDamperConstant(value& result) override { return result = value(damperConstant_); }
  value& SetDamperConstant(value& result, const value& newValue, bool binding) override;

protected:
  // n (c (vB - vA) . n) with n the unit vector from pA to pB.
  bool ComputeForce(CMechanicsBody& a, CMechanicsBody& b, const Vector3& pA, const Vector3& pB,
                    Vector3& force) override;
  void AddParameterItems(IInspectTree& tree, InspectItem item) override;
  void LineStiffness(double& /*k*/, double& c) const override { c = damperConstant_; }

private:
  double damperConstant_ = 0.0;  // N s/m
};
