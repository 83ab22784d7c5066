/*
 * Scopes form a chain through their parent pointers, and a name is resolved by climbing it:
 * methods of an instance first, then script classes, then variables, then parameters. A successful
 * search can leave an entry in a lookup cache, stamped with a global epoch that declarations raise
 * to make older entries stale. A scope also carries a factory, whose copy may be deferred until it
 * is asked for or its source is about to change. New objects are registered with the root and
 * owned by the nearest instance scope or the root. The walks at the end pass work on to the
 * objects held in variables.
 */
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
#include "script/scope_lifecycle.h"

bool g_useDegrees = false;
// Starts at 1 because 0 has uses of its own: it is the root scope's id, and AdoptFactoryCopy takes
// a factory id of 0 to mean that none was reserved.
std::atomic<std::int32_t> g_nextObjectId{1};

namespace {

// The number of category passes of the inspect pane.
constexpr int kInspectCategories = 6;

}  // namespace

double AngleToRadians(double x) { return g_useDegrees ? x * kDegToRad : x; }
double AngleFromRadians(double x) { return g_useDegrees ? x * kRadToDeg : x; }

// Compares pointers one by one, so the states keep the order in which they were first inserted.
// False means the state was there already.
bool CStateSet::Insert(CState* state) {
  for (CState* known : states)
    if (known == state) return false;
  states.push_back(state);
  return true;
}

// --- Construction and destruction ----------------------------------------------------------------
// The steps of making, popping and clearing a plain scope are inline in scope_lifecycle.h.

namespace scope_lifecycle {

// Constant initialisation spares this a constructor at run time. The deleting is left to a
// separate thread_local object, KeptScopesOwner, which has the destructor.
constinit thread_local KeptScopes t_keptScopes{};
std::vector<const CContext*> g_lazyFactoryScopes;

namespace {

struct KeptScopesOwner {
  ~KeptScopesOwner() {
    // Raised before the first delete, so that code consulting the list during or after the
    // deletions can tell it is finished. The count drops before the delete, so a scope is off the
    // list when its destructor runs.
    t_keptScopes.gone = true;
    while (t_keptScopes.count > 0) delete t_keptScopes.scopes[--t_keptScopes.count];
  }
};
thread_local KeptScopesOwner t_keptScopesOwner;

}  // namespace

// A thread_local object may stay unconstructed until it is used, and its destructor then never
// runs. Naming it here is that use; owned records that the thread has done it.
void OwnKeptScopes() {
  static_cast<void>(&t_keptScopesOwner);  // made now, so that it deletes them at the thread's end
  t_keptScopes.owned = true;
}

}  // namespace scope_lifecycle

CContext::CContext(CContext* parent_, CState* owningState_)
    : CContext(parent_, owningState_, TakeObjectIds(1)) {}

CContext::CContext(CContext* parent_, CState* owningState_, std::int32_t reservedId) {
  Attach(parent_, owningState_, reservedId);
}

CContext::CContext(RootTag) : id(0) {}

CContext::~CContext() {
  // A scope marked kept is deleted without Retire, so a step needed at every deletion must not be
  // put in Retire.
  if (!kept_) Retire();
}

// Takes the first handle until none is left; Detach moves the head on, which ends the loop. It
// must come before Attach, which overwrites the links without unlinking. With no parent the
// handles end up on no scope.
void CContext::PassHandlesUp() {
  while (CScopeHandle* handle = handles_) {
    handle->Detach();
    if (parent) handle->Attach(parent);
  }
}

// --- Handles on scopes ---------------------------------------------------------------------------

CScopeHandle::CScopeHandle(CContext* scope) {
  if (scope) Attach(scope);
}

CScopeHandle::~CScopeHandle() { Detach(); }

// Puts the handle at the head of the scope's list in constant time. The scope must not be null and
// the handle must not be on a list, since the old neighbours would keep pointing at it.
void CScopeHandle::Attach(CContext* scope) {
  scope_ = scope;
  previous_ = nullptr;
  next_ = scope->handles_;
  if (next_) next_->previous_ = this;
  scope->handles_ = this;
}

void CScopeHandle::Detach() {
  // Makes a second Detach harmless, as when a handle let go by PassHandlesUp is destroyed later.
  if (!scope_) return;
  if (previous_)
    previous_->next_ = next_;
  else
    scope_->handles_ = next_;
  if (next_) next_->previous_ = previous_;
  scope_ = nullptr;
  previous_ = next_ = nullptr;
}

// --- Making and popping scopes -------------------------------------------------------------------

CContext* CContext::NewChild(CContext* scope, CState* owningState) {
  // The identifier counter is the registry's; the new factory is collectable until the child
  // holds it.
  CMutexLock lock(g_sceneMutex);
  std::int32_t scopeId = 0;
  std::int32_t factoryId = 0;
  ReserveChildIds(scopeId, factoryId);
  return NewChildWithIds(scope, owningState, scopeId, factoryId);
}

CContext* CContext::NewChildWithIds(CContext* scope, CState* owningState, std::int32_t scopeId,
                                    std::int32_t factoryId) {
  // NewChild already holds this mutex when it calls here, so the mutex has to allow the same
  // thread to take it again.
  CMutexLock lock(g_sceneMutex);
  // Without a state of its own the child belongs to its parent scope's state, so scope must not be
  // null.
  auto* child = MakeChild(scope, owningState ? owningState : scope->owningState, scopeId);
  child->AdoptFactoryCopy(scope->GetFactoryContent(), factoryId);
  return child;
}

CFactory* CContext::GetFactory() const {
  // A nonzero lazyFactoryId_ means the copy is still owed. Code that needs the scope's factory
  // must come through here, since factory_ alone does not show a deferred copy.
  if (lazyFactoryId_) MakeFactory();
  return factory_;
}

void CContext::MakeFactory() const {
  CMutexLock lock(g_sceneMutex);  // the new factory is collectable until the scope holds it
  // Id and source are read before ForgetLazyFactory ends the deferral they belong to. The copy
  // takes the id set aside for it, so its id does not depend on when it is made.
  const std::int32_t factoryId = lazyFactoryId_;
  const CFactory* source = lazySource_;
  const_cast<CContext*>(this)->ForgetLazyFactory();
  const_cast<CContext*>(this)->AdoptFactoryCopy(source, factoryId);
}

// Must run before the factory's content changes: scopes still waiting to copy it take the old
// content now, as if they had copied it at their creation.
void CContext::BeforeFactoryChange(const CFactory* factory) {
  // Gathered first because MakeFactory takes the scope off g_lazyFactoryScopes, which would upset
  // a loop running over that list.
  std::vector<const CContext*> copying;
  for (const CContext* scope : scope_lifecycle::g_lazyFactoryScopes)
    if (scope->lazySource_ == factory) copying.push_back(scope);
  for (const CContext* scope : copying) scope->MakeFactory();
}

void CContext::SetFactory(CFactory* factory) {
  // The new reference is taken before the old one is released, so setting the factory already held
  // is harmless: a count of 1 goes to 2 and back to 1, never to 0.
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

void CContext::AdoptFactoryCopy(const CFactory* source, std::int32_t factoryId) {
  auto* factory = source ? new CFactory(*source) : new CFactory;
  // Without a root or a reserved id the factory stays unregistered but is still held by the scope.
  if (g_rootContext && factoryId != 0) g_rootContext->RegisterObjectWithId(factory, factoryId);
  factory->ownerScopeId = GetOwnerScopeId();
  SetFactory(factory);
}

void CContext::ForgetLazyFactoryInside() {
  std::vector<const CContext*>& waiting = scope_lifecycle::g_lazyFactoryScopes;
  for (auto it = waiting.end(); it != waiting.begin();) {
    // The iterator steps back before it is read, so end() is never dereferenced. At most one entry
    // goes, and a scope that is not listed changes nothing.
    if (*--it == this) {
      waiting.erase(it);
      return;
    }
  }
}

void CContext::ResetFactoryContent() {
  // The owed copy is made before the reset; left owed, it would later bring the source's content
  // back into a factory that should be empty.
  if (lazyFactoryId_) MakeFactory();
  if (factory_) factory_->Reset();
}

CContext* CContext::Pop() {
  // Read before the scope is kept or deleted. The caller must go on with the returned scope and
  // not touch this one.
  CContext* up = parent;
  if (!Keep()) delete this;
  return up;
}

void CContext::Clear() { ClearContent(); }

// --- Declarations and lookup ---------------------------------------------------------------------

void CContext::DeclareClass(const std::wstring& name, const NameList& parameterNames, const SyntaxTree& body) {
  if (g_rootContext) g_rootContext->DeclareClass(name, parameterNames, body);
}

void CContext::DeclareFunction(const std::wstring& name, const NameList& parameterNames, const SyntaxTree& body) {
  // A function in a class body is a method of the class, shared by all its instances.
  if (self && self->GetDefinition()) {
    // Only this scope's own self counts: a function declared in a scope below the member scope
    // goes to the root instead, as does one in an instance that has no class.
    self->GetDefinition()->AddMethod(name, parameterNames, body);
    return;
  }
  if (g_rootContext) g_rootContext->DeclareFunction(name, parameterNames, body);
}

// Lookup entries record the epoch they were made in, so raising it outdates them together without
// finding them.
std::atomic<std::uint64_t> g_bindingEpoch{1};
std::atomic<std::uint64_t> g_chainStamp{1};

// The stamp outdates the ancestor records and the epoch the cached lookups. Both are needed, as a
// name new in an upper scope may hide one found further up.
void CVariableMap::NoteNameAboveLiveScopes() {
  g_chainStamp.fetch_add(1, std::memory_order_relaxed);
  BumpBindingEpoch();
}

// Sums up the names held between this scope and the outermost one, leaving out both. In a chain
// root, A, B, C, the record of C covers A and B, that of B covers A, and that of A is empty.
void CContext::RefreshAncestorRecord() {
  const std::uint64_t stamp = g_chainStamp.load(std::memory_order_relaxed);
  ancestorBits_ = 0;
  ancestorSelf_ = false;
  if (parent && parent->parent) {
    // The recursion climbs only until it meets a parent whose record carries the current stamp.
    if (parent->chainStamp_ != stamp) parent->RefreshAncestorRecord();
    // Names can share a bit, so a set bit means only that the name may be there, while a clear one
    // proves it is not. Methods are not in these bits, hence the separate flag for instances.
    ancestorBits_ = parent->ancestorBits_ | parent->variables.Bits() | parent->parameters.Bits();
    ancestorSelf_ = parent->ancestorSelf_ || parent->self;
  }
  chainStamp_ = stamp;
}

bool CContext::Lookup(const std::wstring& name, value& out, int mode, bool searchParents) {
  return LookupFrom(name, out, mode, searchParents, nullptr);
}

void CContext::RememberPlace(CLookupCache& cache, const std::wstring& name, std::uint64_t epoch, std::uint64_t bit,
                             CContext* where, value* place, bool ownParameter) {
  // A variable of the starting scope that the entry found in another scope before (or found so
  // before): the node runs in a new scope each time, so the entry searches the scope's own map.
  const bool ownVariableAgain = cache.kind == CLookupCache::kOwnVariable ||
                                (cache.kind == CLookupCache::kInScope && cache.scope &&
                                 (cache.scope != this || cache.scopeId != id));
  // A parameter is remembered by its index and the parameters' layout instead of its address, so
  // the entry is not tied to this scope object.
  if (ownParameter && where == this && !self) {
    cache = CLookupCache{};
    cache.kind = CLookupCache::kOwnParameter;
    cache.slot = static_cast<std::uint32_t>(parameters.IndexOf(place));
    cache.layoutId = parameters.GetLayoutId();
    cache.bit = bit;
  } else if (where != this && where == outermost_ && PassesToOutermost(bit)) {
    // The entry names the outermost scope and not the starting one, so other scopes from which the
    // name passes straight there can use it too.
    cache = CLookupCache{};
    cache.kind = CLookupCache::kInOutermost;
    cache.scope = where;
    cache.place = place;
    cache.bit = bit;
  } else if (where->self && where == MemberScopeAbove(bit) && where->self->GetDefinition()) {
    // A member read in a method's call scope: by its class's slot, from any instance's.
    where->RememberMember(cache, name, epoch, bit, place, nullptr);
    // RememberMember has filled in the whole entry, epoch included.
    return;
  } else if (where == this && !ownParameter && !self && ownVariableAgain) {
    // Keeps the name and no place. For example, a first run in scope 7 stores that scope and
    // place; a second run in scope 9 sees the other id and switches to this form.
    cache = CLookupCache{};
    cache.kind = CLookupCache::kOwnVariable;
    cache.name = name;
    cache.bit = bit;
  } else {
    // The id is stored beside the address because a later scope may be given the same memory.
    cache = CLookupCache{};
    cache.scope = this;
    cache.scopeId = id;
    cache.place = place;
  }
  cache.epoch = epoch;
}

value* CContext::FindOwnVariable(const CLookupCache& cache) { return variables.FindPlace(cache.name, cache.bit); }

// Runs on the member scope, not on the scope where the lookup began. The entry names the class's
// layout and no instance; the field's address goes into fields_, which belongs to this instance.
void CContext::RememberMember(CLookupCache& cache, const std::wstring& name, std::uint64_t epoch, std::uint64_t bit,
                              value* place, const std::shared_ptr<CUserFunction>* method) {
  CClassDef* definition = self ? self->GetDefinition().get() : nullptr;
  if (!definition) return;
  if (!fields_) fields_ = std::make_unique<CInstanceFields>(definition->GetLayoutId());
  cache = CLookupCache{};
  cache.layoutId = definition->GetLayoutId();
  cache.bit = bit;
  if (method) {
    cache.kind = CLookupCache::kMethod;
    cache.method = method;
  } else {
    cache.kind = CLookupCache::kField;
    cache.slot = definition->FieldSlot(name);
    // Recorded with the present name count and parameter layout, so Place answers null once either
    // has changed.
    fields_->Record(cache.slot, place, variables.NameChanges(), parameters.GetLayoutId());
  }
  cache.epoch = epoch;
}

// Needs self. The value carries the instance along with the method, so a later call knows which
// object it is for.
void CContext::BindMethod(const std::shared_ptr<CUserFunction>& method, value& out) const {
  out.SetMemberRef(CMemberRef(std::shared_ptr<CCallable>(method), self->AsScriptObject()));
}

// Needs an instance scope with a class. The order is that of LookupFrom, method, class, variable,
// parameter, so a cached and a searched lookup agree on which of two equal names wins.
bool CContext::LookupMember(const std::wstring& name, value& out, int mode, CLookupCache& cache) {
  if (value* place = CachedOwnField(cache)) {
    CopyPlace(place, out, mode);
    return true;
  }
  if (CachedOwnMethod(cache)) {
    BindMethod(*cache.method, out);
    return true;
  }
  // Read before the search: a change while it runs leaves the entry stale, never wrong.
  const std::uint64_t epoch = g_bindingEpoch.load(std::memory_order_relaxed);
  const std::uint64_t bit = CVariableMap::BitOf(name);
  if (const std::shared_ptr<CUserFunction>* method = self->GetDefinition()->FindMethodHolder(name)) {
    RememberMember(cache, name, epoch, bit, nullptr, method);
    BindMethod(*method, out);
    return true;
  }
  // A class of the name hides the members, as it does in any lookup.
  if (FindClassValue(name, out)) return true;
  value* place = variables.FindPlace(name, bit);
  if (!place) place = parameters.Find(name, bit);
  // Not a member, so the whole chain is searched from here. That result leaves the cache entry as
  // it was.
  if (!place) return Lookup(name, out, mode, true);
  RememberMember(cache, name, epoch, bit, place, nullptr);
  CopyPlace(place, out, mode);
  return true;
}

bool CContext::LookupUncached(const std::wstring& name, value& out, int mode, CLookupCache& cache) {
  CContext* members = nullptr;
  if (CachedMethod(cache, members)) {
    // The entry knows the method but no instance, so the method is bound anew to the member scope
    // found for this call.
    members->BindMethod(*cache.method, out);
    return true;
  }
  return LookupFrom(name, out, mode, true, &cache);
}

// False leaves both out and the cache entry unchanged. With searchParents off, only the starting
// scope and the class map are asked.
bool CContext::LookupFrom(const std::wstring& name, value& out, int mode, bool searchParents, CLookupCache* cache) {
  // Read before the search: a change while it runs leaves the entry stale, never wrong.
  const std::uint64_t epoch = g_bindingEpoch.load(std::memory_order_relaxed);
  const std::uint64_t bit = CVariableMap::BitOf(name);
  CContext* scope = this;
  while (scope) {
    // A method of the instance whose member scope this is comes first.
    // An instance made without a class (an imported mesh) has no methods.
    if (scope->self && scope->self->GetDefinition()) {
      if (const std::shared_ptr<CUserFunction>* method = scope->self->GetDefinition()->FindMethodHolder(name)) {
        // A method's call scope, whichever instance it runs for, finds the method so again.
        if (cache && scope == MemberScopeAbove(bit)) scope->RememberMember(*cache, name, epoch, bit, nullptr, method);
        scope->BindMethod(*method, out);
        return true;
      }
    }
    // A script class hides variables and parameters of its name in every scope; the class map is
    // the root's, so asking at the first level stands for asking at every level.
    if (scope == this && FindClassValue(name, out)) return true;
    // Scopes that turn out not to hold the name are marked too, since a name added there later
    // would hide the one found further up.
    if (cache) scope->variables.MarkSearched(bit);
    value* place = scope->variables.FindPlace(name, bit);
    const bool inParameters = !place;
    if (!place) {
      if (cache) scope->parameters.MarkSearched();
      place = scope->parameters.Find(name, bit);
    }
    if (place) {
      // Called on the starting scope, with the scope of the hit passed separately; the kind of
      // entry depends on how the two relate.
      if (cache) RememberPlace(*cache, name, epoch, bit, scope, place, inParameters);
      CopyPlace(place, out, mode);
      return true;
    }
    if (!searchParents) break;
    // The scopes between here and the outermost one cannot hold the name: straight there.
    scope = scope == this && scope->parent && AncestorsCannotHold(bit) ? outermost_ : scope->parent;
  }
  return false;
}

// Makes a new class value at each hit and leaves out alone otherwise. Lookups that end here store
// no cache entry.
bool CContext::FindClassValue(const std::wstring& name, value& out) const {
  if (!g_rootContext || !g_rootContext->HasClasses()) return false;
  std::shared_ptr<CClassDef> definition = g_rootContext->FindClassShared(name);
  if (!definition) return false;
  CMutexLock lock(g_sceneMutex);  // the class value is collectable until out holds it
  auto* classValue = new CClassValue(std::move(definition));
  g_rootContext->RegisterObject(classValue);
  classValue->ownerScopeId = GetOwnerScopeId();
  out.SetMemberRef(CMemberRef(classValue, classValue));
  return true;
}

// Asks for classes, variables and parameters only; methods of an instance do not count here,
// unlike in a lookup.
bool CContext::IsNameDefined(const std::wstring& name, bool searchParents) const {
  if (g_rootContext && g_rootContext->FindClass(name)) return true;
  for (const CContext* scope = this; scope; scope = searchParents ? scope->parent : nullptr) {
    if (scope->variables.count(name) || scope->parameters.Find(name)) return true;
  }
  return false;
}

void CContext::DeclareVariable(const std::wstring& name, const value& initial, bool skipAttach) {
  // A redeclaration reuses the entry already under the name, so places remembered for it still
  // point at the right value.
  value& entry = variables[name];
  value().CopyTo(entry);  // a const entry refuses the redeclaration
  Initialize(entry, initial, skipAttach);
}

void CContext::Initialize(value& entry, const value& initial, bool skipAttach) {
  entry.Assign(initial);
  // Objects join the instance only when declared directly in its member scope; a variable in a
  // method's call scope has no self and stays local.
  if (!skipAttach && self) {
    if (CScriptObject* object = entry.ToObject()) self->AttachMember(object);
  }
}

// False means nothing was declared because a class, a parameter or the variable map stood in the
// way. Parameters of parent scopes do not matter, as a local variable may hide them.
bool CContext::DeclareNewVariable(const std::wstring& name, const value& initial) {
  if (g_rootContext && g_rootContext->FindClass(name)) return false;
  if (parameters.Find(name)) return false;
  value* entry = variables.Enter(name);
  if (!entry) return false;
  Initialize(*entry, initial, false);
  return true;
}

void CContext::BindArguments(const NameList& parameterNames, const ValueList& args) {
  parameters.Bind(parameterNames, args);
  // New parameters can hide or uncover names for the scopes below, whose cached places would
  // otherwise still be used.
  if (variables.HasScopesBelow()) CVariableMap::NoteNameAboveLiveScopes();
}

// --- Objects created in the scope ----------------------------------------------------------------

std::int32_t CContext::GetOwnerScopeId() const {
  // Climbs past call scopes, which are short-lived, to an instance's member scope or the root.
  // From scope 12 inside member scope 5 the owner is 5; with no instance above it is the root's 0.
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
  // The factory is asked for only when there is an object, so a null does not force a deferred
  // copy. Defaults are applied after registration and ownership are settled.
  if (CFactory* factory = object ? GetFactory() : nullptr) factory->Apply(this, object);
}

// The nearest enclosing instance wins; with none up to the root, the script used self outside a
// class and gets an error.
CScriptObject* CContext::GetSelf() {
  for (CContext* scope = this; scope; scope = scope->parent)
    if (scope->self) return scope->self->AsScriptObject();
  throw CError(kMsgMisplacedSelf);
}

CScriptObject* CContext::GetTexture(const std::wstring& fileName) {
  if (!g_rootContext) return nullptr;
  CScriptObject* texture = g_rootContext->GetTexture(fileName, false);
  // The texture comes from the root and its owner is not set here, but this scope's defaults are
  // applied to it at every call.
  if (CFactory* factory = texture ? GetFactory() : nullptr) factory->Apply(this, texture);
  return texture;
}

double CContext::Integrate(const SyntaxTree& expression) {
  // Both Integrate and Differentiate work on the state that owns the scope, so they share this
  // precondition and its message.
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
  // An object stored under two names is gathered twice, so walks that must handle it once keep a
  // set of their own.
  for (auto& [name, stored] : variables)
    if (CScriptObject* object = stored.ToObject()) objects.push_back(object);
  for (CScriptObject* object : objects) f(object);
}

// Only a neglectable error is swallowed, object by object. Any other error ends the walk, leaving
// the remaining objects without the new value.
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
  // Categories are the outer loop, so items are grouped by kind and not by variable. Category 0 is
  // not among the passes.
  for (int category = 1; category <= kInspectCategories; ++category)
    for (const auto& [name, stored] : variables) stored.Inspect(expanding, tree, parentItem, name, category, display);
}

void CContext::InspectVariablesChain(IInspectTree& tree, InspectItem parentItem,
                                     std::vector<CScriptObject*>& expanding) {
  std::vector<CContext*> chain;
  for (CContext* scope = this; scope; scope = scope->parent) chain.push_back(scope);
  // The chain was gathered from the inside out; walking it backwards lists the outermost scope's
  // variables first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->InspectVariables(tree, parentItem, expanding, true);
}

void CContext::RecordObjects(RecordedFrame& frame) {
  ForEachObject([&](CScriptObject* object) { object->RecordChanges(frame); });
}

void CContext::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written) {
  const std::int32_t scopeId = GetOwnerScopeId();
  ForEachObject([&](CScriptObject* object) {
    // An object reachable by several names or scopes is written only at its first offer.
    if (written.FirstOffer(object, scopeId)) object->WriteVrml(out, indent, written, scopeId);
  });
}

void CContext::CollectSimulationObjects(CSimCollection& collection, bool searchParents) {
  for (CContext* scope = this; scope; scope = searchParents ? scope->parent : nullptr)
    scope->ForEachObject([&](CScriptObject* object) { object->CollectSimulationObjects(collection); });
}

void CContext::CollectStates(ObjectSet& visited, CStateSet& states) {
  ForEachObject([&](CScriptObject* object) {
    // Marks the object without skipping one already marked; CStateSet::Insert turns away a state
    // that is offered again.
    visited.insert(object);
    object->CollectStates(visited, states);
  });
}

void CContext::CollectBindings(ObjectSet& visited, CBindingList& list, bool searchParents) {
  for (CContext* scope = this; scope; scope = searchParents ? scope->parent : nullptr) {
    // One group per scope, innermost first. An object held in both an inner and an outer scope is
    // listed with the inner one only, because visited spans the whole climb.
    CBindingScope entry;
    scope->ForEachObject([&](CScriptObject* object) {
      if (visited.insert(object).second) object->CollectBindings(list, entry);
    });
    if (!entry.objects.empty()) list.groups.push_back(CBindingGroup{scope, std::move(entry.objects)});
  }
}
