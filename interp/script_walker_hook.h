// The statement hook: what the executing walker calls before every statement it runs, so that
// execution control can stop at breakpoints, pause, single-step and end a run on request.
//
// The common case is a statement that nothing concerns. The walker asks IsQuietAt, inline, and
// skips the hook for it: one relaxed load of the hook's attention word (a bit for each kind of
// pending request, and one for breakpoints anywhere), and only while there are breakpoints a test
// of the line in the breakpoint filter. A hook that keeps no attention word (the default) has its
// "always" bit set and gets every statement.
#pragma once

#include <atomic>
#include <cstdint>

#include "interp/breakpoint_set.h"
#include "lang/line_ast.h"

// The bits of the attention word: one for each source of work the full hook must do, set while
// that source has something pending. The word is zero only when a statement may pass unseen.
class CAttentionWord {
public:
  static constexpr std::uint32_t kAlways = 1;  // the hook has no common path
  static constexpr std::uint32_t kRunState = 2;  // the run state is not plain running
  static constexpr std::uint32_t kExternalLock = 4;  // an external lock is pending or granted
  static constexpr std::uint32_t kRunTo = 8;  // a run-to-cursor target is set
  static constexpr std::uint32_t kAborting = 16;  // the program is closing
  // The hook's breakpoint set has a breakpoint on some line (CBreakpointSet::Watch): alone, it
  // asks only for the test of the statement's line in the set's filter.
  static constexpr std::uint32_t kBreakpoints = 32;

  // Whether no bit is set. A relaxed load: a request made on another thread is seen within a few
  // statements, which is all a request ever promised.
  [[gnu::always_inline]] bool IsClear() const { return Bits() == 0; }
  // The bits, loaded as IsClear loads them.
  [[gnu::always_inline]] std::uint32_t Bits() const { return bits_.load(std::memory_order_relaxed); }
  void Set(std::uint32_t bit, bool on) {
    if (on) {
      bits_.fetch_or(bit);
    } else {
      bits_.fetch_and(~bit);
    }
  }

private:
  std::atomic<std::uint32_t> bits_{kAlways};
};

// An atomic value whose state also shows in one bit of an attention word: the bit is set while the
// value differs from kQuiet. It reads and writes as the atomic it replaces.
//
// Writers may race (a close and a command, say); each store therefore sets the bit from the value
// it reads back, until the value no longer changes under it. All of it sequentially consistent,
// so whichever store comes last, the bit ends up matching the value: never clear while the value
// asks for attention.
template <typename T, T kQuiet>
class CAttentionAtomic {
public:
  CAttentionAtomic(CAttentionWord& word, std::uint32_t bit, T initial) : word_(word), bit_(bit), value_(initial) {
    word_.Set(bit_, initial != kQuiet);
  }
  CAttentionAtomic(const CAttentionAtomic&) = delete;
  CAttentionAtomic& operator=(const CAttentionAtomic&) = delete;

  T load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
  operator T() const { return value_.load(); }
  // The order asked for is a floor: the store is always sequentially consistent (see above).
  void store(T newValue, std::memory_order /*order*/ = std::memory_order_seq_cst) {
    value_.store(newValue);
    for (;;) {
      const bool pending = value_.load() != kQuiet;
      word_.Set(bit_, pending);
      if ((value_.load() != kQuiet) == pending) return;
    }
  }
  T operator=(T newValue) {
    store(newValue);
    return newValue;
  }

private:
  CAttentionWord& word_;
  const std::uint32_t bit_;
  std::atomic<T> value_;
};

class IStatementHook {
public:
  virtual ~IStatementHook() { SetBreakpointFilter(nullptr); }
  // Called on the script thread with the position of the statement about to run, before the
  // walker makes it the current source position. May block (a pause) or throw (a stop request).
  virtual void OnStatement(const SourcePosition& position) = 0;

  // Whether the statement at the position may run without OnStatement: nothing is pending and
  // its line has no breakpoint. False whenever in doubt.
  [[gnu::always_inline]] bool IsQuietAt(std::int32_t fileIndex, std::int32_t line) const {
    return IsQuietAtFilterBit(CBreakpointSet::FilterBit(fileIndex, line));
  }
  // The same for a statement that keeps its line's filter bit (CBreakpointSet::FilterBit).
  [[gnu::always_inline]] bool IsQuietAtFilterBit(std::uint32_t filterBit) const {
    const std::uint32_t bits = attention_.Bits();
    if (bits == 0) [[likely]]
      return true;
    // Breakpoints somewhere and nothing else: the line's own. The bit implies a breakpoint set
    // (only the set that SetBreakpointFilter watches sets it).
    return bits == CAttentionWord::kBreakpoints && !breakpoints_->MayHaveAt(filterBit);
  }
  // However quiet the statements, the walker calls OnStatement at least once in this many, so
  // that work due by time (a collection) gets its turn.
  static constexpr int kStatementsPerFullHook = 1024;

protected:
  // The breakpoints the common path tests lines against; with a set, the hook gets a common
  // path (its other bits permitting), without one every statement. The set outlives the hook, or
  // the hook sets another (or none) first: the set keeps the word's kBreakpoints bit until then.
  void SetBreakpointFilter(const CBreakpointSet* breakpoints) {
    // Every statement to the full path while the set changes.
    attention_.Set(CAttentionWord::kAlways, true);
    if (breakpoints_) breakpoints_->Unwatch(attention_);
    breakpoints_ = breakpoints;
    if (breakpoints_) breakpoints_->Watch(attention_);
    attention_.Set(CAttentionWord::kAlways, breakpoints == nullptr);
  }

  // The sources of requests mirror themselves here (CAttentionAtomic); kAlways is
  // SetBreakpointFilter's alone, and kBreakpoints the set's it watches.
  CAttentionWord attention_;

private:
  const CBreakpointSet* breakpoints_ = nullptr;
};
