// The frame of a script function's call whose scope is left unmade, as a block's or a loop pass's
// is (see pass_scope.h): the arguments lie in the frame's slots, then the local variables as they
// are declared, and the body reads them from there.
//
// Invariant: a call's scope is deferred only for a body that reads its parameters and locals and
// nothing else by name, apart from the functions it calls by name, and that runs no code but such
// bodies: its statements are declarations of locals (directly in the body, each name once),
// expressions, `if`, `return` and blocks that need no scope; its expressions literals, parameters,
// locals declared by an earlier statement, operators, `?:` and calls by name (worked out once, on
// the first call: script_walker_frames.cpp). No call is deferred in an instance's member scope,
// where lookups take another order. While a frame is unmade, therefore, only frame bodies run,
// all of it in the scope the outermost unmade call was made from; each of them reads its own
// parameters and locals from its frame, and any other name is looked up from that scope unless
// one of the deferred parameters or locals could have it (the walker checks the name's filter bit
// against theirs first). Everything else that could look at scopes or make one (a call that is
// not a frame's, a pause, an external lock, a block that needs a scope) first makes every
// deferred scope real (CDeferredScopes::MakeReal): a frame's with its parameters bound to the
// frame's slots, which stay where they are, so that the body, reading a made frame's parameters
// by lookup, finds the same values, and the locals declared so far moved into its variables,
// where the body then finds them. A deferred call still takes its identifiers at entry and raises
// the collect flag at its end, so identifiers and collections come out as if its scope had been
// made; the values in the slots are counted, so a collection between statements keeps their
// objects.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "interp/pass_scope.h"
#include "lang/line_ast.h"
#include "script/context.h"
#include "script/run_services.h"
#include "script/user_function.h"
#include "script/value.h"

struct CallFrame {
  // A function with more parameters and locals is called with a scope made at once.
  static constexpr std::size_t kSlots = 8;
  value slots[kSlots];
  const CUserFunction* function = nullptr;
  std::uint32_t declared = 0;     // the locals declared so far, in the slots after the parameters'
  const LineAST* body = nullptr;  // the function's body
  CContext* scope = nullptr;      // the call's scope once made real, else null
};

// The walker's call frames, innermost last. A call nests at most 21 deep (CCallDepth), so they
// never move while they are in use.
class CCallFrames {
public:
  static constexpr std::size_t kFrames = 24;
  bool HasRoom() const { return count_ < kFrames; }
  // The innermost frame when the body running is its and it is unmade, else null.
  CallFrame* UnmadeRunning(const LineAST* body) const {
    CallFrame* frame = innermost_;
    return frame && frame->body == body && !frame->scope ? frame : nullptr;
  }

private:
  friend class CCallFrameScope;
  std::array<CallFrame, kFrames> frames_;
  std::size_t count_ = 0;
  CallFrame* innermost_ = nullptr;  // the innermost frame entered; null when there is none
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
  CCallFrameScope(IScriptWalker& walker, CDeferredScopes& deferred, CCallFrames& frames)
      : walker_(walker), deferred_(deferred), frames_(frames), frame_(frames.frames_[frames.count_]) {
    ++frames.count_;
  }
  ~CCallFrameScope();
  CCallFrameScope(const CCallFrameScope&) = delete;
  CCallFrameScope& operator=(const CCallFrameScope&) = delete;

  // The slot the next argument goes to: at most CallFrame::kSlots of them.
  value& NextArgument() { return frame_.slots[arguments_++]; }
  std::span<const value> Arguments() const { return {frame_.slots, arguments_}; }
  // The call's body runs in the frame (CScriptWalker::RunsInFrame) from the current scope.
  void Enter(const CUserFunction& function);

private:
  // Pops the scope, made or not, and empties the frame.
  void End();

  IScriptWalker& walker_;
  CDeferredScopes& deferred_;
  CCallFrames& frames_;
  CallFrame& frame_;
  std::size_t arguments_ = 0;
  CallFrame* outerFrame_ = nullptr;  // the innermost frame entered before this one
  bool entered_ = false;
};

// Inline: every such call comes here.
[[gnu::always_inline]] inline void CCallFrameScope::Enter(const CUserFunction& function) {
  const std::size_t parameters = function.GetParameterNames().size();
  for (std::size_t i = parameters; i < arguments_; ++i) frame_.slots[i] = value();
  frame_.function = &function;
  // A body that runs in a frame is a LineAST (CScriptWalker::RunsInFrame).
  frame_.body = static_cast<const LineAST*>(function.GetBody().get());
  // The scope's identifiers first, then the arguments, as a call's scope takes them.
  deferred_.DeferFrame(deferred_.current_, &frame_, function.GetFrameBits());
  outerFrame_ = frames_.innermost_;
  frames_.innermost_ = &frame_;
  entered_ = true;
  const std::size_t bound = std::min(parameters, arguments_);
  for (std::size_t i = 0; i < bound; ++i) frame_.slots[i].DerefInPlace();
}

[[gnu::always_inline]] inline CCallFrameScope::~CCallFrameScope() {
  if (entered_) {
    End();
  } else {
    for (std::size_t i = 0; i < arguments_; ++i) frame_.slots[i] = value();
  }
  --frames_.count_;
}

[[gnu::always_inline]] inline void CCallFrameScope::End() {
  if (!deferred_.EndUnmade()) {
    walker_.SetCurrentScope(deferred_.EndMade());
    // The scope now current: a deferred one may have been made in it.
    LoadAngleUnit(walker_.GetCurrentScope());
  }
  // A made scope emptied the slots as it went; one by one, as a scope empties its parameters.
  const std::size_t count = frame_.function->GetParameterNames().size() + frame_.declared;
  for (std::size_t i = 0; i < count; ++i) frame_.slots[i] = value();
  frame_.declared = 0;
  frame_.scope = nullptr;
  frames_.innermost_ = outerFrame_;
}
