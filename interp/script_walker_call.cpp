// Calls of script functions run by the walker itself. A call from an expression the walker runs
// on its prepared nodes comes straight here; any other (a method, a callback, a broadcast) comes
// through CUserFunction::Call. Either way the call does what the interface's generic call does,
// in the same order: a new scope below the calling one (its identifiers taken now, its factory
// copied only when first asked for), current while the body runs, the arguments bound, the body
// run, the value handed out, then the calling scope current again and the call's scope popped.
// What this saves is the calls through the walker's interface on every call.
#include "interp/script_walker.h"

#include <utility>

#include "script/user_function.h"

namespace {

// The call's scope, current for the walker while this lives, with its angle unit; on every way
// out the calling scope is current again first, then the call's scope goes.
class CCallScope {
public:
  CCallScope(CScriptWalkerBase& walker, CContext* scope)
      : walker_(walker), scope_(scope), previous_(walker.GetCurrentScope()) {
    Enter(scope);
  }
  ~CCallScope() {
    Enter(previous_);
    scope_->Pop();
  }
  CCallScope(const CCallScope&) = delete;
  CCallScope& operator=(const CCallScope&) = delete;
  CContext* Get() const { return scope_; }

private:
  void Enter(CContext* scope) {
    walker_.SetCurrentScope(scope);
    // The scope now current: the walker may have made a deferred scope in it.
    LoadAngleUnit(walker_.GetCurrentScope());
  }
  CScriptWalkerBase& walker_;
  CContext* scope_;
  CContext* previous_;
};

// The walker runs a script function's body (not a class body) while this lives.
class CInFunctionBody {
public:
  explicit CInFunctionBody(bool& flag) : flag_(flag), earlier_(std::exchange(flag, true)) {}
  ~CInFunctionBody() { flag_ = earlier_; }
  CInFunctionBody(const CInFunctionBody&) = delete;
  CInFunctionBody& operator=(const CInFunctionBody&) = delete;

private:
  bool& flag_;
  bool earlier_;
};

}  // namespace

void CScriptWalker::CallFunction(value& result, CContext* callingScope, const CUserFunction& function,
                                 const ValueList& args) {
  RunCall(result, callingScope, function, args);
}

void CScriptWalker::RunCall(value& result, CContext* callingScope, const CUserFunction& function,
                            std::span<const value> args) {
  const CCallScope scope(*this, CContext::NewChildLazy(callingScope, callingScope->owningState));
  // The names outlive the scope: the call holds the function.
  scope.Get()->BindArguments(function.GetParameterNames(), function.GetLayoutId(), function.GetParameterBits(),
                             args);
  value yielded;
  try {
    const CInFunctionBody body(m_inFunctionBody);
    RunBody(function.GetBody(), yielded);
    if (!yielded.IsPlainNumber()) yielded = yielded.Deref();
  } catch (const CReturn& returned) {
    yielded = returned.GetValue();
  }
  yielded.CopyTo(result);
}
