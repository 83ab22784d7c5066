// `State`: a quantity that a script defines by an equation and that the simulation advances with
// the bodies. The equation is evaluated at every stage of every step in a scope of its own below
// the scope where the State was made; inside it `int` and `ddt` integrate and differentiate over
// simulation time, and `delay` reads the State's value some time ago.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mechanics/delay_history.h"
#include "mechanics/runge_kutta.h"
#include "mechanics/state_integrator.h"
#include "script/context.h"
#include "script/run_services.h"
#include "script/script_object.h"
#include "script/syntax_tree.h"

class CState : public CScriptObject {
public:
  // A State whose equation (unevaluated) stands in definingScope.
  CState(CContext* definingScope, SyntaxTree equation);

  // --- Script object ---
  std::wstring AsTypeName() override { return L"State"; }
  CState* AsState() override { return this; }
  // Value, prevValue, the delay history and the evaluation flags back to their start; the
  // integrators and differentiators keep what they hold.
  void Reset() override;
  // "name = State" with the stored value and prevValue under it.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  void CollectStates(ObjectSet& visited, CStateSet& states) override;
  // Evaluates the equation (once per evaluation point), then gives the value.
  value& GetValue(value& result) override;
  // The value at the start of the current step, not evaluated.
  value& GetPrevValue(value& result) override;
  // The value t seconds ago (E107 unless one argument, E116 for t < 0).
  value& delay(value& result, CContext* callingScope, const ValueList& args) override;

  // --- The equation ---
  // Evaluates the equation unless it was at this evaluation point; E158 when evaluations of it
  // nest deeper than three.
  void Evaluate();
  // `int` and `ddt` of the argument expression, from the record at the argument's position.
  double Integrate(const SyntaxTree& argument);
  double Differentiate(const SyntaxTree& argument);
  // A new evaluation point: the equation is evaluated again when next asked.
  void ClearStage();

  // --- One step of the run loop, h = g_simStep ---
  void BeginStep();
  // After the step's first evaluation: prevValue moves on, the history takes the value.
  void Update();
  void EvaluateStage(const RungeKuttaMethod& method, int stageRow);
  void FinishStep(const RungeKuttaMethod& method, double& errAbs, double& errRel);
  void CommitStep(bool rejected);
  // A rejected step: prevValue back, the step's history entry dropped.
  void RejectStep();

  // Whether the value and every integral the step would commit are finite.
  bool IsFinite() const;

  double Value() const { return value_; }
  double PrevValue() const { return prevValue_; }
  std::size_t HistorySize() const { return history_.Size(); }

private:
  // Counts an evaluation of the equation while it runs, however it ends.
  class Nesting;

  // The argument as a number when this is the outermost evaluation; nested re-entries do not
  // evaluate arguments (a State reading its own value through `int` stops there).
  bool EvaluateArgument(const SyntaxTree& argument, double& number);
  NodePosition PositionOf(const SyntaxTree& argument) const;

  SyntaxTree equation_;
  std::map<NodePosition, StateIntegrator> integrators_;
  std::map<NodePosition, StateDifferentiator> differentiators_;
  CScopeHandle definingScope_;
  double prevValue_ = 0.0;
  double value_ = 0.0;
  double savedPrevValue_ = 0.0;
  CDelayHistory history_;
  double longestDelay_ = 0.0;  // s
  bool evaluated_ = false;
  std::int16_t nesting_ = 0;
};
