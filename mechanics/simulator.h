// The built-in `simulator` object: the integration settings of a script and its `run` method,
// which hands a copy of them to the run loop.
#pragma once

#include <cstdint>
#include <string>

#include "script/script_object.h"

struct SimulationSettings {
  double duration = 0.0;     // s, filled in for each run
  double relError = 0.001;   // relative error bound of adaptive methods
  double absError = 0.001;   // absolute error bound of adaptive methods
  double stepSize = 0.001;   // s: the fixed step, the largest adaptive one
  double minStepsize = 0.001;  // s: the smallest adaptive step
  int method = 0;            // row of the Runge-Kutta table
  bool adaptive = false;
};

class CSimulator : public CScriptObject {
public:
  CSimulator() = default;

  std::wstring AsTypeName() override { return L"simulator"; }
  // Back to the default settings; the clock goes back to 0.
  void Reset() override;
  // "simulator" with the clock, the step size setting and the method.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  const SimulationSettings& GetSettings() const { return settings_; }

  value& run(value& result, CContext* callingScope, const ValueList& args) override;
  value& resetTime(value& result, CContext* callingScope, const ValueList& args) override;
  value& GetMethod(value& result) override;
  value& SetMethod(value& result, const value& newValue, bool binding) override;
  value& GetStepsize(value& result) override;
  value& SetStepsize(value& result, const value& newValue, bool binding) override;
  value& GetMinStepsize(value& result) override;
  value& SetMinStepsize(value& result, const value& newValue, bool binding) override;
  value& GetRelError(value& result) override;
  value& SetRelError(value& result, const value& newValue, bool binding) override;
  value& GetAbsError(value& result) override;
  value& SetAbsError(value& result, const value& newValue, bool binding) override;
  value& GetTime(value& result) override;
  value& GetPrevTime(value& result) override;
  value& GetValue(value& result) override;
  value& GetPrevValue(value& result) override;

private:
  std::int32_t methodValue_ = 1;  // as the script assigned it
  SimulationSettings settings_;
};
