#include "mechanics/state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "script/current_scope_switch.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/scope_lifecycle.h"
#include "script/simulation_time.h"
#include "script/variable_tree.h"

namespace {

constexpr int kInspectImageState = 11;
// Evaluations of one equation may nest this deep (a State read again while it is evaluated).
constexpr std::int16_t kMaxNesting = 3;

// The walker that evaluates the equation, or null outside a script run.
IScriptWalker* CurrentWalker() { return g_rootContext ? g_rootContext->GetWalker() : nullptr; }

}  // namespace

class CState::Nesting {
public:
  explicit Nesting(std::int16_t& counter) : counter_(counter) { ++counter_; }
  ~Nesting() { --counter_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  bool Outermost() const { return counter_ == 1; }

private:
  std::int16_t& counter_;
};

CState::CState(CContext* definingScope, SyntaxTree equation)
    : equation_(std::move(equation)), definingScope_(definingScope) {}

// --- Script object -------------------------------------------------------------------------------

void CState::Reset() {
  CScriptObject::Reset();
  value_ = prevValue_ = savedPrevValue_ = 0.0;
  longestDelay_ = 0.0;
  history_.Clear();
  // The nesting counter is not touched: it counts evaluations under way, each of which takes
  // back its own count however it ends.
  evaluated_ = false;
}

InspectItem CState::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                    std::vector<CScriptObject*>& /*expanding*/, int category, bool /*display*/) {
  if (name.empty() || (category != 0 && category != 3)) return parent;
  const InspectItem node = tree.InsertItem(name + L" = " + AsTypeName(), kInspectImageState, kInspectImageState, 0, parent);
  InsertFormattedItem(kInspectImageValue, tree, node, L"value = %.3g", {value_});
  InsertFormattedItem(kInspectImageValue, tree, node, L"prevValue = %.3g", {prevValue_});
  return node;
}

void CState::CollectStates(ObjectSet& /*visited*/, CStateSet& states) { states.Insert(this); }

value& CState::GetValue(value& result) {
  Evaluate();
  result.SetDouble(value_);
  return result;
}

value& CState::GetPrevValue(value& result) {
  result.SetDouble(prevValue_);
  return result;
}

value& CState::delay(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.size() != 1) throw CError(kMsgArgumentsExpected, L"delay", 1);
  const double t = args[0].ToDouble();
  if (t < 0) throw CError(kMsgArgumentShouldBePositive, L"delay", 1, L"time");
  if (t == 0) {
    result.SetDouble(value_);
    return result;
  }
  longestDelay_ = std::max(longestDelay_, t);
  result.SetDouble(history_.ValueAt(g_simTime - t, g_simTime, value_));
  return result;
}

// --- The equation --------------------------------------------------------------------------------

void CState::Evaluate() {
  CContext* scope = definingScope_.Get();
  IScriptWalker* walker = CurrentWalker();
  if (evaluated_ || !scope || !equation_ || !walker) return;
  if (nesting_ > kMaxNesting) throw CError(kMsgStateRecursion);
  const Nesting nesting(nesting_);
  {
    // The equation's own scope, owned by this State: `int` and `ddt` in it come here.
    const CChildScopeSwitch equationScope(*walker, CContext::NewChildLazy(scope, this));
    value_ = walker->EvaluateExpression(equation_, 0).ToDouble();
  }
  if (nesting.Outermost()) evaluated_ = true;
}

bool CState::EvaluateArgument(const SyntaxTree& argument, double& number) {
  if (nesting_ > 1) return false;
  IScriptWalker* walker = CurrentWalker();
  if (!walker) return false;
  number = walker->EvaluateExpression(argument, 0).ToDouble();
  return true;
}

NodePosition CState::PositionOf(const SyntaxTree& argument) const {
  IScriptWalker* walker = CurrentWalker();
  return walker ? walker->GetNodePosition(argument) : NodePosition{};
}

double CState::Integrate(const SyntaxTree& argument) {
  if (!argument) return 0.0;
  double d = 0.0;
  // Evaluated first: the argument may hold `int` calls of its own, which add records.
  const bool evaluated = EvaluateArgument(argument, d);
  StateIntegrator& integrator = integrators_[PositionOf(argument)];
  // A nested re-entry leaves what the outermost evaluation stored, before or after it.
  if (evaluated) integrator.derivative = d;
  return integrator.value;
}

double CState::Differentiate(const SyntaxTree& argument) {
  if (!argument) return 0.0;
  double d = 0.0;
  const bool evaluated = EvaluateArgument(argument, d);
  StateDifferentiator& differentiator = differentiators_[PositionOf(argument)];
  if (evaluated) differentiator.Measure(d, g_simTime);
  return differentiator.derivative;
}

void CState::ClearStage() { evaluated_ = false; }

// --- One step of the run loop --------------------------------------------------------------------

void CState::BeginStep() {
  for (auto& [position, integrator] : integrators_) integrator.BeginStep();
  for (auto& [position, differentiator] : differentiators_) differentiator.BeginStep();
}

void CState::Update() {
  savedPrevValue_ = prevValue_;
  prevValue_ = value_;
  if (longestDelay_ == 0.0) return;
  history_.Append(g_simTime, value_);
  history_.Trim(g_simPrevTime, longestDelay_);
}

void CState::EvaluateStage(const RungeKuttaMethod& method, int stageRow) {
  // The differentiators measured their derivatives at the evaluation itself.
  for (auto& [position, integrator] : integrators_) integrator.EvaluateStage(method, stageRow, g_simStep);
}

void CState::FinishStep(const RungeKuttaMethod& method, double& errAbs, double& errRel) {
  for (auto& [position, integrator] : integrators_) integrator.FinishStep(method, errAbs, errRel);
}

void CState::CommitStep(bool rejected) {
  const double h = g_simStep;
  for (auto& [position, integrator] : integrators_) integrator.CommitStep(rejected, h);
  for (auto& [position, differentiator] : differentiators_) differentiator.CommitStep(rejected);
}

void CState::RejectStep() {
  prevValue_ = savedPrevValue_;
  history_.DropNewest();
}

bool CState::IsFinite() const {
  if (!std::isfinite(value_)) return false;
  for (const auto& [position, integrator] : integrators_)
    if (!std::isfinite(integrator.saved) || !std::isfinite(integrator.k[0])) return false;
  return true;
}
