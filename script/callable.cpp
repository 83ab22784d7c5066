/*
 * Fallback behaviour for callables: a call ignores its arguments, and the inspect pane gets one
 * item under the given parent.
 */
#include "script/callable.h"

#include "script/value.h"

value& CCallable::Call(value& result, CContext* /*callingScope*/, const ValueList& /*args*/) {
  result.Clear(false);
  return result;
}

InspectItem CCallable::InspectDisplay(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                      bool /*display*/, int category) {
  // Other categories add nothing and return the parent itself.
  if (category != 0 && category != 2) return parent;
  return tree.InsertItem(name + L" ( .. )", kInspectImageFunction, kInspectImageFunction, 0, parent);
}
