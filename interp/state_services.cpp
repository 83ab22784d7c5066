// The State services that the root context asks of execution control, handed to the State.
#include "interp/execution_control.h"
#include "mechanics/state.h"

double CExecutionControl::Integrate(CState* state, const SyntaxTree& expression) {
  return state->Integrate(expression);
}

double CExecutionControl::Differentiate(CState* state, const SyntaxTree& expression) {
  return state->Differentiate(expression);
}

void CExecutionControl::ClearStateStage(CState* state) { state->ClearStage(); }

void CExecutionControl::EvaluateState(CState* state) { state->Evaluate(); }
