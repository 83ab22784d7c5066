// Calls of script functions run by the walker itself. A call from an expression the walker runs
// on its prepared nodes comes straight here; any other (a method, a callback, a broadcast) comes
// through CUserFunction::Call. Either way the call does what the interface's generic call does,
// in the same order: a new scope below the calling one (its identifiers taken now, its factory
// copied only when first asked for), current while the body runs, the arguments bound, the body
// run, the value handed out, then the calling scope current again and the call's scope popped.
// What this saves is the calls through the walker's interface on every call.
#include "interp/script_walker.h"

#include "script/current_scope_switch.h"
#include "script/user_function.h"

void CScriptWalker::CallFunction(value& result, CContext* callingScope, const CUserFunction& function,
                                 const ValueList& args) {
  RunCall(result, callingScope, function, args);
}

void CScriptWalker::RunCall(value& result, CContext* callingScope, const CUserFunction& function,
                            std::span<const value> args) {
  const CChildScopeSwitch scope(*this, CContext::NewChildLazy(callingScope, callingScope->owningState));
  // The names outlive the scope: the call holds the function.
  scope.Scope()->BindArguments(function.GetParameterNames(), function.GetLayoutId(),
                               function.GetParameterBits(), args);
  value yielded;
  try {
    RunBodyValue(function.GetBody(), true, yielded);
  } catch (const CReturn& returned) {
    yielded = returned.GetValue();
  }
  yielded.CopyTo(result);
}
