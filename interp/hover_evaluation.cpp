// The entry of data tips: the run state and mutex checks around one walk of the hover evaluator,
// and the tip text formed from what the walk left.
#include "interp/hover_evaluation.h"

#include "CHoverEvaluator.hpp"
#include "interp/execution_control.h"
#include "interp/run_state.h"
#include "script/global_mutexes.h"

namespace {

// Longest wait for the scene mutex: a tip that is late is worse than none.
constexpr platform::Milliseconds kSceneWaitMs = 300;

bool RunStateAllowsTips(const CExecutionControl& control) {
  if (control.Aborting()) return false;  // the program is closing
  int state = kRunIdle;
  {
    const CMutexLock lock(g_runStateMutex);
    state = control.GetRunState();
  }
  return state == kRunIdle || state == kRunBreak;
}

// The description, with " = " and the value's text when the walk asks for it; or the text alone.
std::wstring TipText(const value& tip, const CHoverEvaluator& walker) {
  if (tip.GetResolvedType() == value::kEmpty) return {};
  if (walker.GetDescription().empty()) return tip.ToString();
  std::wstring text = walker.GetDescription();
  if (walker.ShowsValue()) {
    const std::wstring shown = tip.ToString();
    if (!shown.empty()) text += L" = " + shown;
  }
  return text;
}

}  // namespace

std::wstring HoverText(const SyntaxTree& tree, CRootContext& root, const SourcePosition& position) {
  if (!tree || tree == antlr::nullAST) return {};
  CHoverEvaluator walker;
  walker.Prepare(root, position);
  value tip;
  try {
    walker.program(tree);
    if (walker.FoundTargetLine()) walker.GetResult().CopyTo(tip);
  } catch (const value& thrown) {
    // The usual end: the first node beyond the pointer hands over what was reached before it.
    if (walker.FoundTargetLine()) thrown.CopyTo(tip);
  } catch (...) {
    // Any failure of the walk (an error of an operator or getter, a node kind without a tip)
    // means no tip; nothing is reported.
    return {};
  }
  return TipText(tip, walker);
}

std::wstring EvaluateHover(CExecutionControl& control, const SourcePosition& position) {
  if (!RunStateAllowsTips(control)) return {};
  const CMutexLock scene(g_sceneMutex, kSceneWaitMs);
  if (!scene.IsHeld()) return {};
  return HoverText(control.GetKeptTree(), control.GetRootContext(), position);
}
