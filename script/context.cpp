#include "script/context.h"

#include "script/class_instance.h"
#include "script/class_value.h"
#include "script/error.h"
#include "script/factory.h"
#include "script/global_mutexes.h"
#include "script/math3d.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"

bool g_useDegrees = false;
std::int32_t g_nextObjectId = 1;

namespace {

// The number of category passes of the inspect pane.
constexpr int kInspectCategories = 6;

}  // namespace

void LoadAngleUnit(const CContext* scope) {
  if (scope && scope->GetFactory()) g_useDegrees = scope->GetFactory()->useDegrees;
}

double AngleToRadians(double x) { return g_useDegrees ? x * kDegToRad : x; }
double AngleFromRadians(double x) { return g_useDegrees ? x * kRadToDeg : x; }

bool CStateSet::Insert(CState* state) {
  for (CState* known : states)
    if (known == state) return false;
  states.push_back(state);
  return true;
}

// --- Construction and destruction ----------------------------------------------------------------

CContext::CContext(CContext* parent_, CState* owningState_)
    : id(g_nextObjectId++), owningState(owningState_), parent(parent_) {}

CContext::CContext(RootTag) : id(0) {}

CContext::~CContext() {
  CContext::Clear();
  SetFactory(nullptr);
}

CContext* CContext::NewChild(CContext* scope, CState* owningState) {
  // The identifier counter is the registry's; the new factory is collectable until the child
  // holds it.
  CMutexLock lock(g_sceneMutex);
  auto* child = new CContext(scope, owningState ? owningState : scope->owningState);
  auto* factory = scope->factory_ ? new CFactory(*scope->factory_) : new CFactory;
  if (g_rootContext) g_rootContext->RegisterObject(factory);
  factory->ownerScopeId = child->GetOwnerScopeId();
  child->SetFactory(factory);
  return child;
}

void CContext::SetFactory(CFactory* factory) {
  if (factory) factory->AddRef();
  CFactory* old = factory_;
  factory_ = factory;
  if (old) {
    try {
      old->Release();
    } catch (const CError&) {
      // An unbalanced count is not this scope's to report; it must still let go.
    }
  }
}

CContext* CContext::Pop() {
  CContext* up = parent;
  delete this;
  return up;
}

void CContext::Clear() {
  if (factory_) factory_->Reset();
  variables.clear();
  parameters.clear();
  if (g_rootContext) g_rootContext->SetCollectFlag();
}

// --- Declarations and lookup ---------------------------------------------------------------------

void CContext::DeclareClass(const std::wstring& name, const NameList& parameterNames, const SyntaxTree& body) {
  if (g_rootContext) g_rootContext->DeclareClass(name, parameterNames, body);
}

void CContext::DeclareFunction(const std::wstring& name, const NameList& parameterNames, const SyntaxTree& body) {
  // A function in a class body is a method of the class, shared by all its instances.
  if (self) {
    self->GetDefinition()->AddMethod(name, parameterNames, body);
    return;
  }
  if (g_rootContext) g_rootContext->DeclareFunction(name, parameterNames, body);
}

bool CContext::Lookup(const std::wstring& name, value& out, int mode, bool searchParents) {
  for (CContext* scope = this; scope; scope = searchParents ? scope->parent : nullptr) {
    // A method of the instance whose member scope this is comes first.
    if (scope->self) {
      if (std::shared_ptr<CUserFunction> method = scope->self->GetDefinition()->FindMethod(name)) {
        out.SetMemberRef(CMemberRef(std::shared_ptr<CCallable>(std::move(method)), scope->self->AsScriptObject()));
        return true;
      }
    }
    // A script class hides variables and parameters of its name in every scope; the class map is
    // the root's, so asking at the first level stands for asking at every level.
    if (scope == this && FindClassValue(name, out)) return true;
    for (VariableMap* map : {&scope->variables, &scope->parameters}) {
      auto it = map->find(name);
      if (it == map->end()) continue;
      if (mode == CScriptObject::kAssign)
        value::MakeReference(&it->second).CopyTo(out);
      else
        it->second.CopyTo(out);
      return true;
    }
  }
  return false;
}

bool CContext::FindClassValue(const std::wstring& name, value& out) const {
  if (!g_rootContext) return false;
  std::shared_ptr<CClassDef> definition = g_rootContext->FindClassShared(name);
  if (!definition) return false;
  CMutexLock lock(g_sceneMutex);  // the class value is collectable until out holds it
  auto* classValue = new CClassValue(std::move(definition));
  g_rootContext->RegisterObject(classValue);
  classValue->ownerScopeId = GetOwnerScopeId();
  out.SetMemberRef(CMemberRef(classValue, classValue));
  return true;
}

bool CContext::IsNameDefined(const std::wstring& name, bool searchParents) const {
  if (g_rootContext && g_rootContext->FindClass(name)) return true;
  for (const CContext* scope = this; scope; scope = searchParents ? scope->parent : nullptr) {
    if (scope->variables.count(name) || scope->parameters.count(name)) return true;
  }
  return false;
}

void CContext::DeclareVariable(const std::wstring& name, const value& initial, bool skipAttach) {
  value& entry = variables[name];
  value().CopyTo(entry);  // a const entry refuses the redeclaration
  entry.Assign(initial);
  if (!skipAttach && self) {
    if (CScriptObject* object = entry.ToObject()) self->AttachMember(object);
  }
}

void CContext::BindArguments(const NameList& parameterNames, const ValueList& args) {
  for (std::size_t i = 0; i < parameterNames.size(); ++i)
    parameters[parameterNames[i]] = i < args.size() ? args[i].Deref() : value();
}

// --- Objects created in the scope ----------------------------------------------------------------

std::int32_t CContext::GetOwnerScopeId() const {
  const CContext* scope = this;
  while (!scope->self && scope->parent) scope = scope->parent;
  return scope->id;
}

void CContext::AdoptObject(CScriptObject* object) {
  if (!object) return;
  if (g_rootContext) g_rootContext->RegisterObject(object);
  object->ownerScopeId = GetOwnerScopeId();
}

void CContext::AdoptNewObject(CScriptObject* object) {
  AdoptObject(object);
  if (object && factory_) factory_->Apply(this, object);
}

CScriptObject* CContext::GetSelf() {
  for (CContext* scope = this; scope; scope = scope->parent)
    if (scope->self) return scope->self->AsScriptObject();
  throw CError(kMsgMisplacedSelf);
}

CScriptObject* CContext::GetTexture(const std::wstring& fileName) {
  if (!g_rootContext) return nullptr;
  CScriptObject* texture = g_rootContext->GetTexture(fileName, false);
  if (texture && factory_) factory_->Apply(this, texture);
  return texture;
}

double CContext::Integrate(const SyntaxTree& expression) {
  if (!owningState || !g_rootContext) throw CError(kMsgIntegrateOutsideState);
  return g_rootContext->GetServices().Integrate(owningState, expression);
}

double CContext::Differentiate(const SyntaxTree& expression) {
  if (!owningState || !g_rootContext) throw CError(kMsgIntegrateOutsideState);
  return g_rootContext->GetServices().Differentiate(owningState, expression);
}

// --- Walks over the object-valued variables ------------------------------------------------------

template <class F>
void CContext::ForEachObject(F&& f) {
  // Gathered first: what an object does may change the variables of this scope.
  std::vector<CScriptObject*> objects;
  for (auto& [name, stored] : variables)
    if (CScriptObject* object = stored.ToObject()) objects.push_back(object);
  for (CScriptObject* object : objects) f(object);
}

void CContext::BroadcastPut(PropertySetter setter, const value& newValue, bool binding) {
  ForEachObject([&](CScriptObject* object) {
    try {
      value ignored;
      (object->*setter)(ignored, newValue, binding);
    } catch (const CNeglectableError&) {
      // The object has no such property; the others still receive it.
    }
  });
}

void CContext::BroadcastCall(value& (CScriptObject::*method)(value&, CContext*, const ValueList&),
                             CContext* callingScope, const ValueList& args) {
  ForEachObject([&](CScriptObject* object) {
    try {
      value ignored;
      (object->*method)(ignored, callingScope, args);
    } catch (const CNeglectableError&) {
    }
  });
}

void CContext::InspectVariables(IInspectTree& tree, InspectItem parentItem, std::vector<CScriptObject*>& expanding,
                                bool display) {
  for (int category = 1; category <= kInspectCategories; ++category)
    for (const auto& [name, stored] : variables) stored.Inspect(expanding, tree, parentItem, name, category, display);
}

void CContext::InspectVariablesChain(IInspectTree& tree, InspectItem parentItem,
                                     std::vector<CScriptObject*>& expanding) {
  std::vector<CContext*> chain;
  for (CContext* scope = this; scope; scope = scope->parent) chain.push_back(scope);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->InspectVariables(tree, parentItem, expanding, true);
}

void CContext::RecordObjects(RecordedFrame& frame) {
  ForEachObject([&](CScriptObject* object) { object->RecordChanges(frame); });
}

void CContext::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written) {
  const std::int32_t scopeId = GetOwnerScopeId();
  ForEachObject([&](CScriptObject* object) { object->WriteVrml(out, indent, written, scopeId); });
}

void CContext::CollectSimulationObjects(CSimCollection& collection, bool searchParents) {
  for (CContext* scope = this; scope; scope = searchParents ? scope->parent : nullptr)
    scope->ForEachObject([&](CScriptObject* object) { object->CollectSimulationObjects(collection); });
}

void CContext::CollectStates(ObjectSet& visited, CStateSet& states) {
  ForEachObject([&](CScriptObject* object) {
    visited.insert(object);
    object->CollectStates(visited, states);
  });
}

void CContext::CollectBindings(ObjectSet& visited, CBindingList& list, bool searchParents) {
  for (CContext* scope = this; scope; scope = searchParents ? scope->parent : nullptr) {
    CBindingScope entry;
    scope->ForEachObject([&](CScriptObject* object) {
      if (visited.insert(object).second) object->CollectBindings(list, entry);
    });
    if (!entry.objects.empty()) list.groups.push_back(CBindingGroup{scope, std::move(entry.objects)});
  }
}
