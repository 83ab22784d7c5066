#include "interp/pass_scope.h"

#include <utility>
#include <vector>

#include "CScriptWalkerTokenTypes.hpp"
#include "interp/call_frame.h"
#include "lang/line_ast.h"
#include "lang/line_node_cache.h"
#include "script/context.h"
#include "script/factory.h"
#include "script/root_context.h"
#include "script/run_services.h"
#include "script/scope_lifecycle.h"
#include "script/user_function.h"

namespace {

// Whether a node of this kind declares a name or uses `factory` or `eval` itself.
bool DeclaresOrReachesScopeItself(int type) {
  switch (type) {
    case CScriptWalkerTokenTypes::LITERAL_var:
    case CScriptWalkerTokenTypes::LITERAL_ivar:
    case CScriptWalkerTokenTypes::LITERAL_class:
    case CScriptWalkerTokenTypes::LITERAL_function:
    case CScriptWalkerTokenTypes::LITERAL_factory:
    case CScriptWalkerTokenTypes::LITERAL_eval:
      return true;
    default:
      return false;
  }
}

// Whether the node, its siblings after it or anything below them declares a name or uses
// `factory` or `eval` in the scope they run in. A nested block has a scope of its own and a body
// does not run here, so neither is looked into.
bool DeclaresOrReachesScope(const LineAST* first) {
  // In a loop over the sibling lists still to look at: a long chain of operators is as deep as it
  // is long.
  std::vector<const LineAST*> pending{first};
  while (!pending.empty()) {
    const LineAST* node = pending.back();
    pending.pop_back();
    for (; node; node = node->NextSiblingLine()) {
      const int type = node->NodeType();
      if (type == CScriptWalkerTokenTypes::BLOCK || type == CScriptWalkerTokenTypes::BODY) continue;
      if (DeclaresOrReachesScopeItself(type)) return true;
      if (const LineAST* child = node->FirstChildLine()) pending.push_back(child);
    }
  }
  return false;
}

}  // namespace

bool CPassScope::ReachesScope(const LineAST& node) {
  const int type = node.NodeType();
  if (type == CScriptWalkerTokenTypes::BLOCK || type == CScriptWalkerTokenTypes::BODY) return false;
  return DeclaresOrReachesScopeItself(type) || DeclaresOrReachesScope(node.FirstChildLine());
}

void CPassScope::WorkOutScopeNeed(const LineAST& statements) {
  // A block's statements are its children; a loop's body is one statement, whose own block (if it
  // is one) decides for itself.
  bool needed = false;
  if (statements.NodeType() == CScriptWalkerTokenTypes::BLOCK) {
    needed = DeclaresOrReachesScope(statements.FirstChildLine());
  } else if (statements.NodeType() != CScriptWalkerTokenTypes::BODY) {
    needed = DeclaresOrReachesScopeItself(statements.NodeType()) || DeclaresOrReachesScope(statements.FirstChildLine());
  } else {
    needed = true;
  }
  statements.interpreterFlags |= kScopeNeedKnown | (needed ? kScopeNeeded : 0);
}

void CPassScope::MakeOwnScope(CContext* outer) {
  // Made below calls whose scopes are deferred, it would hide their parameters from the code
  // that runs in it: those are made first (a frame's body never asks for this, see call_frame.h).
  if (deferred_.HasUnmadeFrames()) {
    deferred_.MakeReal(walker_);
    outer = deferred_.current_;
  }
  scope_ = CContext::NewChildLazy(outer, nullptr);
  walker_.SetCurrentScope(scope_);
  LoadAngleUnit(scope_);
}

void CPassScope::EndMadeScope() {
  CContext* outer = scope_ ? scope_->PopChild() : deferred_.EndMade();
  walker_.SetCurrentScope(outer);
  // The scope now current: a deferred one may have been made in it.
  LoadAngleUnit(walker_.GetCurrentScope());
}

CContext* CDeferredScopes::EndMade() {
  DeferredScope entry = entries_.back();
  entries_.pop_back();
  if (entry.made) {
    CContext* up = entry.made->PopChild();
    // A method's scope lies below its instance's member scope; the caller's scope is current again.
    return entry.frame && entry.frame->members ? entry.outer : up;
  }
  if (entry.prepared) {
    // Made for a change of the enclosing factory, and left before it became current.
    --prepared_;
    return entry.prepared->PopChild();
  }
  // Left unmade while another was prepared.
  LeaveUnmadeFrame(entry);
  // What popping the scope would have asked for.
  if (g_rootContext) g_rootContext->SetCollectFlag();
  return entry.outer;
}

CContext* CDeferredScopes::MakeScopeOf(DeferredScope& entry, CContext* parent) {
  if (!entry.frame) return CContext::NewChildWithIds(parent, nullptr, entry.scopeId, entry.factoryId);
  // What the call, or the block, would have made: its factory copied when first asked for.
  CContext* scope = CContext::NewChildLazyWithIds(parent, nullptr, entry.scopeId, entry.factoryId);
  if (const CUserFunction* function = entry.frame->function) {
    scope->BindArgumentsElsewhere(function->GetParameterNames(), function->GetLayoutId(),
                                  function->GetParameterBits(), entry.frame->slots);
  }
  // The locals declared so far move into the scope's variables, in their order, as declaring
  // them there would have left them; the body declares the rest there and finds them all there.
  const std::vector<std::wstring>& locals = entry.frame->body->interpreterCache->Facts().frameLocals;
  value* local = entry.frame->slots + entry.frame->parameters;
  for (std::uint32_t i = 0; i < entry.frame->declared; ++i, ++local) {
    scope->DeclareNewVariable(locals[i], *local);
    *local = value();
  }
  entry.frame->declared = 0;
  entry.frame->scope = scope;
  // From here on anything may run, and may assign the variable that held the instance.
  if (CScriptObject* instance = std::exchange(entry.frame->unheldInstance, nullptr))
    entry.frame->instanceHold = value(instance);
  return scope;
}

void CDeferredScopes::MakeRealBeforeChangeOf(IScriptWalker& walker, const CFactory* factory) {
  if (entries_.empty()) return;
  CContext* current = walker.GetCurrentScope();
  if (!entries_.back().made && entries_.back().outer == current && current->GetFactoryContent() == factory)
    MakeReal(walker);
  PrepareBelow(factory);
}

void CDeferredScopes::PrepareBelow(const CFactory* factory) {
  // Those left are deferred in scopes that are not current. Scopes deferred in one scope follow
  // each other and copy the same content; each is made below the one before it.
  CContext* previous = nullptr;
  const CContext* previousOuter = nullptr;
  for (DeferredScope& entry : entries_) {
    // A frame's scope, a call's or a block's, is always deferred in the current one (see
    // call_frame.h): never here.
    if (entry.frame || entry.made || entry.prepared || entry.outer->GetFactoryContent() != factory) {
      previous = nullptr;
      continue;
    }
    CContext* parent = previous && previousOuter == entry.outer ? previous : entry.outer;
    entry.prepared = CContext::NewChildWithIds(parent, nullptr, entry.scopeId, entry.factoryId);
    ++prepared_;
    previous = entry.prepared;
    previousOuter = entry.outer;
  }
}

void CDeferredScopes::MakeReal(IScriptWalker& walker) {
  std::size_t first = entries_.size();
  while (first > 0 && !entries_[first - 1].made && entries_[first - 1].outer == walker.GetCurrentScope()) --first;
  for (std::size_t i = first; i < entries_.size(); ++i) {
    DeferredScope& entry = entries_[i];
    entry.outer = walker.GetCurrentScope();
    if (entry.prepared) {
      entry.made = entry.prepared;
      entry.prepared = nullptr;
      --prepared_;
    } else {
      entry.made = MakeScopeOf(entry, entry.frame && entry.frame->members ? entry.frame->members : entry.outer);
      LeaveUnmadeFrame(entry);
    }
    walker.SetCurrentScope(entry.made);
    LoadAngleUnit(entry.made);
  }
}
