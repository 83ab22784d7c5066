// Property bindings: a numeric or colour property that follows a script function or a State
// during a simulation run. The binding operations of CScriptObject live here.
#include <cstddef>
#include <utility>
#include <vector>

#include "script/class_value.h"
#include "script/context.h"
#include "script/script_object.h"
#include "script/value.h"

namespace {

// Names the source's object by identifier: a binding must not keep its object alive, or an
// object bound to its own method would never be collected.
CMemberRef ByIdentifier(CMemberRef source) {
  if (source.object) {
    source.objectId = source.object->id;
    source.object = nullptr;
  }
  return source;
}

// The source that an assigned value binds to, or false when the value is no binding source:
// script functions and methods bind, and so does a State (through its `value`). Class values,
// although called like functions, construct instances and do not bind.
bool MakeSource(const value& assigned, CMemberRef& source) {
  const value& last = assigned.Resolved();
  if (last.GetType() == value::kMemberRef) {
    const CMemberRef member = last.GetMemberRef();
    if (member.kind != CMemberRef::kUserFunction || dynamic_cast<CClassValue*>(member.callable)) return false;
    source = ByIdentifier(member);
    return true;
  }
  CScriptObject* object = last.ToObject();
  if (!object || !object->AsState()) return false;
  source = ByIdentifier(CMemberRef(object, &CScriptObject::GetValue));
  return true;
}

CPropertyBinding* FindBinding(std::vector<CPropertyBinding>& bindings, PropertySetter setter) {
  for (CPropertyBinding& binding : bindings)
    if (binding.setter == setter) return &binding;
  return nullptr;
}

}  // namespace

bool CScriptObject::BindProperty(const value& newValue, PropertySetter setter) {
  CMemberRef source;
  if (!MakeSource(newValue, source)) {
    std::erase_if(bindings, [&](const CPropertyBinding& binding) { return binding.setter == setter; });
    return false;
  }
  if (CPropertyBinding* binding = FindBinding(bindings, setter))
    binding->source = std::move(source);
  else
    bindings.push_back(CPropertyBinding{setter, value(), std::move(source)});
  return true;
}

void CScriptObject::CollectBindings(CBindingList& /*list*/, CBindingScope& scope) {
  if (!bindings.empty()) scope.objects.push_back(this);
}

void CScriptObject::EvaluateBindings(CContext* context) {
  // By setter, not by position: a source's script code may bind or unbind properties of this
  // very object. A binding added meanwhile is evaluated from the next evaluation on.
  std::vector<PropertySetter> setters;
  setters.reserve(bindings.size());
  for (const CPropertyBinding& binding : bindings) setters.push_back(binding.setter);
  for (PropertySetter setter : setters) {
    CPropertyBinding* binding = FindBinding(bindings, setter);
    if (!binding) continue;  // removed by an earlier source
    binding->result.Reset();
    const CMemberRef source = binding->source;
    value out;
    CMemberRef::Call(BindingArguments(source), source, out, context);
    if ((binding = FindBinding(bindings, setter))) binding->result = out.Deref();
  }
}

void CScriptObject::ApplyBindings(CContext* /*context*/) {
  // The flag set keeps the setters away from the map, but the result is passed as a copy all
  // the same: a setter must not see its argument vanish under it.
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const PropertySetter setter = bindings[i].setter;
    const value result = bindings[i].result;
    value ignored;
    (this->*setter)(ignored, result, true);
  }
}
