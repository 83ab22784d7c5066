// The script class `Force`: a connector that pulls its two points towards each other with a
// force of the given magnitude along the line (a negative force pushes them apart).
#pragma once

#include "mechanics/connector.h"

class CForce : public CConnector {
public:
  explicit CForce(const ValueList& args) : CConnector(args) {}

  std::wstring AsTypeName() override { return L"Force"; }
  // N; any number, or bound to a function or State.
  value& GetForce(value& result) override { return result = value(force_); }
  value& SetForce(value& result, const value& newValue, bool binding) override;

protected:
  // (force / L) (pB - pA); nothing for a zero force or coincident ends.
  bool ComputeForce(CMechanicsBody& a, CMechanicsBody& b, const Vector3& pA, const Vector3& pB,
                    Vector3& force) override;
  void AddParameterItems(IInspectTree& tree, InspectItem item) override;

private:
  double force_ = 0.0;  // N
};
