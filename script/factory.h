// The script object behind the name `factory`: the defaults that objects created in a scope
// receive, and the scope's angle unit.
#pragma once

#include <string>

#include "script/script_object.h"

class CFactory : public CScriptObject {
public:
  CFactory() = default;
  // A child scope's factory: the parent's defaults and angle unit.
  explicit CFactory(const CFactory& parent);

  std::wstring AsTypeName() override { return L"Factory"; }
  // Back to no defaults and radians.
  void Reset() override;
  // Replays the recorded defaults on an object that script code has just created in the scope.
  void Apply(CContext* scope, CScriptObject* object);

  value& GetUseDegrees(value& result) override;
  value& SetUseDegrees(value& result, const value& newValue, bool binding) override;

  // Angles in scripts are degrees.
  bool useDegrees = false;
};
