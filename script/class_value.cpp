/*
 * Forwards calls on a class used as a value to the construction of an instance, and shows the
 * class as a single entry without its methods.
 */
#include "script/class_value.h"

#include "script/value.h"

value& CClassValue::Call(value& result, CContext* callingScope, const ValueList& args) {
  return CClassDef::Instantiate(result, args, definition_, callingScope);
}

value& CClassValue::CallFunction(value& result, CContext* callingScope, CCallable* function, const ValueList& args) {
  return function->Call(result, callingScope, args);
}

InspectItem CClassValue::InspectDisplay(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                        bool /*display*/, int category) {
  // Returning the parent unchanged adds nothing. The inspect passes run over categories 1 to 6, so
  // the class shows in pass 2 and not in six places.
  if (category != 0 && category != 2) return parent;
  return tree.InsertItem(name + L" ( class )", kInspectImageClass, kInspectImageClass, 0, parent);
}

InspectItem CClassValue::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                         std::vector<CScriptObject*>& /*expanding*/, int category, bool display) {
  return InspectDisplay(tree, parent, name, display, category);
}
