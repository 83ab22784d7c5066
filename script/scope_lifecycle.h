// How a plain scope is made and popped. A call of a script function makes and pops one each time,
// so the steps are inline here, for the scope code and for the calls; the rare parts (a scope
// with handles, a factory already made, no root) stay out of line.
//
// Invariants: a popped plain scope is retired (handles passed up, lazy factory forgotten, content
// cleared, collect flag raised) before it waits in its thread's kept scopes, and a kept scope is
// what a new one is apart from what Attach gives it. A scope whose factory is not made yet is in
// g_lazyFactoryScopes from its making to its retirement.
#pragma once

#include <array>
#include <cstddef>
#include <typeinfo>
#include <vector>

#include "script/context.h"
#include "script/root_context.h"

namespace scope_lifecycle {

// Popped scopes of this thread, retired but still constructed, for the next scopes it makes. None
// is kept in an address-sanitized build, so that a scope used after it was popped is still
// reported. Trivially destructible and constant-initialized, so reading it costs no check of the
// thread's start-up; an owner made on first use deletes the scopes at the thread's end.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kKeptScopeCount = 0;
#else
constexpr std::size_t kKeptScopeCount = 64;
#endif
struct KeptScopes {
  std::array<CContext*, kKeptScopeCount> scopes;
  std::size_t count;
  bool owned;  // the owner is made: it deletes them
  bool gone;   // the owner is gone: a scope popped later in the thread's exit is deleted
};
extern constinit thread_local KeptScopes t_keptScopes;
// Makes this thread's owner of its kept scopes.
void OwnKeptScopes();

// The live scopes whose factory is not made yet, oldest first. Only the thread executing script
// code makes and pops scopes, one thread at a time.
extern std::vector<const CContext*> g_lazyFactoryScopes;

}  // namespace scope_lifecycle

inline void CContext::Attach(CContext* parent_, CState* owningState_, std::int32_t reservedId) {
  id = reservedId;
  owningState = owningState_;
  parent = parent_;
  outermost_ = parent ? parent->outermost_ : this;
  // The outermost scope's names are in no scope's record of its ancestors.
  if (parent && parent->parent) parent->variables.AddScopeBelow();
}

[[gnu::always_inline]] inline CContext* CContext::MakeChild(CContext* parent, CState* owningState,
                                                            std::int32_t reservedId) {
  scope_lifecycle::KeptScopes& kept = scope_lifecycle::t_keptScopes;
  if (kept.count == 0) return new CContext(parent, owningState, reservedId);
  CContext* scope = kept.scopes[--kept.count];
  scope->kept_ = false;
  scope->Attach(parent, owningState, reservedId);
  return scope;
}

[[gnu::always_inline]] inline CContext* CContext::NewChildLazy(CContext* scope, CState* owningState) {
  std::int32_t scopeId = 0;
  std::int32_t factoryId = 0;
  ReserveChildIds(scopeId, factoryId);
  return NewChildLazyWithIds(scope, owningState, scopeId, factoryId);
}

[[gnu::always_inline]] inline CContext* CContext::NewChildLazyWithIds(CContext* scope, CState* owningState,
                                                                      std::int32_t scopeId, std::int32_t factoryId) {
  auto* child = MakeChild(scope, owningState ? owningState : scope->owningState, scopeId);
  if (factoryId == 0) [[unlikely]] {
    // Without a root nothing is registered; the copy is made at once, as NewChild does.
    child->AdoptFactoryCopy(scope->GetFactoryContent(), 0);
    return child;
  }
  child->lazyFactoryId_ = factoryId;
  child->lazySource_ = scope->GetFactoryContent();
  scope_lifecycle::g_lazyFactoryScopes.push_back(child);
  return child;
}

inline void CContext::ForgetLazyFactory() {
  if (!lazyFactoryId_) return;
  lazyFactoryId_ = 0;
  lazySource_ = nullptr;
  // Scopes go innermost first: the newest waiting one is most often this.
  std::vector<const CContext*>& waiting = scope_lifecycle::g_lazyFactoryScopes;
  if (waiting.back() == this) [[likely]] {
    waiting.pop_back();
    return;
  }
  ForgetLazyFactoryInside();
}

inline void CContext::ClearContent() {
  if (lazyFactoryId_ || factory_) [[unlikely]]
    ResetFactoryContent();  // a cleared scope's factory is an empty one of its own
  variables.clear();
  parameters.clear();
  if (g_rootContext) g_rootContext->SetCollectFlag();
}

[[gnu::always_inline]] inline void CContext::Retire() {
  if (handles_) [[unlikely]] PassHandlesUp();
  // Nothing can ask for a factory that was never made any more.
  ForgetLazyFactory();
  // Every scope below this one is gone, so no cached lookup can start where it would pass here.
  variables.ForgetSearches();
  parameters.ForgetSearches();
  ClearContent();
  if (factory_) [[unlikely]] SetFactory(nullptr);
  if (parent && parent->parent) parent->variables.RemoveScopeBelow();
}

[[gnu::always_inline]] inline bool CContext::KeepPlain() {
  scope_lifecycle::KeptScopes& kept = scope_lifecycle::t_keptScopes;
  if (kept.gone || kept.count >= scope_lifecycle::kKeptScopeCount) return false;
  if (!kept.owned) [[unlikely]] scope_lifecycle::OwnKeptScopes();
  Retire();
  // Back to what a new scope is; Attach gives the rest.
  parent = nullptr;
  self = nullptr;
  variables.ForgetNames();
  ancestorBits_ = 0;
  chainStamp_ = 0;
  ancestorSelf_ = false;
  kept_ = true;
  kept.scopes[kept.count++] = this;
  return true;
}

inline bool CContext::Keep() { return typeid(*this) == typeid(CContext) && KeepPlain(); }

[[gnu::always_inline]] inline CContext* CContext::PopChild() {
  CContext* up = parent;
  if (!KeepPlain()) delete this;
  return up;
}
