/*
 * Runs a script function's body in a child scope of its caller and formats its signature for the
 * inspection tree. Call finds the walker through the root context and hands over to CallFunction,
 * which binds the arguments before the body runs.
 */
#include "script/user_function.h"

#include "script/context.h"
#include "script/current_scope_switch.h"
#include "script/error.h"
#include "script/factory.h"
#include "script/root_context.h"
#include "script/run_services.h"
#include "script/scope_lifecycle.h"

value& CUserFunction::Call(value& result, CContext* callingScope, const ValueList& args) {
  IScriptWalker* walker = g_rootContext ? g_rootContext->GetWalker() : nullptr;
  // With no root context, walker or calling scope, the base class answers the call instead.
  if (!walker || !callingScope) return CCallable::Call(result, callingScope, args);
  walker->CallFunction(result, callingScope, *this, args);
  return result;
}

void IScriptWalker::CallFunction(value& result, CContext* callingScope, const CUserFunction& function,
                                 const ValueList& args) {
  const CChildScopeSwitch call(*this, CContext::NewChildLazy(callingScope, callingScope->owningState));
  CContext* scope = call.Scope();
  // The names outlive the scope: the call holds the function.
  scope->BindArguments(function.GetParameterNames(), function.GetLayoutId(), function.GetParameterBits(), args);
  // Kept apart from result, so an error thrown by the body leaves result unwritten.
  value yielded;
  try {
    ExecuteFunctionBody(yielded, function.GetBody());
  } catch (const CReturn& returned) {
    yielded = returned.GetValue();
  }
  // Copied while call still exists, so before its destructor runs.
  yielded.CopyTo(result);
}

InspectItem CUserFunction::InspectDisplay(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                          bool /*display*/, int category) {
  if (category != 0 && category != 2) return parent;
  std::wstring text = name + L" (";
  // Without parameters, f reads "f ()".
  for (std::size_t i = 0; i < parameterNames_.size(); ++i) text += (i ? L", " : L"") + parameterNames_[i];
  return tree.InsertItem(text + L")", kInspectImageFunction, kInspectImageFunction, 0, parent);
}
