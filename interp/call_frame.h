// The frame of a script function's call, or of a block's run, whose scope is left unmade, as a
// loop pass's is (see pass_scope.h): a call's arguments lie in the frame's slots, then the local
// variables as they are declared, and the statements read them from there.
//
// Invariant: a call's scope is deferred only for a body that reads its parameters and locals and
// nothing else by name, apart from the functions it calls by name, and that runs no code but such
// bodies: its statements are declarations of locals (directly in the body, each name once),
// expressions, `if`, `return` and blocks that need no scope; its expressions literals, parameters,
// locals declared by an earlier statement, operators, `?:` and calls by name. A block's scope is
// deferred so only when it needs a scope for nothing but its own declarations (directly in it,
// each name once), runs no loop or block that needs a scope, and reads its locals only through
// names it can mark, after their declarations, never through a callee's name or an expression
// its rule runs (both worked out once: script_walker_frames.cpp). Neither is deferred in an
// instance's member scope, where lookups take another order. While a frame is unmade, therefore,
// nothing but frame bodies and a block's own statements runs in the scope the frame was entered
// from; each reads its own parameters and locals from the innermost frame, and any other name is
// looked up from that scope unless one of the unmade frames could have it (the walker checks a
// callee's filter bit against theirs first). Everything else that could look at scopes or make
// one (a call that is not a frame's, a built-in's, a pause, an external lock, a block that needs
// a scope) first makes every deferred scope real (CDeferredScopes::MakeReal): a call's with its
// parameters bound to the frame's slots, which stay where they are, so that the body, reading a
// made frame's parameters by lookup, finds the same values; any frame's with the locals declared
// so far moved into its variables, where the statements then find them. A deferred frame still
// takes its identifiers at entry and raises the collect flag at its end, so identifiers and
// collections come out as if its scope had been made; the values in the slots are counted, so a
// collection between statements keeps their objects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "interp/pass_scope.h"
#include "lang/line_ast.h"
#include "lang/line_node_cache.h"
#include "script/context.h"
#include "script/run_services.h"
#include "script/user_function.h"
#include "script/value.h"

struct CallFrame {
  // A function with more parameters and locals is called with a scope made at once.
  static constexpr std::size_t kSlots = 8;
  value slots[kSlots];
  const CUserFunction* function = nullptr;  // null for a block's frame
  std::uint32_t parameters = 0;   // the parameters' slots, first
  std::uint32_t declared = 0;     // the locals declared so far, in the slots after the parameters'
  const LineAST* body = nullptr;  // the function's body, or the block
  CContext* scope = nullptr;      // the call's scope once made real, else null
  // A method's call: the member scope of its instance, which its scope is made below; else null.
  CContext* members = nullptr;
  // A method's call whose instance a plain variable holds, read without a hold of the call's own
  // (CScriptWalker::EvaluateMemberCall): while the frame is unmade nothing can assign that
  // variable, since its body assigns only its instance's fields and anything else first makes
  // the scope. The scope, made, takes the hold (instanceHold) until the frame ends.
  CScriptObject* unheldInstance = nullptr;
  value instanceHold;
};

// The walker's call frames, innermost last. A call nests at most 21 deep (CCallDepth), so they
// never move while they are in use. They know their walker and its deferred scopes, so that a
// frame's scope, which lives for every call, keeps one reference instead of three.
class CCallFrames {
public:
  CCallFrames(IScriptWalker& walker, CDeferredScopes& deferred) : walker_(walker), deferred_(deferred) {}
  CCallFrames(const CCallFrames&) = delete;
  CCallFrames& operator=(const CCallFrames&) = delete;

  static constexpr std::size_t kFrames = 24;
  bool HasRoom() const { return count_ < kFrames; }
  // The innermost frame when the body running is its and it is unmade, else null.
  CallFrame* UnmadeRunning(const LineAST* body) const {
    CallFrame* frame = innermost_;
    return frame->body == body && !frame->scope ? frame : nullptr;
  }

private:
  friend class CCallFrameScope;
  friend class CBlockFrameScope;
  // Enters the frame, its function (null for a block's), parameter count and body set: defers its
  // scope in the current one, with the bits of its names, and makes it the innermost frame;
  // gives the innermost frame before it.
  CallFrame* Begin(CallFrame& frame, const CUserFunction* function, std::uint32_t parameters, const LineAST* body,
                   std::uint64_t bits);
  // Pops the scope of the frame that the walker entered last, made or not, and empties the frame;
  // outer becomes the innermost frame again. kEnding: whether the frame is a call's or a block's.
  template <CDeferredScopes::Ending kEnding>
  [[gnu::always_inline]] void End(CallFrame& frame, CallFrame* outer);

  IScriptWalker& walker_;
  CDeferredScopes& deferred_;
  std::array<CallFrame, kFrames> frames_;
  std::size_t count_ = 0;
  // Stands for no frame, so that the innermost one is never null: its body is null, and a body
  // asked about (a node's frame body) never is.
  CallFrame outside_;
  CallFrame* innermost_ = &outside_;  // the innermost frame entered; outside_ when there is none
};

// Lives for one call of a script function that takes its arguments in a frame: claims the next
// frame, whose slots take the arguments as they are evaluated (the caller checks that there is
// room). A call whose body runs in a frame then enters it: the arguments are bound (dereferenced,
// missing ones empty, surplus ones dropped, as a scope binds them) and the call's scope deferred
// in the current one; at the end it pops whichever scope that became. Any other call reads the
// arguments from the slots, and the frame is given back at the end. Every slot of a frame not in
// use is empty.
class CCallFrameScope {
public:
  explicit CCallFrameScope(CCallFrames& frames) : frames_(frames), frame_(frames.frames_[frames.count_]) {
    ++frames.count_;
  }
  ~CCallFrameScope();
  CCallFrameScope(const CCallFrameScope&) = delete;
  CCallFrameScope& operator=(const CCallFrameScope&) = delete;

  // The slot the next argument goes to: at most CallFrame::kSlots of them.
  value& NextArgument() { return frame_.slots[arguments_++]; }
  std::span<const value> Arguments() const { return {frame_.slots, arguments_}; }
  // Once entered: the function's body, prepared.
  LineNodeCache& Body() const { return *body_; }
  // The call's body runs in the frame (CScriptWalker::RunsInFrame) from the current scope.
  void Enter(const CUserFunction& function);
  // The call of a method whose body runs in a method frame (CScriptWalker::RunsInMethodFrame),
  // for the instance whose member scope members is: as Enter, with the scope, once made, below
  // members, and the angle unit its factory copy would have while the body runs. unheld: the
  // instance, when the call holds it not (CallFrame::unheldInstance), else null.
  void EnterMethod(const CUserFunction& method, CContext* members, CScriptObject* unheld);

private:
  // The end of a method's frame, out of line: the calls of functions, inline, stay small.
  [[gnu::noinline]] void EndMethod() {
    frames_.End<CDeferredScopes::Ending::kMethodFrame>(frame_, outerFrame_);
    // After the scope, as the call's own copy of the instance went after the call.
    frame_.unheldInstance = nullptr;
    frame_.instanceHold.ResetQuietly();
  }

  CCallFrames& frames_;
  CallFrame& frame_;
  std::size_t arguments_ = 0;
  CallFrame* outerFrame_ = nullptr;  // the innermost frame entered before this one
  LineNodeCache* body_ = nullptr;  // once entered: the function's body, prepared; null before
};

// Inline: every such call comes here.
[[gnu::always_inline]] inline void CCallFrameScope::Enter(const CUserFunction& function) {
  const std::size_t parameters = function.GetParameterNameCount();
  // The arguments bound in one pass: each dereferenced, surplus ones dropped (missing ones are
  // empty already). A call's scope takes its identifiers before it binds them, but neither step
  // takes one or runs code, so the order shows to nothing.
  for (std::size_t i = 0; i < arguments_; ++i) {
    if (i < parameters) [[likely]]
      frame_.slots[i].DerefInPlace();
    else
      frame_.slots[i].ResetQuietly();
  }
  // A body that runs in a frame is prepared (CScriptWalker::RunsInFrame); the function keeps its
  // names' bits. Entered once begun: a scope that could not be deferred has nothing to pop.
  LineNodeCache* body = static_cast<LineNodeCache*>(function.GetFrameBody());
  outerFrame_ = frames_.Begin(frame_, &function, static_cast<std::uint32_t>(parameters), body->node,
                              function.GetFrameBits());
  body_ = body;
}

[[gnu::always_inline]] inline void CCallFrameScope::EnterMethod(const CUserFunction& method, CContext* members,
                                                                CScriptObject* unheld) {
  Enter(method);
  frame_.members = members;
  frame_.unheldInstance = unheld;
  // What the call's scope below the member scope would load: the unit of the factory it copies.
  LoadAngleUnit(members);
}

[[gnu::always_inline]] inline CCallFrameScope::~CCallFrameScope() {
  if (body_) {
    if (frame_.members) [[unlikely]]
      EndMethod();
    else
      frames_.End<CDeferredScopes::Ending::kCallFrame>(frame_, outerFrame_);
  } else {
    for (std::size_t i = 0; i < arguments_; ++i) frame_.slots[i].ResetQuietly();
  }
  --frames_.count_;
}

[[gnu::always_inline]] inline CallFrame* CCallFrames::Begin(CallFrame& frame, const CUserFunction* function,
                                                            std::uint32_t parameters, const LineAST* body,
                                                            std::uint64_t bits) {
  // A frame not in use has no members (End empties them).
  frame.function = function;
  frame.parameters = parameters;
  frame.body = body;
  deferred_.DeferFrame(deferred_.current_, &frame, bits);
  CallFrame* outer = innermost_;
  innermost_ = &frame;
  return outer;
}

template <CDeferredScopes::Ending kEnding>
[[gnu::always_inline]] inline void CCallFrames::End(CallFrame& frame, CallFrame* outer) {
  if (!deferred_.EndUnmade<kEnding>()) {
    walker_.SetCurrentScope(deferred_.EndMade());
    // The scope now current: a deferred one may have been made in it.
    LoadAngleUnit(walker_.GetCurrentScope());
  }
  // A made scope emptied the slots as it went; one by one, as a scope empties its parameters.
  value* const end = frame.slots + frame.parameters + frame.declared;
  for (value* slot = frame.slots; slot != end; ++slot) slot->ResetQuietly();
  frame.declared = 0;
  frame.scope = nullptr;
  frame.members = nullptr;
  innermost_ = outer;
}

// Lives for one run of a block whose locals live in a frame (script_walker_frames.cpp): its
// scope deferred in the current one as a call's is, the locals in the slots of a frame of its own
// as they are declared. The caller checks that there is room.
class CBlockFrameScope {
public:
  CBlockFrameScope(CCallFrames& frames, const LineAST* block, std::uint64_t localBits)
      : frames_(frames), frame_(frames.frames_[frames.count_]),
        outerFrame_(frames.Begin(frame_, nullptr, 0, block, localBits)) {
    ++frames.count_;
  }
  ~CBlockFrameScope() {
    frames_.End<CDeferredScopes::Ending::kBlockFrame>(frame_, outerFrame_);
    --frames_.count_;
  }
  CBlockFrameScope(const CBlockFrameScope&) = delete;
  CBlockFrameScope& operator=(const CBlockFrameScope&) = delete;

private:
  CCallFrames& frames_;
  CallFrame& frame_;
  CallFrame* outerFrame_;
};
