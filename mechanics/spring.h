// The script class `Spring`: a linear spring between two points of two bodies, with rest length
// 0 unless a default length is given.
#pragma once

#include "mechanics/connector.h"

class CSpring : public CConnector {
public:
  explicit CSpring(const ValueList& args) : CConnector(args) {}

  std::wstring AsTypeName() override { return L"Spring"; }
  // N/m and m; E117 for negative values, also when a bound function gives one.
  value& GetSpringConstant(value& result) override { return result = value(springConstant_); }
  value& SetSpringConstant(value& result, const value& newValue, bool binding) override;
  value& GetDefaultLength(value& result) override { return result = value(defaultLength_); }
  value& SetDefaultLength(value& result, const value& newValue, bool binding) override;

protected:
  // k (pB - pA) at rest length 0; else k (L - L0) along the line, nothing for coincident ends.
  bool ComputeForce(CMechanicsBody& a, CMechanicsBody& b, const Vector3& pA, const Vector3& pB,
                    Vector3& force) override;
  void AddParameterItems(IInspectTree& tree, InspectItem item) override;
  void LineStiffness(double& k, double& /*c*/) const override { k = springConstant_; }

private:
  double springConstant_ = 0.0;  // N/m
  double defaultLength_ = 0.0;   // m
};
