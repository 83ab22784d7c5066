// A scope: the variables and call parameters of one level of script execution, linked to the
// scope it was made below. Scoping is dynamic: a script function runs below its caller's scope.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "script/class_fields.h"
#include "script/factory.h"
#include "script/variable_tree.h"
#include "script/lookup_cache.h"
#include "script/parameter_slots.h"
#include "script/member_ref.h"
#include "script/script_object.h"
#include "script/syntax_tree.h"
#include "script/value.h"

class IClassInstance;
class CContext;
class CFactory;
class CState;
class CRootContext;
class CTexture;

// The started root context (root_context.h), or null.
[[gnu::visibility("hidden")]] extern CRootContext* g_rootContext;
// The identifier counter shared by registered objects and scopes. Identifiers are taken only by
// the thread that holds the interpreter (a run, an immediate line or external code, which hand
// it over through locks and events); atomic, so that other threads may read it.
[[gnu::visibility("hidden")]] extern std::atomic<std::int32_t> g_nextObjectId;
// The next count identifiers, the first returned. A read and a write, not a locked add: only one
// thread takes them at a time, and every call and loop pass takes some.
inline std::int32_t TakeObjectIds(std::int32_t count) {
  const std::int32_t first = g_nextObjectId.load(std::memory_order_relaxed);
  g_nextObjectId.store(first + count, std::memory_order_relaxed);
  return first;
}

// A scope kept by something that outlives it (a State keeps the scope its expression stood in,
// which an ending block or a returning function pops while the State lives on). When the scope
// goes, the handle moves to its parent, which is still there (scopes go innermost first); it
// becomes null only when the outermost scope goes.
class CScopeHandle {
public:
  explicit CScopeHandle(CContext* scope);
  ~CScopeHandle();
  CScopeHandle(const CScopeHandle&) = delete;
  CScopeHandle& operator=(const CScopeHandle&) = delete;
  CContext* Get() const { return scope_; }

private:
  friend class CContext;
  void Attach(CContext* scope);
  void Detach();
  CContext* scope_ = nullptr;
  CScopeHandle* previous_ = nullptr;  // the scope's list of handles
  CScopeHandle* next_ = nullptr;
};

// A scope and the objects found in it that have property bindings.
struct CBindingGroup {
  CContext* scope = nullptr;
  std::vector<CScriptObject*> objects;
};

// The binding groups gathered at the start of a simulation run.
class CBindingList {
public:
  std::vector<CBindingGroup> groups;
};

// The entry of the scope being walked while bindings are collected.
class CBindingScope {
public:
  std::vector<CScriptObject*> objects;
};

// The State objects gathered at the start of a simulation run, in the order they were found.
class CStateSet {
public:
  // Adds a state once; returns false when it was there already.
  bool Insert(CState* state);
  std::vector<CState*> states;
};

// The variables of a scope, by name (the order in which the inspect pane lists them). It also
// keeps one bit for each name ever entered (names share bits), so that a lookup passes a map that
// cannot hold the name without searching it. Invariant: every name in the map has its bit set;
// names enter only through operator[], which sets it (the other ways of entering are not
// available), and removing a name leaves its bit, which costs only a search.
// A map that a cached lookup has searched moves the binding epoch when a name enters it whose bit
// one of those lookups was after (a name of another bit is not the name any cached lookup went
// past or found, so it changes none of them), and when any name leaves it (see lookup_cache.h). A
// map whose scope has live scopes below it (other than the outermost scope's) moves the chain
// stamp and the epoch when a name enters.
class CVariableMap : public std::map<std::wstring, value> {
public:
  using Base = std::map<std::wstring, value>;
  static std::uint64_t BitOf(const std::wstring& name) { return NameFilterBit(name); }
  // False when the map certainly does not hold a name with that bit.
  bool MayHold(std::uint64_t bit) const { return (bits_ & bit) != 0; }
  std::uint64_t Bits() const { return bits_; }

  value& operator[](const std::wstring& name) {
    bool entered = false;
    return Place(name, entered);
  }
  // The variable of that name entered now, empty; null, with the map unchanged, when the map
  // holds the name already.
  value* Enter(const std::wstring& name) {
    bool entered = false;
    value& place = Place(name, entered);
    return entered ? &place : nullptr;
  }
  template <class K>
  size_type erase(const K& key) {
    if (searchedBits_) BumpBindingEpoch();
    ++nameChanges_;
    return Base::erase(key);
  }
  void clear() {
    if (empty()) return;  // no name leaves: no cached lookup can change
    if (searchedBits_) BumpBindingEpoch();
    ++nameChanges_;
    KeepNodes();
  }
  // Moves whenever a name enters or leaves: a place found in the map stays valid while it holds.
  std::uint64_t NameChanges() const { return nameChanges_; }
  // The variable of that name (whose bit is given), null when the map holds none.
  value* FindPlace(const std::wstring& name, std::uint64_t bit) {
    if (!MayHold(bit)) return nullptr;
    auto it = find(name);
    return it != end() ? &it->second : nullptr;
  }
  // A cached lookup of a name with that bit relies on what the map holds.
  void MarkSearched(std::uint64_t bit) { searchedBits_ |= bit; }
  // No lookup can reach the map any more (its scope is going).
  void ForgetSearches() { searchedBits_ = 0; }
  // Empty again as a new map is, filter bits included (the map of a scope kept for reuse).
  void ForgetNames() {
    ++nameChanges_;
    if (!empty()) KeepNodes();
    bits_ = 0;
    searchedBits_ = 0;
  }
  // A scope was made, or went, directly below the map's scope.
  void AddScopeBelow() { ++scopesBelow_; }
  void RemoveScopeBelow() { --scopesBelow_; }
  bool HasScopesBelow() const { return scopesBelow_ > 0; }
  // Moves the chain stamp (and the binding epoch).
  static void NoteNameAboveLiveScopes();
  template <class... A>
  void emplace(A&&...) = delete;
  template <class... A>
  void try_emplace(A&&...) = delete;
  template <class... A>
  void insert(A&&...) = delete;
  template <class... A>
  void emplace_hint(A&&...) = delete;

private:
  // The variable of that name, entered (entered set) when the map does not hold it.
  value& Place(const std::wstring& name, bool& entered) {
    const std::uint64_t bit = BitOf(name);
    bits_ |= bit;
    auto it = lower_bound(name);
    if (it != end() && it->first == name) return it->second;
    entered = true;
    ++nameChanges_;
    if (scopesBelow_ > 0)
      NoteNameAboveLiveScopes();
    else if (searchedBits_ & bit)
      BumpBindingEpoch();
    if (spareNodes_.empty()) return Base::emplace_hint(it, name, value())->second;
    node_type node = std::move(spareNodes_.back());
    spareNodes_.pop_back();
    node.key() = name;
    return Base::insert(it, std::move(node))->second;
  }
  // Empties the map, each value let go as clearing would, keeping a few of the nodes for the
  // names entered next: the scope of a call or a loop pass, kept for reuse, enters the same few
  // names each time, and a kept node saves an allocation and a release of memory for each.
  // A scope's retirement runs this in its destructor: a node that cannot be kept (no memory for
  // the list) goes as clearing would have let it go.
  void KeepNodes() noexcept {
    while (!empty() && spareNodes_.size() < kSpareNodes) {
      node_type node = Base::extract(begin());
      node.mapped() = value();
      try {
        spareNodes_.push_back(std::move(node));
      } catch (const std::bad_alloc&) {
        break;
      }
    }
    Base::clear();
  }
  static constexpr std::size_t kSpareNodes = 8;
  std::vector<node_type> spareNodes_;
  std::uint64_t bits_ = 0;
  std::int32_t scopesBelow_ = 0;
  std::uint64_t searchedBits_ = 0;  // the bits of the names cached lookups searched the map for
  std::uint64_t nameChanges_ = 0;
};

class CContext {
public:
  using NameList = std::vector<std::wstring>;
  using VariableMap = CVariableMap;

  // A scope below parent (null only for the root) whose equation owner is owningState.
  CContext(CContext* parent, CState* owningState);
  CContext(const CContext&) = delete;
  CContext& operator=(const CContext&) = delete;

  // --- The five overridable operations ---
  // Declares a script class; a plain scope forwards to the root.
  virtual void DeclareClass(const std::wstring& name, const NameList& parameters, const SyntaxTree& body);
  // Declares a script function: a method when this is a class instance's scope, else at the root.
  virtual void DeclareFunction(const std::wstring& name, const NameList& parameters, const SyntaxTree& body);
  // Returns the parent and deletes this scope.
  virtual CContext* Pop();
  // Pop for a plain scope (made by NewChild or NewChildLazy): the same without the virtual call,
  // inline (scope_lifecycle.h).
  inline CContext* PopChild();
  // Releases the factory, clears the scope and lets the root collect what lost its last holder.
  virtual ~CContext();
  // Resets the factory, empties variables and parameters, and sets the root's collect flag.
  virtual void Clear();

  // --- Making scopes and declaring names ---
  // A new scope below scope; its owner state is the given one or the parent's, its factory a
  // registered copy of the parent's.
  static CContext* NewChild(CContext* scope, CState* owningState);
  // The identifiers NewChild would give the child scope and its factory (factoryId 0 when no root
  // is started, which registers no factory), taken from the counter now: a scope that is made
  // later, or never, keeps every other object's identifier what it would have been.
  static void ReserveChildIds(std::int32_t& scopeId, std::int32_t& factoryId) {
    // The scope's identifier first, then its factory's, as NewChild always took them.
    const bool registersFactory = g_rootContext != nullptr;
    scopeId = TakeObjectIds(registersFactory ? 2 : 1);
    factoryId = registersFactory ? scopeId + 1 : 0;
  }
  // NewChild with identifiers reserved before.
  static CContext* NewChildWithIds(CContext* scope, CState* owningState, std::int32_t scopeId,
                                   std::int32_t factoryId);
  // As NewChild, but the factory is copied, under the identifier reserved now, only when first
  // asked for (GetFactory). Until then the scope's factory content is what the enclosing scope's
  // was when this scope was made: a factory about to change first lets every such scope that took
  // its content make its copy (BeforeFactoryChange). Inline (scope_lifecycle.h): every call makes
  // one.
  static inline CContext* NewChildLazy(CContext* scope, CState* owningState);
  // NewChildLazy with identifiers reserved before (ReserveChildIds).
  static inline CContext* NewChildLazyWithIds(CContext* scope, CState* owningState, std::int32_t scopeId,
                                              std::int32_t factoryId);
  // Called before a factory's records or angle unit change.
  static void BeforeFactoryChange(const CFactory* factory);
  // Resolves a name: self's method, a script class, a variable, a parameter, then the parent.
  // Mode 1 gives a reference to a variable or parameter; other modes a copy.
  bool Lookup(const std::wstring& name, value& out, int mode, bool searchParents);
  // Lookup through the parents, remembering a variable or parameter found in cache and going
  // straight to it while the cache holds (methods and classes are looked up every time).
  // The hit is inline: a name read in a loop or a function body costs a few compares.
  bool LookupCached(const std::wstring& name, value& out, int mode, CLookupCache& cache) {
    if (value* place = CachedPlace(cache)) {
      CopyPlace(place, out, mode);
      return true;
    }
    return LookupUncached(name, out, mode, cache);
  }
  // Gives out a place found: a reference to it in mode 1, else a copy.
  static void CopyPlace(value* place, value& out, int mode) {
    if (mode == CScriptObject::kAssign)
      value::MakeReference(place).CopyTo(out);
    else
      place->CopyTo(out);
  }
  // The place a cached lookup remembered, if the entry holds for a lookup starting here; null when
  // the lookup must search. kCallFree leaves out what would call a function (an own variable's
  // search, a chain record taken again) and gives null there instead, for the quick paths that
  // must make no call: their slow path asks again with everything.
  template <bool kCallFree = false>
  [[gnu::always_inline]] value* CachedPlace(const CLookupCache& cache) {
    if (cache.epoch != g_bindingEpoch.load(std::memory_order_relaxed)) return nullptr;
    // The commonest kind tested on its own, before the switch's jump.
    if (cache.kind == CLookupCache::kInScope) [[likely]]
      return cache.scope == this && cache.scopeId == id ? cache.place : nullptr;
    switch (cache.kind) {
      case CLookupCache::kInScope: return cache.scope == this && cache.scopeId == id ? cache.place : nullptr;
      case CLookupCache::kOwnParameter:
        return parameters.GetLayoutId() == cache.layoutId && !self && !variables.MayHold(cache.bit)
                   ? &parameters.At(cache.slot)
                   : nullptr;
      case CLookupCache::kInOutermost:
        return cache.scope == outermost_ && this != outermost_ && PassesToOutermost<kCallFree>(cache.bit) ? cache.place
                                                                                                     : nullptr;
      case CLookupCache::kOwnVariable:
        if constexpr (kCallFree) return nullptr;
        return self ? nullptr : FindOwnVariable(cache);
      case CLookupCache::kField: {
        const CContext* members = MemberScopeAbove(cache.bit);
        return members ? members->FieldPlace(cache) : nullptr;
      }
      case CLookupCache::kMethod: return nullptr;
    }
    return nullptr;
  }
  // The method a cached lookup found, if the entry holds for a lookup starting here; members is
  // then the member scope of the instance it is a method of. Null when the lookup must search.
  [[gnu::always_inline]] const CUserFunction* CachedMethod(const CLookupCache& cache, CContext*& members) {
    if (cache.kind != CLookupCache::kMethod || cache.epoch != g_bindingEpoch.load(std::memory_order_relaxed))
      return nullptr;
    members = MemberScopeAbove(cache.bit);
    return members && members->HasFieldLayout(cache.layoutId) ? cache.method->get() : nullptr;
  }
  // The same for the lookups of a member after a dot, which start at the instance's member scope:
  // the field's place, or the method.
  value* CachedOwnField(const CLookupCache& cache) const {
    return cache.kind == CLookupCache::kField && cache.epoch == g_bindingEpoch.load(std::memory_order_relaxed)
               ? FieldPlace(cache)
               : nullptr;
  }
  const CUserFunction* CachedOwnMethod(const CLookupCache& cache) const {
    return cache.kind == CLookupCache::kMethod && cache.epoch == g_bindingEpoch.load(std::memory_order_relaxed) &&
                   HasFieldLayout(cache.layoutId)
               ? cache.method->get()
               : nullptr;
  }
  // The lookup of an instance's member by name, as the instance's FindMember does it (its
  // method, else a lookup from its member scope, this one, through the parents), filling cache
  // with a method or a field of the member scope found. Only for the member scope of an instance
  // of a script class.
  bool LookupMember(const std::wstring& name, value& out, int mode, CLookupCache& cache);
  // Whether the name is a script class or a variable or parameter of this scope (or its parents).
  bool IsNameDefined(const std::wstring& name, bool searchParents) const;
  // Declares (or redeclares) a variable by script assignment. In an instance's member scope an
  // object's mechanics part joins the instance unless skipAttach (`ivar`).
  void DeclareVariable(const std::wstring& name, const value& initial, bool skipAttach);
  // A `var` declaration of a name the scope does not define yet: as DeclareVariable after
  // IsNameDefined(name, false) found nothing, with one search of the variables; false, with
  // nothing changed, when the name is a class, a variable or a parameter of the scope.
  bool DeclareNewVariable(const std::wstring& name, const value& initial);
  // Binds call arguments: dereferenced copies, missing ones empty, surplus ones ignored.
  void BindArguments(const NameList& parameters, const ValueList& args);
  // The same with names that outlive the scope, under their layout (CParameterSlots::NewLayoutId)
  // and with their filter bits (CParameterSlots::BitsOf), both worked out once per function.
  void BindArguments(const NameList& names, std::uint64_t layoutId, std::uint64_t bits,
                     std::span<const value> args) {
    parameters.BindBorrowed(names, layoutId, bits, args);
    if (variables.HasScopesBelow()) CVariableMap::NoteNameAboveLiveScopes();
  }
  void BindArguments(const NameList& names, std::uint64_t layoutId, std::uint64_t bits, const ValueList& args) {
    BindArguments(names, layoutId, bits, std::span<const value>(args));
  }
  // The same with the values already in place elsewhere, one per name, where they stay
  // (CParameterSlots::BindElsewhere).
  void BindArgumentsElsewhere(const NameList& names, std::uint64_t layoutId, std::uint64_t bits, value* places) {
    parameters.BindElsewhere(names, layoutId, bits, places);
    if (variables.HasScopesBelow()) CVariableMap::NoteNameAboveLiveScopes();
  }

  // --- Objects created in the scope ---
  // The id of the nearest scope with a self instance, else of the outermost scope.
  std::int32_t GetOwnerScopeId() const;
  // Registers a new object created by script code and replays the scope's factory records on it.
  void AdoptNewObject(CScriptObject* object);
  // Registers an object without the factory's defaults (COM objects, converted values).
  void AdoptObject(CScriptObject* object);
  // The nearest instance whose member scope this is below; E121 when there is none.
  CScriptObject* GetSelf();
  // A texture for a file (E201 when it does not exist) with the scope's factory defaults applied.
  CScriptObject* GetTexture(const std::wstring& fileName);
  // `int` and `ddt` in a State's equation; E157 outside one.
  double Integrate(const SyntaxTree& expression);
  double Differentiate(const SyntaxTree& expression);
  // The scope's factory (counted by the scope), copied now if it was not yet.
  CFactory* GetFactory() const;
  // The factory whose records and angle unit the scope has, without making a copy: the scope's
  // own, or the one it will be copied from.
  const CFactory* GetFactoryContent() const { return lazyFactoryId_ ? lazySource_ : factory_; }

  // --- Walks over the object-valued variables ---
  // Calls a setter on every object; objects without that property are skipped.
  void BroadcastPut(PropertySetter setter, const value& newValue, bool binding);
  // Calls a script method on every object; objects without it are skipped.
  void BroadcastCall(value& (CScriptObject::*method)(value&, CContext*, const ValueList&), CContext* callingScope,
                     const ValueList& args);
  // Adds the variables to the inspect pane in the six category passes.
  void InspectVariables(IInspectTree& tree, InspectItem parent, std::vector<CScriptObject*>& expanding,
                        bool display);
  // The same for every scope from the outermost inwards to this one.
  void InspectVariablesChain(IInspectTree& tree, InspectItem parent, std::vector<CScriptObject*>& expanding);
  // Every object records what changed since the last frame.
  void RecordObjects(RecordedFrame& frame);
  // Every object writes its VRML node, given this scope's owner scope id.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written);
  // Every object adds itself to the simulation; with searchParents the parents too.
  void CollectSimulationObjects(CSimCollection& collection, bool searchParents);
  // Every object enters the visited set and adds its States; this scope only.
  void CollectStates(ObjectSet& visited, CStateSet& states);
  // Every object not yet visited adds itself when it has bindings; a non-empty list becomes a
  // group of this scope. With searchParents the parents too.
  void CollectBindings(ObjectSet& visited, CBindingList& list, bool searchParents);

  // --- Fields ---
  std::int32_t id = 0;
  CState* owningState = nullptr;       // not owned
  VariableMap variables;
  CParameterSlots parameters;
  CContext* parent = nullptr;          // not owned
  IClassInstance* self = nullptr;      // not owned; the instance whose member scope this is

protected:
  // The root's constructor: no parent, no factory yet, id 0.
  struct RootTag {};
  explicit CContext(RootTag);
  // A scope whose identifier was reserved before (ReserveChildIds).
  CContext(CContext* parent, CState* owningState, std::int32_t reservedId);
  // Replaces the scope's factory (counted).
  void SetFactory(CFactory* factory);

private:
  friend class CScopeHandle;
  // The steps of making and popping a scope, inline (scope_lifecycle.h).
  // A plain scope made below parent: one popped before and kept by this thread, or a new one.
  static inline CContext* MakeChild(CContext* parent, CState* owningState, std::int32_t reservedId);
  // Sets what a new scope below parent starts with.
  inline void Attach(CContext* parent, CState* owningState, std::int32_t reservedId);
  // What a scope's going does: hands on its handles, empties it and sets the collect flag.
  inline void Retire();
  // Retires a popped scope and keeps it for MakeChild when it is a plain one; false when it is
  // not kept.
  inline bool Keep();
  // Keep for a scope known to be plain.
  inline bool KeepPlain();
  // The scope's factory made now: a copy of source (an empty one for none), registered under
  // factoryId when a root is started and factoryId is not 0.
  void AdoptFactoryCopy(const CFactory* source, std::int32_t factoryId);
  // ForgetLazyFactory's rare part: the search for a scope not the newest of those waiting.
  void ForgetLazyFactoryInside();
  // Hands the scope's handles on to its parent (or empties them) as the scope goes.
  void PassHandlesUp();
  // Takes again the record of the ancestors' names when the chain stamp has moved.
  void RefreshAncestorRecord();
  // Whether a lookup of a name with that bit from this scope goes on to its parent: the scope is
  // no instance's and can hold no such name, and has a parent.
  bool PassesToParent(std::uint64_t bit) const {
    return !self && !variables.MayHold(bit) && !parameters.MayHold(bit) && parent;
  }
  // The member scope that a lookup of a name with that bit from here reaches first, when every
  // scope before it passes the lookup on (a method's call scope and the scopes made in it); else
  // null. A lookup from a member scope itself is no method's: null.
  CContext* MemberScopeAbove(std::uint64_t bit) const {
    const CContext* scope = this;
    while (scope->PassesToParent(bit)) {
      scope = scope->parent;
      if (scope->self) return const_cast<CContext*>(scope);
    }
    return nullptr;
  }
  // Whether this is the member scope of an instance of the class with that field layout.
  bool HasFieldLayout(std::uint64_t layoutId) const { return self && fields_ && fields_->layoutId == layoutId; }
  // The place of the field in the entry's slot (kField), when this is the member scope of an
  // instance of its class and the place is known for the names as they are.
  value* FieldPlace(const CLookupCache& cache) const {
    return HasFieldLayout(cache.layoutId)
               ? fields_->Place(cache.slot, variables.NameChanges(), parameters.GetLayoutId())
               : nullptr;
  }
  // Sets out to the method bound to the instance whose member scope this is.
  void BindMethod(const std::shared_ptr<CUserFunction>& method, value& out) const;
  // Fills cache with the member of this member scope that a lookup found (a variable or parameter
  // at place, else the method at method), when the scope is an instance's of a script class;
  // else leaves it.
  void RememberMember(CLookupCache& cache, const std::wstring& name, std::uint64_t epoch, std::uint64_t bit,
                      value* place, const std::shared_ptr<CUserFunction>* method);
  // Whether no scope from this one up to (not including) the outermost can hold a name with that
  // bit or has an instance, so that a lookup of the name goes straight to the outermost scope.
  // kCallFree: false, not taken again, when the record of the ancestors is out of date.
  template <bool kCallFree = false>
  bool PassesToOutermost(std::uint64_t bit) {
    return !self && !variables.MayHold(bit) && !parameters.MayHold(bit) && AncestorsCannotHold<kCallFree>(bit);
  }
  // The same for the strict ancestors only.
  template <bool kCallFree = false>
  bool AncestorsCannotHold(std::uint64_t bit) {
    if (chainStamp_ != g_chainStamp.load(std::memory_order_relaxed)) {
      if constexpr (kCallFree) return false;
      RefreshAncestorRecord();
    }
    return !ancestorSelf_ && (ancestorBits_ & bit) == 0;
  }
  // The variable of the cache's name among this scope's own; out of line, so that the cached
  // lookups inlined everywhere stay small.
  value* FindOwnVariable(const CLookupCache& cache);
  // LookupCached when the cache does not hold.
  bool LookupUncached(const std::wstring& name, value& out, int mode, CLookupCache& cache);
  // Fills the cache with the place found in scope where (ownParameter: in its parameters).
  void RememberPlace(CLookupCache& cache, const std::wstring& name, std::uint64_t epoch, std::uint64_t bit,
                     CContext* where, value* place, bool ownParameter);
  // Lookup, filling cache (when not null) with a variable or parameter found.
  bool LookupFrom(const std::wstring& name, value& out, int mode, bool searchParents, CLookupCache* cache);
  // A new class value registered for this scope when the root has a class of that name.
  bool FindClassValue(const std::wstring& name, value& out) const;
  // Calls f(object) for every variable whose resolved value holds an object, in map order.
  template <class F>
  void ForEachObject(F&& f);

  // Makes the factory of a scope made by NewChildLazy.
  void MakeFactory() const;
  // Stops waiting for the factory copy without making it.
  inline void ForgetLazyFactory();
  // What Clear does, for Retire without the virtual call.
  inline void ClearContent();
  // ClearContent's part for a scope with a factory, made or waiting: an empty one of its own.
  void ResetFactoryContent();
  // A declared variable's entry takes its initial value; in an instance's member scope an
  // object's mechanics part joins the instance unless skipAttach.
  void Initialize(value& entry, const value& initial, bool skipAttach);

  mutable CFactory* factory_ = nullptr;  // counted
  // While not 0: the factory is not made yet, this is its identifier and lazySource_ (not counted:
  // it changes or goes only after BeforeFactoryChange) the factory it will copy.
  mutable std::int32_t lazyFactoryId_ = 0;
  const CFactory* lazySource_ = nullptr;

  // The scope at the top of the chain (the root, for a script's scopes).
  CContext* outermost_ = this;
  // The handles that keep this scope, linked through the handles themselves.
  CScopeHandle* handles_ = nullptr;
  // The record of the strict ancestors below the outermost scope, valid while chainStamp_ is the
  // chain stamp: the bits of every name they may hold, and whether one is an instance's scope.
  std::uint64_t ancestorBits_ = 0;
  std::uint64_t chainStamp_ = 0;
  bool ancestorSelf_ = false;
  // Retired and waiting in the thread's kept scopes (Keep); its destructor has nothing to undo.
  bool kept_ = false;
  // An instance's member scope: its fields' places by its class's slots, made when a cached
  // lookup first finds a member here.
  std::unique_ptr<CInstanceFields> fields_;
};

// The angle unit of the code that is executing, loaded from the current scope's factory.
[[gnu::visibility("hidden")]] extern bool g_useDegrees;
// Makes the scope's angle unit the program's (unchanged for a scope without factory); done on
// every switch of the current scope, so inline.
inline void LoadAngleUnit(const CContext* scope) {
  if (!scope) return;
  if (const CFactory* factory = scope->GetFactoryContent()) g_useDegrees = factory->useDegrees;
}

// An angle from the script's unit to radians, and back.
double AngleToRadians(double x);
double AngleFromRadians(double x);
