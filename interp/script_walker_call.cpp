// Bodies of script functions and classes, and calls of script functions, run by the walker
// itself.
//
// A body runs its statements on the prepared nodes when it has the BODY shape; its value is its
// last statement's, and a `return` directly in it ends it.
//
// A call from an expression the walker runs on its prepared nodes comes straight to RunCall; any
// other (a method, a callback, a broadcast) comes through CUserFunction::Call. Either way the call
// does what the interface's generic call does, in the same order: a new scope below the calling
// one (its identifiers taken now, its factory copied only when first asked for), current while the
// body runs, the arguments bound, the body run, the value handed out, then the calling scope
// current again and the call's scope popped. What this saves is the calls through the walker's
// interface on every call; the call expression, the call and the body runners are in one unit, so
// that a call by name runs its body without further calls.
//
// A function whose body only computes (call_frame.h) is called in a frame instead: its scope is
// deferred, made only when something needs it, and its parameters are read from the frame. So is
// a method whose body only computes and reads and sets its instance's fields
// (script_walker_frames.cpp): its scope, once made, lies below the instance's member scope.
#include "interp/script_walker.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "interp/argument_list.h"
#include "interp/statement_runners.h"
#include "script/class_instance.h"
#include "script/current_scope_switch.h"
#include "script/error.h"
#include "script/flag_setting.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/user_function.h"

namespace {

using Node = LineNodeCache;

// The arguments of a direct call, each value made only when its argument is evaluated into it:
// most calls have fewer than the room for them.
template <std::size_t kRoom>
class CDirectArguments {
public:
  CDirectArguments() = default;
  ~CDirectArguments() {
    while (count_ > 0) Data()[--count_].~value();
  }
  CDirectArguments(const CDirectArguments&) = delete;
  CDirectArguments& operator=(const CDirectArguments&) = delete;
  value& Next() { return *new (storage_ + count_++ * sizeof(value)) value; }
  std::span<value> Values() { return {Data(), count_}; }

private:
  value* Data() { return std::launder(reinterpret_cast<value*>(storage_)); }

  alignas(value) std::byte storage_[kRoom * sizeof(value)];
  std::size_t count_ = 0;
};

// The member scope of the object when it is an instance of a script class, whose members its
// FindMember finds as CContext::LookupMember does; else null.
CContext* ClassMembers(CScriptObject* object) {
  IClassInstance* instance = object ? object->AsClassInstance() : nullptr;
  return instance && instance->GetDefinition() ? instance->GetMemberScope() : nullptr;
}

// The member scope of the object (ClassMembers), remembered at the call site for the object last
// called on.
CContext* CallSiteMembers(LineNodeCache::NameFacts& facts, CScriptObject* object) {
  const std::uint64_t epoch = g_bindingEpoch.load(std::memory_order_relaxed);
  if (object && object == facts.receiver && object->id == facts.receiverId && facts.receiverEpoch == epoch)
    return facts.receiverMembers;
  CContext* members = ClassMembers(object);
  // An object without an identifier may be another one at the same address next time.
  if (object && object->id != 0) {
    facts.receiver = object;
    facts.receiverId = object->id;
    facts.receiverEpoch = epoch;
    facts.receiverMembers = members;
  }
  return members;
}

// Whether the root runs script functions' calls on this walker (CUserFunction::Call).
bool RunsCalls(const CScriptWalker& walker) { return g_rootContext && g_rootContext->GetWalker() == &walker; }

}  // namespace

[[gnu::always_inline]] inline void CScriptWalker::RunBody(const SyntaxTree& body, value& last) {
  const LineAST* line = LineAST::AsLine(body.get());
  if (!line || line->NodeType() != BODY) {
    last = executeBody(body);
    return;
  }
  RunBodyStatements(Prepared(line), last);
}

[[gnu::always_inline]] inline bool CScriptWalker::RunBodyStatements(LineNodeCache& body, value& last) {
  body.MakeCurrent();
  // The body's value is its last statement's; a `return` directly in it (returnState 2) ends it.
  // Each statement runs straight into last, which only the call's caller reads, once it returns;
  // emptied before each, and left empty by a body that runs none.
  int returnState = 1;
  last.Reset();
  LineNodeCache* const* statement = body.list.data();
  LineNodeCache* const* const end = statement + body.list.size();
  if (statement == end) return false;
  for (;;) {
    RunStatement(**statement, returnState, last, false);
    if (returnState == 2) return true;
    if (++statement == end) return false;
    last.Reset();
  }
}

[[gnu::always_inline]] inline void CScriptWalker::RunBodyValue(const SyntaxTree& body, bool functionBody,
                                                               value& result) {
  const FlagSetting bodyKind(m_inFunctionBody, functionBody);
  result.Reset();  // a body that runs no statement has no value
  RunBody(body, result);
  // The caller pops the body's scope next: a place in it must not outlive it.
  result.DerefInPlace();
}

[[gnu::always_inline]] inline void CScriptWalker::RunFrameBodyValue(LineNodeCache& body, value& result) {
  const FlagSetting bodyKind(m_inFunctionBody, true);
  // RunBodyStatements empties the result first. A return has dereferenced its value already, and
  // nothing runs after it.
  if (!RunBodyStatements(body, result)) result.DerefInPlace();
}

void CScriptWalker::ExecuteBody(value& result, const SyntaxTree& body) { RunBodyValue(body, false, result); }

void CScriptWalker::ExecuteFunctionBody(value& result, const SyntaxTree& body) { RunBodyValue(body, true, result); }

void CScriptWalker::CallFunction(value& result, CContext* callingScope, const CUserFunction& function,
                                 const ValueList& args) {
  RunCall(result, callingScope, function, args);
}

LineNodeCache* CScriptWalker::PreparedBody(const CUserFunction& function) {
  if (void* body = function.GetFrameBody()) [[likely]]
    return static_cast<LineNodeCache*>(body);
  const LineAST* line = LineAST::AsLine(function.GetBody().get());
  if (!line || line->NodeType() != BODY) return nullptr;
  LineNodeCache& body = Prepared(line);
  function.SetFrameBody(&body, std::as_const(body).Facts().frameBits);
  return &body;
}

[[gnu::always_inline]] inline void CScriptWalker::RunFunctionBody(value& result, const CUserFunction& function) {
  value yielded;
  try {
    // Straight to the prepared body when there is one: what RunBodyValue finds through the tree.
    if (LineNodeCache* body = PreparedBody(function))
      RunFrameBodyValue(*body, yielded);
    else
      RunBodyValue(function.GetBody(), true, yielded);
  } catch (const CReturn& returned) {
    yielded = returned.GetValue();
  }
  yielded.CopyTo(result);
}

[[gnu::always_inline]] inline void CScriptWalker::RunCall(value& result, CContext* callingScope,
                                                          const CUserFunction& function, std::span<const value> args) {
  // A scope made below the calling one would hide from the body the parameters of the calls
  // whose scopes are deferred there: they are made first.
  if (m_deferredScopes.HasUnmadeFrames() && callingScope == m_scope) [[unlikely]] {
    MakeDeferredScopesReal();
    callingScope = m_scope;
  }
  const CChildScopeSwitch scope(*this, CContext::NewChildLazy(callingScope, callingScope->owningState));
  // The names outlive the scope: the function outlives the call (the root or the caller keeps it).
  scope.Scope()->BindArguments(function.GetParameterNames(), function.GetLayoutId(),
                               function.GetParameterBits(), args);
  RunFunctionBody(result, function);
}

// Not in an instance's member scope, where a lookup would find the instance's methods before
// the script's classes, as it would not from the call's scope.
[[gnu::always_inline]] inline bool CScriptWalker::CanRunInFrame(const CUserFunction& function) {
  return RunsInFrame(function) && !m_scope->self;
}

[[gnu::always_inline]] inline void CScriptWalker::RunClaimedCall(value& result, const CUserFunction& function,
                                                                 CCallFrameScope& frame) {
  const CCallDepth depth;
  if (CanRunInFrame(function)) {
    frame.Enter(function);
    // Straight into the call's result, which nothing else sees until the call has returned.
    try {
      RunFrameBodyValue(frame.Body(), result);
    } catch (const CReturn& returned) {
      result = value();
      returned.GetValue().CopyTo(result);
    }
  } else {
    RunCallHere(result, function, frame.Arguments());
  }
}

void CScriptWalker::RunCallHere(value& result, const CUserFunction& function, std::span<const value> args) {
  RunCall(result, m_scope, function, args);
}

// --- The call expression ------------------------------------------------------------------------

[[gnu::always_inline]] inline void CScriptWalker::ArgumentInto(LineNodeCache& argument, value& slot) {
  // EvaluateLiteral, EvaluateName and EvaluateParameter on their common paths; a computed
  // argument (an operator, a call) straight to its operation.
  if (argument.operand == Node::kComputed) {
    argument.EvaluateInto(*this, 0, slot);
    return;
  }
  if (argument.operand == Node::kLiteral && argument.literal.GetType() != value::kEmpty) {
    argument.MakeCurrent();
    slot = value(argument.literal);
    return;
  }
  if (argument.operand == Node::kName || argument.operand == Node::kParameter) {
    const value* place = argument.operand == Node::kParameter ? FrameSlot(argument) : nullptr;
    if (!place) place = m_scope->CachedPlace<true>(argument.PreparedFacts().lookup);
    if (place) {
      argument.MakeCurrent();
      place->CopyTo(slot);
      return;
    }
  }
  argument.EvaluateInto(*this, 0, slot);
}

inline const CUserFunction* CScriptWalker::DirectCallee(const value& callee) const {
  const CUserFunction* function = callee.PeekPlainFunction();
  return function && RunsCalls(*this) ? function : nullptr;
}

[[gnu::always_inline]] inline void CScriptWalker::CallByName(CScriptWalker& walker, LineNodeCache& node,
                                                              const CUserFunction& function, value& r) {
  // The arguments straight into a frame's slots while there is one (nested arguments can take
  // them all).
  if (walker.m_callFrames.HasRoom()) {
    CCallFrameScope frame(walker.m_callFrames);
    for (Node* argument : node.list) walker.ArgumentInto(*argument, frame.NextArgument());
    walker.RunClaimedCall(r, function, frame);
    return;
  }
  CallWithoutFrame(walker, node, function, r);
}

// The hold is the parameter's: it goes once the call has returned.
void CScriptWalker::CallHeldFunction(CScriptWalker& walker, LineNodeCache& node,
                                     [[maybe_unused]] std::shared_ptr<CCallable> held, const CUserFunction& function,
                                     value& r) {
  CallByName(walker, node, function, r);
}

void CScriptWalker::EvaluateCall(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  // The callee before the arguments; it holds its object (the instance of a method) until the
  // call has returned. The call's own position shows to nothing before the callee's replaces it,
  // so a name, which the call reads itself, takes only its own. A script function's body always
  // replaces the result (a frame's empties it first, RunFunctionBody copies into it); only a
  // callee of another kind (EvaluateCallGenerally) starts from the call rule's 0.
  Node& callee = *node.first;
  // A name that could be a parameter of a call whose scope is deferred: only its scope, made,
  // shows that to a lookup.
  if (callee.operand == Node::kName && (walker.m_deferredScopes.UnmadeFrameBits() & callee.PreparedFacts().nameBit)) [[unlikely]]
    walker.MakeDeferredScopesReal();
  if (callee.operand == Node::kName && node.list.size() <= kDirectArguments) {
    // A name found where it was last time is read in place, as a callee's evaluation reads it.
    callee.MakeCurrent();
    if (const value* place = walker.m_scope->CachedPlace(callee.PreparedFacts().lookup)) {
      if (const CUserFunction* function = walker.DirectCallee(*place)) {
        // The function stays alive whatever the arguments and the body assign: the root keeps
        // a declared one until the run ends, and the call holds any other. A hold is an atomic
        // count up and down, dearer than the rest of the call's bookkeeping.
        if (!function->IsKeptByRoot()) [[unlikely]] {
          CallHeldFunction(walker, node, place->PeekMemberRef().callableOwner, *function, r);
          return;
        }
        CallByName(walker, node, *function, r);
        return;
      }
    }
    // A method of the instance whose method is running, found where it was last time.
    CContext* members = nullptr;
    if (const CUserFunction* method = walker.m_scope->CachedMethod(callee.PreparedFacts().lookup, members);
        method && RunsCalls(walker)) {
      CallMethodByName(walker, node, *method, members, r);
      return;
    }
  }
  if (callee.evaluate == &EvaluateNamedMember) {
    EvaluateMemberCall(walker, node, r);
    return;
  }
  EvaluateCallGenerally(walker, node, r);
}

// What the general call does for such a callee, without the calls through the member reference
// and the instance: the arguments, the deferred scopes made, the call-depth check, then the call
// in a scope below the member scope. The running method's call holds the instance, and with it
// its class and the method, until this call has returned. A method whose body runs in a method
// frame takes its arguments in the frame, and the deferred scopes stay as they are: nothing in
// its body looks past its own frame but through its member scope, or after making its scope.
[[gnu::always_inline]] inline void CScriptWalker::CallMethodInFrame(CScriptWalker& walker, LineNodeCache& node,
                                                                    const CUserFunction& method, CContext* members,
                                                                    CScriptObject* unheld, value& r) {
  CCallFrameScope frame(walker.m_callFrames);
  for (Node* argument : node.list) walker.ArgumentInto(*argument, frame.NextArgument());
  const CCallDepth depth;
  frame.EnterMethod(method, members, unheld);
  // Straight into the call's result, which nothing else sees until the call has returned.
  try {
    walker.RunFrameBodyValue(frame.Body(), r);
  } catch (const CReturn& returned) {
    r = value();
    returned.GetValue().CopyTo(r);
  }
}

void CScriptWalker::CallMethodByName(CScriptWalker& walker, LineNodeCache& node, const CUserFunction& method,
                                     CContext* members, value& r) {
  if (walker.m_callFrames.HasRoom() && walker.RunsInMethodFrame(method)) {
    CallMethodInFrame(walker, node, method, members, nullptr, r);
    return;
  }
  CDirectArguments<kDirectArguments> arguments;
  for (Node* argument : node.list) argument->EvaluateInto(walker, 0, arguments.Next());
  if (walker.m_deferredScopes.HasUnmadeFrames()) walker.MakeDeferredScopesReal();
  const CCallDepth depth;
  walker.RunCall(r, members, method, arguments.Values());
}

void CScriptWalker::EvaluateMethodFrameCall(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  if (CallFrame* frame = walker.m_callFrames.UnmadeRunning(node.PreparedFacts().frameBody)) {
    // As EvaluateCall finds a method by name from the method's scope (the arguments fit, the
    // callee's position current), from the member scope that lookup would reach.
    Node& callee = *node.first;
    if (node.list.size() <= kDirectArguments) {
      callee.MakeCurrent();
      if (const CUserFunction* method = frame->members->CachedOwnMethod(callee.PreparedFacts().lookup);
          method && RunsCalls(walker)) {
        CallMethodByName(walker, node, *method, frame->members, r);
        return;
      }
    }
    walker.MakeDeferredScopesReal();
  }
  EvaluateCall(walker, node, mode, r);
}

bool CScriptWalker::OnlyReads(const LineNodeCache& node) {
  const LineNodeCache::Evaluate evaluate = node.evaluate;
  // A name's operation may become a parameter's or a field's (MarkParameters), which read too.
  if (evaluate == &EvaluateLiteral || evaluate == &EvaluateTruth || evaluate == &EvaluateName ||
      evaluate == &EvaluateParameter || evaluate == &EvaluateFrameField)
    return true;
  if (evaluate == &EvaluateUnary) return OnlyReads(*node.first);
  if (evaluate == &EvaluateChoice) return OnlyReads(*node.first) && OnlyReads(*node.second) && OnlyReads(*node.third);
  if (IsBinaryOperation(node)) {
    // A chain's left edge in a loop, its right operands on the way down.
    const Node* link = &node;
    for (; IsBinaryOperation(*link); link = link->first)
      if (!OnlyReads(*link->second)) return false;
    return OnlyReads(*link);
  }
  return false;
}

const value* CScriptWalker::UnheldReceiver(LineNodeCache& call) {
  if (call.argumentsOnlyRead == 0) [[unlikely]]
    call.argumentsOnlyRead =
        std::all_of(call.list.begin(), call.list.end(), [](const Node* a) { return OnlyReads(*a); }) ? 1 : -1;
  if (call.argumentsOnlyRead < 0) return nullptr;
  Node& receiver = *call.first->first;
  const value* place = nullptr;
  if (receiver.operand == Node::kParameter) place = FrameSlot(receiver);
  if (!place && (receiver.operand == Node::kName || receiver.operand == Node::kParameter) && !m_scope->self) {
    // Not a field: a member scope is some instance's, whose methods assign its fields.
    const CLookupCache& cache = receiver.PreparedFacts().lookup;
    if (cache.kind == CLookupCache::kInScope || cache.kind == CLookupCache::kOwnParameter ||
        (cache.kind == CLookupCache::kInOutermost && !cache.scope->self))
      place = m_scope->CachedPlace<true>(cache);
  }
  return place && place->GetType() == value::kObject ? place : nullptr;
}

void CScriptWalker::EvaluateMemberCall(CScriptWalker& walker, LineNodeCache& node, value& r) {
  // As EvaluateCallGenerally, with the callee evaluated as EvaluateNamedMember does it.
  r.SetInt(0);
  Node& callee = *node.first;
  node.MakeCurrent();
  if (walker.m_deferredScopes.HasUnmadeFrames()) walker.MakeDeferredScopesReal();
  callee.MakeCurrent();
  const bool direct = node.list.size() <= kDirectArguments && RunsCalls(walker);
  // A plain variable's instance, for arguments that only read and a method that runs in a frame:
  // read where it lies, as reading the name would, and held only once the frame's scope is made.
  if (const value* place = direct ? walker.UnheldReceiver(node) : nullptr) {
    callee.first->MakeCurrent();
    CScriptObject* object = place->ToObject();
    CContext* members = CallSiteMembers(callee.Facts(), object);
    if (const CUserFunction* method = members ? members->CachedOwnMethod(callee.Facts().lookup) : nullptr;
        method && walker.m_callFrames.HasRoom() && walker.RunsInMethodFrame(*method)) {
      CallMethodInFrame(walker, node, *method, members, object, r);
      return;
    }
  }
  // Holds the instance until the call has returned: an argument may drop every other value
  // naming it (inst.m(inst = 0)).
  value object;
  callee.first->EvaluateInto(walker, 0, object);
  CContext* members = CallSiteMembers(callee.Facts(), object.ToObject());
  const CUserFunction* method = members ? members->CachedOwnMethod(callee.Facts().lookup) : nullptr;
  if (method && direct) {
    CallMethodByName(walker, node, *method, members, r);
    return;
  }
  value a;
  a.SetInt(0);
  FindMemberOf(object, callee, 2, a);
  CArgumentList args(walker);
  CallEvaluatedCallee(walker, node, a, args.list, r);
}

void CScriptWalker::FindMemberOf(const value& object, LineNodeCache& member, int mode, value& r) {
  CScriptObject* target = object.ToObject();
  const std::wstring& name = member.Facts().text;
  if (!target) throw CError(kMsgNotAnObjectForMember, name);
  const bool found = [&] {
    if (CContext* members = ClassMembers(target)) return members->LookupMember(name, r, mode, member.Facts().lookup);
    return target->FindMember(name, r, mode, true);
  }();
  if (!found) throw CError(kMsgUnknownVariable, name);
}

void CScriptWalker::CallWithoutFrame(CScriptWalker& walker, LineNodeCache& node, const CUserFunction& function,
                                     value& r) {
  CDirectArguments<kDirectArguments> arguments;
  for (Node* argument : node.list) argument->EvaluateInto(walker, 0, arguments.Next());
  const CCallDepth depth;
  walker.RunCallHere(r, function, arguments.Values());
}

void CScriptWalker::EvaluateCallGenerally(CScriptWalker& walker, LineNodeCache& node, value& r) {
  r.SetInt(0);
  Node& callee = *node.first;
  node.MakeCurrent();
  // Only a name is looked up as it is in a frame's body (see above); anything else may run code.
  if (callee.operand != Node::kName && walker.m_deferredScopes.HasUnmadeFrames()) walker.MakeDeferredScopesReal();
  value a;
  CArgumentList args(walker);
  callee.EvaluateInto(walker, 2, a);
  CallEvaluatedCallee(walker, node, a, args.list, r);
}

void CScriptWalker::CallEvaluatedCallee(CScriptWalker& walker, LineNodeCache& node, const value& callee,
                                        ValueList& arguments, value& r) {
  for (Node* argument : node.list) {
    value b;
    argument->EvaluateInto(walker, 0, b);
    arguments.push_back(std::move(b));
  }
  // The callee is this call's own temporary: its hold keeps the function alive.
  if (const CUserFunction* function = walker.DirectCallee(callee)) {
    if (arguments.size() <= CallFrame::kSlots && walker.m_callFrames.HasRoom()) {
      CCallFrameScope frame(walker.m_callFrames);
      for (value& argument : arguments) frame.NextArgument() = std::move(argument);
      walker.RunClaimedCall(r, *function, frame);
      return;
    }
    const CCallDepth depth;
    walker.RunCallHere(r, *function, arguments);
    return;
  }
  // A built-in function, a method or a callback runs code that may look at the scopes.
  if (walker.m_deferredScopes.HasUnmadeFrames()) walker.MakeDeferredScopesReal();
  CMemberRef::CallOwnedCallee(arguments, callee, r, walker.m_scope);
}
