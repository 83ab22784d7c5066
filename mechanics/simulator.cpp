/*
 * Checks and stores a script's integration settings, and starts simulation runs with them. The
 * property setters validate each value before storing it and keep the two step sizes consistent
 * with each other. A run takes a copy of the settings, adds its duration and hands it to the run
 * loop together with the root context. The clock is not a member: current and previous time are
 * globals, read here through atomic loads and set to zero by a reset.
 */
#include "mechanics/simulator.h"

#include "mechanics/run_loop.h"
#include "mechanics/runge_kutta.h"
#include "script/error.h"
#include "script/root_context.h"
#include "script/simulation_time.h"

namespace {

// Indexed by settings_.method, as is g_rungeKutta, so the order must match the rows of that table.
const wchar_t* const kMethodNames[kRungeKuttaMethods] = {L"SIM_RK1", L"SIM_RK2", L"SIM_RK2A", L"SIM_RK4",
                                                         L"SIM_RK4A"};

// A step of 0 would never advance the clock, so 0 is refused like a negative step.
double PositiveStep(const value& v, const wchar_t* name) {
  const double x = v.ToDouble();
  // Written as a negated comparison so that NaN is refused too.
  if (!(x > 0)) throw CError(3032, name);
  return x;
}

// Unlike a step size, an error bound of 0 is accepted.
double NonNegative(const value& v, const wchar_t* name) {
  const double x = v.ToDouble();
  if (x < 0) throw CError(3032, name);
  return x;
}

}  // namespace

void CSimulator::Reset() {
  CScriptObject::Reset();
  methodValue_ = 1;
  settings_ = SimulationSettings{};
  g_simTime = 0.0;
  g_simPrevTime = 0.0;
}

InspectItem CSimulator::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& /*name*/,
                                        std::vector<CScriptObject*>& /*expanding*/, int /*category*/,
                                        bool /*display*/) {
  const InspectItem node = tree.InsertItem(L"simulator", 0, 0, 0, parent);
  InsertFormattedItem(0, tree, node, L"time = %.3g", {g_simTime.load()});
  InsertFormattedItem(0, tree, node, L"prevTime = %.3g", {g_simPrevTime.load()});
  InsertFormattedItem(0, tree, node, L"stepSize = %.3g", {settings_.stepSize});
  tree.InsertItem(std::wstring(L"method =  ") + kMethodNames[settings_.method], 0, 0, 0, node);
  return node;
}

value& CSimulator::run(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.empty()) throw CError(3021, L"run");
  const double duration = args[0].ToDouble();
  if (duration < 0) throw CError(3031, L"run", 1, L"duration");
  // Returns 0 rather than the current time, and leaves the clock alone.
  if (duration == 0) return result = value(0.0);
  if (settings_.minStepsize > settings_.stepSize) throw CError(3080);
  // Script handlers called during the run may assign new settings; the copy keeps those from
  // changing the run in progress.
  SimulationSettings copy = settings_;
  copy.duration = duration;
  // Without a root context nothing is simulated and the result is the unchanged clock.
  if (g_rootContext) RunSimulation(*g_rootContext, copy);
  return result = value(g_simTime.load());
}

value& CSimulator::resetTime(value& result, CContext* /*callingScope*/, const ValueList& /*args*/) {
  g_simTime = 0.0;
  g_simPrevTime = 0.0;
  return result = value(0.0);
}

value& CSimulator::GetMethod(value& result) { return result = value(methodValue_); }
value& CSimulator::SetMethod(value& result, const value& newValue, bool /*binding*/) {
  const value::Type type = newValue.GetResolvedType();
  const std::int32_t n = newValue.ToInt();
  // Only the low four bits choose the row: 4 and 20 both give row 3, while 0 gives -1 and 6 gives
  // 5, which are refused.
  const int row = (n & 15) - 1;
  if ((type != value::kInt && type != value::kDouble) || row < 0 || row >= kRungeKuttaMethods)
    throw CError(3033, L"method");
  // Keeps the full number, higher bits included, so that GetMethod returns what was assigned.
  methodValue_ = n;
  settings_.method = row;
  settings_.adaptive = g_rungeKutta[row].adaptive;
  return result = value(n);
}

value& CSimulator::GetStepsize(value& result) { return result = value(settings_.stepSize); }
value& CSimulator::SetStepsize(value& result, const value& newValue, bool /*binding*/) {
  settings_.stepSize = PositiveStep(newValue, L"stepsize");
  // The step just assigned wins: from the defaults, a stepsize of 0.0001 pulls minStepsize down
  // from 0.001 to 0.0001, so run's check still passes.
  if (settings_.minStepsize > settings_.stepSize) settings_.minStepsize = settings_.stepSize;
  return result = value(settings_.stepSize);
}

value& CSimulator::GetMinStepsize(value& result) { return result = value(settings_.minStepsize); }
value& CSimulator::SetMinStepsize(value& result, const value& newValue, bool /*binding*/) {
  settings_.minStepsize = PositiveStep(newValue, L"minStepsize");
  // The reverse case: a minStepsize of 0.01 raises a stepSize of 0.001 to 0.01.
  if (settings_.stepSize < settings_.minStepsize) settings_.stepSize = settings_.minStepsize;
  return result = value(settings_.minStepsize);
}

value& CSimulator::GetRelError(value& result) { return result = value(settings_.relError); }
value& CSimulator::SetRelError(value& result, const value& newValue, bool /*binding*/) {
  settings_.relError = NonNegative(newValue, L"relError");
  return result = value(settings_.relError);
}

value& CSimulator::GetAbsError(value& result) { return result = value(settings_.absError); }
value& CSimulator::SetAbsError(value& result, const value& newValue, bool /*binding*/) {
  settings_.absError = NonNegative(newValue, L"absError");
  return result = value(settings_.absError);
}

value& CSimulator::GetTime(value& result) { return result = value(g_simTime.load()); }
value& CSimulator::GetPrevTime(value& result) { return result = value(g_simPrevTime.load()); }
value& CSimulator::GetValue(value& result) { return GetTime(result); }
value& CSimulator::GetPrevValue(value& result) { return GetPrevTime(result); }
