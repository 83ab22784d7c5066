// The external lock: code from outside the script thread (a client of the automation server, the
// event of an automation object) runs script code only while the script thread stands still at a
// safe point, or while no script runs at all.
//
// The hand-over is a pair of manual events: the safe point sets "granted" and waits for "resume";
// the user-interface thread, which serves its events meanwhile, notices the grant, runs the
// external code and sets "resume" with the last unlock.
#include <chrono>
#include <ctime>

#include "interp/execution_control.h"
#include "interp/run_error_text.h"
#include "interp/script_walker.h"
#include "lang/script_parsing.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/member_ref.h"
#include "script/script_random.h"
#include "script/source_position.h"
#include "script/variant_conversion.h"

namespace {

// A new cookie from the calling (user-interface) thread's generator: 1 to 32768, never 0.
int NextCookie() { return NextScriptRandom() + 1; }

}  // namespace

thread_local bool CExecutionControl::s_executingScript = false;
thread_local bool CExecutionControl::s_evaluatingExternal = false;

void CExecutionControl::SeedCookies() {
  SeedScriptRandom(static_cast<std::uint32_t>(std::time(nullptr) % 32767));
}

int CExecutionControl::GrantIdleLockLocked() {
  savedRunState_ = kRunIdle;
  grantedBetweenStatements_ = true;
  lockCookie_ = NextCookie();
  lockCount_ = 1;
  SetRunStateLocked(kRunExternal);
  lockGrantedEvent_.Set();
  return lockCookie_;
}

void CExecutionControl::CancelPendingLockLocked() {
  lockCookie_ = 0;
  lockCount_ = 0;
  // A safe point may have granted it just now: it must not wait for an unlock that never comes.
  if (lockGrantedEvent_.IsSet()) {
    lockGrantedEvent_.Reset();
    if (safePointWaiting_) resumeEvent_.Set();
  }
}

int CExecutionControl::ExternalLock(int cookie, platform::Milliseconds timeoutMs) {
  CMutexLock lock(g_runStateMutex);
  if (lockCookie_ != 0 ? cookie != lockCookie_ : cookie != 0) return 0;
  if (lockGrantedEvent_.IsSet()) {
    ++lockCount_;
    return lockCookie_;
  }
  lockCookie_ = 0;
  lockCount_ = 0;
  const int state = runState_.load();
  if (state == kRunIdle) {
    const int granted = GrantIdleLockLocked();
    lock.Unlock();
    AnnounceRunState();
    return granted;
  }
  if (state != kRunRunning && state != kRunBreak) return 0;
  savedRunState_ = state;
  const int pending = lockCookie_ = NextCookie();
  lock.Unlock();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const bool alive = host_.PumpEvents();
    lock.Lock();
    // Another call ended the pending lock (an unlock with its cookie, its owner gone).
    if (lockCookie_ != pending) return 0;
    if (!alive || abortEvent_.IsSet() || stopEvent_.IsSet()) {
      CancelPendingLockLocked();
      return 0;
    }
    if (lockGrantedEvent_.IsSet()) {
      ++lockCount_;
      savedRunState_ = runState_.load();
      SetRunStateLocked(kRunExternal);
      lock.Unlock();
      AnnounceRunState();
      return pending;
    }
    // The run ended without passing another safe point: nothing is left to wait for.
    if (runState_.load() == kRunIdle) {
      lockCookie_ = 0;
      const int granted = GrantIdleLockLocked();
      lock.Unlock();
      AnnounceRunState();
      return granted;
    }
    if (timeoutMs != platform::kInfinite && std::chrono::steady_clock::now() >= deadline) {
      CancelPendingLockLocked();
      return 0;
    }
    lock.Unlock();
  }
}

bool CExecutionControl::ExternalUnlock(int cookie) {
  CMutexLock lock(g_runStateMutex);
  if (cookie != lockCookie_) return false;
  if (lockCount_ > 0 && lockGrantedEvent_.IsSet()) {
    if (--lockCount_ > 0) return false;
    // A Stop given while the lock was held ends the held run too: its safe point wakes for it.
    const bool stopsRun = runState_.load() == kRunStopRequested && savedRunState_ != kRunIdle;
    SetRunStateLocked(stopsRun ? kRunStopRequested : savedRunState_);
    lockCookie_ = 0;
    lockGrantedEvent_.Reset();
    // Only a waiting safe point may be resumed: a resume left set with nobody waiting would end
    // the next grant before its owner has even seen it.
    if (safePointWaiting_) resumeEvent_.Set();
    lock.Unlock();
    AnnounceRunState();
    return true;
  }
  // Pending or counted out: the lock is simply forgotten; the run state was never changed.
  CancelPendingLockLocked();
  return false;
}

bool CExecutionControl::ReleaseExternalLock(int cookie) {
  CMutexLock lock(g_runStateMutex);
  if (cookie == 0 || cookie != lockCookie_) return false;
  if (lockGrantedEvent_.IsSet() && lockCount_ > 0) lockCount_ = 1;
  lock.Unlock();
  ExternalUnlock(cookie);
  return true;
}

bool CExecutionControl::SyncExternalLock(int mode) { return SyncExternalLockAt(mode, false); }

bool CExecutionControl::SyncExternalLockAt(int mode, bool betweenStatements) {
  // Every statement passes here: without a request nothing needs the mutex.
  if (mode == -1 && (syncMode_.load() != 2 || lockCookie_.load() == 0)) return false;
  // External code runs in the scope where the script stands.
  if (lockCookie_.load() != 0) {
    if (IScriptWalker* walker = root_.GetWalker()) walker->MakeDeferredScopesReal();
  }
  CMutexLock lock(g_runStateMutex);
  if (mode == 0 || mode == 1 || mode == 2) {
    syncMode_.store(mode);
    if (mode == 0) return false;
  } else if (syncMode_.load() != 2) {
    return false;
  }
  if (lockCookie_ == 0 || lockGrantedEvent_.IsSet()) return false;
  const int granted = lockCookie_;
  // A resume from an earlier lock must not end this wait; the grant is made under the mutex so
  // that a pending request that gives up sees it and lets this thread go.
  resumeEvent_.Reset();
  safePointWaiting_ = true;
  grantedBetweenStatements_ = betweenStatements && mode == -1;
  lockGrantedEvent_.Set();
  lock.Unlock();
  // What the script printed is shown before the external code writes its own.
  host_.FlushOutput();
  // The pumping request notices the grant after its next event; this is one.
  host_.PostToUiThread([] {});

  int woken;
  {
    // The external code runs script statements on another thread meanwhile.
    std::unique_lock<std::mutex>* held = s_onRunThread ? runScriptLock_ : nullptr;
    if (held) held->unlock();
    woken = platform::WaitForAny({&abortEvent_, &stopEvent_, &resumeEvent_});
    if (held) held->lock();
  }
  lock.Lock();
  resumeEvent_.Reset();
  lockGrantedEvent_.Reset();
  safePointWaiting_ = false;
  // A new request may already be pending with its own cookie; only this grant's is forgotten.
  if (lockCookie_ == granted) {
    lockCookie_ = 0;
    lockCount_ = 0;
  }
  if (woken != 2) return false;
  if (syncMode_.load() == 1) syncMode_.store(0);
  return true;
}

bool CExecutionControl::EvaluateExternal(std::wstring& errorText, int cookie, const std::wstring& text,
                                         platform::CVariant& result) {
  // Served events may bring another evaluation; it would wait for the script mutex this thread holds.
  if (text.empty() || Aborting() || !lockGrantedEvent_.IsSet() || externalEvaluating_) return false;
  {
    CMutexLock lock(g_runStateMutex);
    if (runState_.load() == kRunStopRequested || cookie != lockCookie_) return false;
    externalMayCollect_ = grantedBetweenStatements_;
  }
  // The held run thread gave up its hold at the safe point; it takes it back only after this.
  std::unique_lock scriptLock(scriptMutex_);
  const auto now = std::chrono::steady_clock::now();
  externalDeadline_ = now + std::chrono::seconds(kExternalEvaluationLimitS);
  externalNextServe_ = now;
  externalStatements_ = 0;
  externalExpired_ = false;
  externalEndRequested_.store(false);
  externalEvaluating_ = true;
  const bool wasExternal = std::exchange(s_evaluatingExternal, true);
  const bool failed = WalkExternalText(errorText, text, result);
  s_evaluatingExternal = wasExternal;
  externalEvaluating_ = false;
  MarkViewDirty();
  return failed;
}

bool CExecutionControl::WalkExternalText(std::wstring& errorText, const std::wstring& text,
                                         platform::CVariant& result) {
  const bool wasExecuting = std::exchange(s_executingScript, true);
  bool failed = false;
  {
    CSourcePositionKeeper keeper;
    try {
      SetSourcePosition(kExternalFileIndex, -1, -1);
      const SyntaxTree tree = ParseText(text, kExternalFileIndex);
      if (tree) result = ToVariant(Walker().Program(tree));
      // Long work cut short by the limit may have been the last statement: no statement after it
      // raised the error.
      if (externalExpired_) throw CError(kMsgExternalEvaluationTooLong, kExternalEvaluationLimitS);
    } catch (...) {
      errorText += CurrentExceptionLine();
      result = platform::CVariant();
      failed = true;
    }
  }
  s_executingScript = wasExecuting;
  return failed;
}

void CExecutionControl::EndExternalEvaluation() {
  if (externalEvaluating_) externalEndRequested_.store(true);
}

void CExecutionControl::ReportEventError() {
  // An event has nobody to answer to: the error would be lost without the output pane.
  WriteEndLine(kOutputPane, CurrentExceptionLine());
}

value CExecutionControl::CallReportingErrors(const value& function, const ValueList& args) {
  const bool wasExecuting = std::exchange(s_executingScript, true);
  // A handler called inside an external evaluation may come in the middle of one of its
  // statements (a call that waits for another program serves events): its statements neither
  // collect nor serve events.
  const bool wasExternal = std::exchange(s_evaluatingExternal, false);
  value result;
  {
    CSourcePositionKeeper keeper;
    try {
      CMemberRef::Call(args, function.GetMemberRef(), result, &root_);
    } catch (...) {
      result = value();
      ReportEventError();
    }
  }
  s_evaluatingExternal = wasExternal;
  s_executingScript = wasExecuting;
  return result;
}

value CExecutionControl::CallScriptFunction(int cookie, const value& function, const ValueList& args) {
  if (Aborting() || !lockGrantedEvent_.IsSet()) return value();
  {
    CMutexLock lock(g_runStateMutex);
    if (runState_.load() == kRunStopRequested || cookie != lockCookie_) return value();
  }
  std::unique_lock scriptLock(scriptMutex_);
  value result = CallReportingErrors(function, args);
  MarkViewDirty();
  return result;
}

value CExecutionControl::CallEventHandler(const std::function<bool(value& handler)>& lookup,
                                          const std::vector<platform::CVariant>& arguments) {
  value handler;
  if (!lookup(handler)) return value();
  // This thread already executes script code (the event came during its own call): waiting for a
  // safe point that this very thread would have to reach could never end.
  if (s_executingScript) {
    value result = CallReportingErrors(handler, FromVariants(arguments));
    MarkViewDirty();
    return result;
  }

  const int cookie = ExternalLock(0);
  if (cookie == 0) return value();
  value result;
  // The script may have replaced or removed the handler before it stood still.
  if (lookup(handler)) {
    try {
      result = CallScriptFunction(cookie, handler, FromVariants(arguments));
    } catch (...) {
      // Converting the arguments can fail (nesting too deep): the event is dropped, the lock kept
      // no longer than the call.
      ReportEventError();
    }
  }
  ExternalUnlock(cookie);
  return result;
}
