#include "script/class_def.h"

#include <set>

#include "script/class_instance.h"
#include "script/context.h"
#include "script/current_scope_switch.h"
#include "script/error.h"
#include "script/factory.h"
#include "script/global_mutexes.h"
#include "script/lookup_cache.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"

namespace {

// Marks a class as under construction for as long as it lives, however the construction ends: a
// failed body must not make the next instantiation of its class look recursive.
class ConstructionMark {
public:
  ConstructionMark(std::set<const CClassDef*>& underConstruction, const CClassDef* definition)
      : underConstruction_(underConstruction), definition_(definition) {
    underConstruction_.insert(definition_);
  }
  ~ConstructionMark() { underConstruction_.erase(definition_); }
  ConstructionMark(const ConstructionMark&) = delete;
  ConstructionMark& operator=(const ConstructionMark&) = delete;

private:
  std::set<const CClassDef*>& underConstruction_;
  const CClassDef* definition_;
};


// A new registered instance, held by holder, owned by the calling scope's owner; null when the
// program has no instances to make.
IClassInstance* NewInstance(const std::shared_ptr<CClassDef>& definition, CContext* callingScope, value& holder) {
  // Collectable until the holder has it.
  const CMutexLock lock(g_sceneMutex);
  IClassInstance* instance = g_rootContext->GetServices().CreateClassInstance(definition);
  if (!instance) return nullptr;
  CScriptObject* object = instance->AsScriptObject();
  holder.SetObject(object);
  g_rootContext->RegisterObject(object);
  object->ownerScopeId = callingScope ? callingScope->GetOwnerScopeId() : 0;
  return instance;
}

}  // namespace

value& CClassDef::Instantiate(value& result, const ValueList& args, const std::shared_ptr<CClassDef>& definition,
                              CContext* callingScope) {
  if (!g_rootContext || !definition) {
    result.Reset();
    return result;
  }
  std::set<const CClassDef*>& underConstruction = g_rootContext->classesUnderConstruction;
  if (underConstruction.count(definition.get())) throw CError(kMsgRecursiveConstruction, definition->name);
  const ConstructionMark mark(underConstruction, definition.get());

  // Released when the body fails, so nothing but the collector's next round sees the instance.
  value held;
  IClassInstance* instance = NewInstance(definition, callingScope, held);
  if (!instance) {
    result.Reset();
    return result;
  }
  CScriptObject* object = instance->AsScriptObject();
  CContext* members = instance->GetMemberScope();
  members->BindArguments(definition->parameterNames, args);
  if (IScriptWalker* walker = g_rootContext->GetWalker()) {
    const CCurrentScopeSwitch current(*walker, members);
    if (callingScope && callingScope->GetFactory()) callingScope->GetFactory()->Apply(callingScope, object);
    value dropped;
    walker->ExecuteBody(dropped, definition->body);
  }
  held.CopyTo(result);
  return result;
}

std::shared_ptr<CUserFunction> CClassDef::FindMethod(const std::wstring& methodName) const {
  const std::shared_ptr<CUserFunction>* holder = FindMethodHolder(methodName);
  return holder ? *holder : nullptr;
}

std::uint32_t CClassDef::FieldSlot(const std::wstring& fieldName) {
  const auto [it, added] = fieldSlots_.try_emplace(fieldName, static_cast<std::uint32_t>(fieldSlots_.size()));
  return it->second;
}

void CClassDef::AddMethod(const std::wstring& methodName, const std::vector<std::wstring>& parameters,
                          const SyntaxTree& methodBody) {
  if (methods.count(methodName)) return;
  methods[methodName] = std::make_shared<CUserFunction>(parameters, methodBody);
  BumpBindingEpoch();  // a method hides variables of its name below the instance's scope
}

void CClassDef::InspectMethods(IInspectTree& tree, InspectItem item, std::vector<CScriptObject*>& /*expanding*/,
                               bool display) {
  for (const auto& [methodName, method] : methods) method->InspectDisplay(tree, item, methodName, display, 0);
}
