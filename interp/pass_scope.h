// The scope of a block or of one loop pass, made only when its statements could tell it from the
// enclosing scope.
//
// Invariant: a scope is left unmade ("deferred") only when the statements that run directly in it
// (through `if`, `switch` and loop headers, but not inside nested blocks or bodies) declare
// nothing and use neither `factory` nor `eval`, and when the enclosing scope is no instance's
// member scope (whose methods a lookup would otherwise find before the script's classes). Such a
// scope would stay empty, and looking names up through it finds what the enclosing scope finds.
// A deferred scope still takes its identifier and its factory's at entry, loads the angle unit
// its factory would have had and raises the collect flag at its end, so identifiers, angles and
// collections come out as if it had been made. Whenever code from elsewhere may run in the
// current scope (a pause, an external lock), MakeDeferredScopesReal makes it with its reserved
// identifiers first.
// A factory about to change while its deferred scopes cannot become current (code of a callee
// runs in a scope below them) has each of them made at once, with the content it would have had,
// but made current only when the scope it was deferred in is current again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CScriptWalkerTokenTypes.hpp"
#include "lang/line_ast.h"
#include "script/context.h"
#include "script/factory.h"
#include "script/root_context.h"

class IScriptWalker;
struct CallFrame;

// One block, loop pass or call (call_frame.h) whose scope is deferred.
struct DeferredScope {
  CContext* outer = nullptr;   // the scope that was current at entry
  std::int32_t scopeId = 0;    // the reserved identifiers
  std::int32_t factoryId = 0;
  CContext* made = nullptr;    // the scope once made real, else null
  CContext* prepared = nullptr; // made before a change it must not see, not yet current
  CallFrame* frame = nullptr;  // a call's frame, whose slots are the scope's parameters
  std::uint64_t framesBefore = 0;  // a call's: the unmade frames' bits when it was deferred
};

// A stack of deferred scopes whose push, which every loop pass and call makes, is inline: its
// storage only grows, out of line, and entries above the top are left as they were.
class CDeferredScopeStack {
public:
  // The new top entry, as an earlier push left it: the caller sets every field.
  [[gnu::always_inline]] DeferredScope& Push() {
    if (count_ == capacity_) [[unlikely]] Grow();
    return storage_[count_++];
  }
  void pop_back() { --count_; }
  DeferredScope& back() { return storage_[count_ - 1]; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  DeferredScope& operator[](std::size_t i) { return storage_[i]; }
  DeferredScope* begin() { return storage_.data(); }
  DeferredScope* end() { return storage_.data() + count_; }

private:
  [[gnu::noinline]] void Grow() {
    storage_.resize(storage_.size() * 2 + 16);
    capacity_ = storage_.size();
  }

  std::vector<DeferredScope> storage_;
  std::size_t capacity_ = 0;  // storage_.size(), which the push would otherwise divide out
  std::size_t count_ = 0;
};

// The walker's deferred scopes, outermost first.
class CDeferredScopes {
public:
  // current is the walker's current-scope slot: the walker's SetCurrentScope only stores the
  // scope and calls MakePreparedCurrentIn, so a pass scope that left nothing made or prepared
  // restores the slot itself, without a call through the walker's interface.
  explicit CDeferredScopes(CContext*& current) : current_(current) {}
  CDeferredScopes(const CDeferredScopes&) = delete;
  CDeferredScopes& operator=(const CDeferredScopes&) = delete;

  // Makes real every deferred scope entered from the current scope on (older ones lie below a
  // scope made since, such as a call's, where nothing can reach them); the innermost becomes
  // current.
  void MakeReal(IScriptWalker& walker);
  // The same when those scopes' factories would have been copies of factory.
  void MakeRealBeforeChangeOf(IScriptWalker& walker, const CFactory* factory);
  // The filter bits of the parameters of the calls whose scopes are deferred and unmade: a name
  // with none of them is none of their parameters.
  std::uint64_t UnmadeFrameBits() const { return unmadeFrameBits_; }
  bool HasUnmadeFrames() const { return unmadeFrames_ != 0; }
  // Called when scope has become current: the deferred scopes entered from it that were made
  // while it was not current become current in turn.
  void MakePreparedCurrentIn(IScriptWalker& walker, const CContext* scope) {
    if (prepared_ && !entries_.empty() && entries_.back().prepared && entries_.back().outer == scope)
      MakeReal(walker);
  }

private:
  friend class CPassScope;
  friend class CCallFrameScope;
  friend class CBlockFrameScope;
  friend class CCallFrames;
  // A scope deferred in outer (the current scope), with its identifiers taken now.
  // A frame's too, with the unmade frames' bits before it.
  void Defer(CContext* outer, CallFrame* frame = nullptr, std::uint64_t framesBefore = 0) {
    DeferredScope& entry = entries_.Push();
    entry.outer = outer;
    CContext::ReserveChildIds(entry.scopeId, entry.factoryId);
    entry.made = nullptr;
    entry.prepared = nullptr;
    entry.frame = frame;
    entry.framesBefore = framesBefore;
    // The angle unit of the factory the scope would have had: a copy of the enclosing one's.
    const CFactory* content = outer->GetFactoryContent();
    g_useDegrees = content ? content->useDegrees : false;
  }
  // A call's or a block's scope deferred in outer, its parameters and locals in the frame's
  // slots, their names' bits; the frame's function, null for a block's, is set.
  void DeferFrame(CContext* outer, CallFrame* frame, std::uint64_t bits) {
    Defer(outer, frame, unmadeFrameBits_);
    unmadeFrameBits_ |= bits;
    ++unmadeFrames_;
  }
  // What ends, at the end of an unmade deferred scope: a pass's or a block's scope, which has no
  // frame, or a block's, a call's or a method's frame.
  enum class Ending { kPass, kBlockFrame, kCallFrame, kMethodFrame };
  // Ends the innermost deferred scope when it stayed unmade and none is prepared, and then the
  // scope it was deferred in is current again (SetCurrentScope would find nothing to make
  // current); false, changing nothing, otherwise. A call's frame ends without loading the angle
  // unit again: its entry loaded the enclosing scope's, and nothing that runs in a call's unmade
  // frame changes it (its body touches no object, and any code that could makes the frame's scope
  // first). A block's frame runs any statement of the block, which may set a factory's unit; a
  // method's frame had the unit of its instance's member scope.
  template <Ending kEnding>
  bool EndUnmade() {
    if (prepared_ != 0 || entries_.back().made) return false;
    const DeferredScope& entry = entries_.back();
    CContext* outer = entry.outer;
    if constexpr (kEnding != Ending::kPass) LeaveUnmadeFrameOf(entry);
    entries_.pop_back();
    // What popping the scope would have asked for.
    if (g_rootContext) g_rootContext->SetCollectFlag();
    current_ = outer;
    if constexpr (kEnding != Ending::kCallFrame) LoadAngleUnit(outer);
    return true;
  }
  // Makes, without making it current, every deferred scope whose factory would have been a copy
  // of factory.
  void PrepareBelow(const CFactory* factory);
  // Takes a call's entry, still unmade, out of the unmade frames (it ends, or is made now).
  void LeaveUnmadeFrame(const DeferredScope& entry) {
    if (entry.frame) LeaveUnmadeFrameOf(entry);
  }
  // The same for an entry known to be a frame's.
  void LeaveUnmadeFrameOf(const DeferredScope& entry) {
    unmadeFrameBits_ = entry.framesBefore;
    --unmadeFrames_;
  }
  // Ends the innermost deferred scope that was made or prepared: pops it, and gives the scope it
  // was deferred in, which was current when it was made.
  CContext* EndMade();
  // Makes the scope of an entry below parent (a method's below its instance's member scope): a
  // call's with its parameters bound to its frame's slots, where they stay.
  static CContext* MakeScopeOf(DeferredScope& entry, CContext* parent);

  CContext*& current_;
  CDeferredScopeStack entries_;
  std::size_t prepared_ = 0;  // entries prepared and not yet current
  std::uint64_t unmadeFrameBits_ = 0;
  std::size_t unmadeFrames_ = 0;  // call entries neither made nor prepared
};

// Lives for a block or loop pass: makes its scope current, or defers it.
class CPassScope {
public:
  // statements is the BLOCK node, or the statement that is a loop's body; deferred is the
  // walker's own. Inline, as is the end of a scope left unmade: every loop pass comes here.
  CPassScope(IScriptWalker& walker, CDeferredScopes& deferred, const LineAST* statements)
      : walker_(walker), deferred_(deferred) {
    CContext* outer = deferred.current_;
    // An instance's member scope finds its methods before the script's classes, a scope below it
    // the classes first: only a real scope keeps that order.
    if (NeedsOwnScope(statements) || outer->self) {
      MakeOwnScope(outer);
      return;
    }
    deferred.Defer(outer);
  }
  ~CPassScope() {
    if (scope_ || !deferred_.EndUnmade<CDeferredScopes::Ending::kPass>()) EndMadeScope();
  }
  CPassScope(const CPassScope&) = delete;
  CPassScope& operator=(const CPassScope&) = delete;

  // What a loop pass's scope is for, given the loop's body: nothing when the body is a block,
  // which has a scope of its own when it needs one, and which the pass's own scope then only
  // lies around (nothing runs in it but the block's statement prologue), so it is never made
  // for that; else the body.
  static const LineAST* PassStatements(const LineAST* body) {
    return body && body->NodeType() == CScriptWalkerTokenTypes::BLOCK ? nullptr : body;
  }
  // Whether the statements of the node could tell a scope of their own from the enclosing one
  // (worked out once, kept in the node).
  static bool NeedsOwnScope(const LineAST* statements) {
    if (!statements) return false;  // a missing body runs nothing
    if (!(statements->interpreterFlags & kScopeNeedKnown)) WorkOutScopeNeed(*statements);
    return (statements->interpreterFlags & kScopeNeeded) != 0;
  }

  // Whether the statement or expression, or anything below it, declares a name or uses `factory`
  // or `eval` in the scope it runs in (a nested block or body never does: it has its own).
  static bool ReachesScope(const LineAST& node);

private:
  // The node's flags: whether its scope need is worked out, and the answer.
  static constexpr std::uint8_t kScopeNeedKnown = 1;
  static constexpr std::uint8_t kScopeNeeded = 2;
  // Sets the node's flags.
  static void WorkOutScopeNeed(const LineAST& statements);
  // Makes the scope below outer at once and makes it current.
  void MakeOwnScope(CContext* outer);
  // The end of a scope that was made, at once or later, or prepared.
  void EndMadeScope();

  IScriptWalker& walker_;
  CDeferredScopes& deferred_;
  CContext* scope_ = nullptr;  // the scope made at once; null when deferred
};
