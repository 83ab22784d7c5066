// The statement hook and the safe points: where a run pauses, steps, stops and (later) hands the
// interpreter to an external client; and the editor and inspect-pane services they use.
#include <chrono>

#include "interp/eval_text.h"
#include "interp/execution_control.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/source_position.h"

namespace {

// Gives up the run thread's hold on script execution for as long as it waits in the hook, so that
// an immediate line can run meanwhile; takes it back, after such a line has ended, on every way out.
class CScriptLockRelease {
public:
  explicit CScriptLockRelease(std::unique_lock<std::mutex>* lock) : lock_(lock) {
    if (lock_) lock_->unlock();
  }
  ~CScriptLockRelease() {
    if (lock_) lock_->lock();
  }
  CScriptLockRelease(const CScriptLockRelease&) = delete;
  CScriptLockRelease& operator=(const CScriptLockRelease&) = delete;

private:
  std::unique_lock<std::mutex>* lock_;
};

}  // namespace

void CExecutionControl::RaiseUserStop(const SourcePosition& position) {
  // The walker makes a statement's position current only after the hook let it run; the stop
  // names the statement where it happened, not the one before.
  SetSourcePosition(position.fileIndex, position.line, position.column);
  throw CError(kMsgUserStop);
}

void CExecutionControl::OnStatement(const SourcePosition& position) {
  if (Aborting()) RaiseUserStop(position);
  if (s_onRunThread) CollectGarbageWhenDue();
  if (s_evaluatingExternal) OnExternalStatement(position);
  SyncExternalLockAt(-1, true);

  CMutexLock lock(g_runStateMutex);
  int state = runState_.load();
  // An immediate line or external code runs without breaks.
  if (state == kRunImmediate || state == kRunExternal) return;
  // Only the run thread waits here. Eval text has its own line numbers, which are not lines of the
  // calling file: breakpoints and the run-to line do not apply to it.
  if (s_onRunThread && !IsEvaluatingText()) {
    if (state == kRunPauseRequested || IsBreakpoint(position)) state = kRunBreak;
    if (runToTarget_.line != -1 && runToTarget_.line == position.line &&
        runToTarget_.fileIndex == position.fileIndex) {
      SourcePosition reached = runToTarget_;
      reached.line = -1;
      SetRunToTargetLocked(reached);
      state = kRunBreak;
    }
  }
  if (state == kRunRunning) return;
  if (state == kRunSingleStep && s_onRunThread) state = kRunBreak;
  if (state == kRunStopRequested) RaiseUserStop(position);
  if (state != kRunBreak || !s_onRunThread) return;
  SetRunStateLocked(kRunBreak);
  lock.Unlock();
  AnnounceRunState();
  PauseAt(position);
}

void CExecutionControl::PauseAt(const SourcePosition& position) {
  // The immediate pane runs its lines in the scope where the run stands.
  if (IScriptWalker* walker = root_.GetWalker()) walker->MakeDeferredScopesReal();
  ShowSourcePosition(position, kIndicatorCurrentLine);
  RefreshInspectView();
  // While paused the view draws on its own whenever the picture is flagged dirty.
  SetViewRendering(true, true);
  int woken;
  {
    CScriptLockRelease release(runScriptLock_);
    // Abort before stop before continue when several are set.
    woken = platform::WaitForAny({&abortEvent_, &stopEvent_, &continueEvent_});
    // A Stop given during an immediate line wakes this thread while the line still runs, or has
    // not even started executing: going on now would leave the line to run on with nobody to
    // stop it. The line first ends (it sees the stop itself).
    immediateIdle_.Wait();
  }
  SetViewRendering(false, false);
  ShowSourcePosition(position, kIndicatorNone);

  CMutexLock lock(g_runStateMutex);
  if (woken == 0 || woken == 1 || runState_.load() == kRunStopRequested) RaiseUserStop(position);
  // Start and Step to cursor made the state 1, Step 4; Step keeps a second continue for the next
  // statement's break.
  if (runState_.load() != kRunSingleStep) continueEvent_.Reset();
}

void CExecutionControl::CollectGarbageWhenDue() {
  // Between statements nothing uncounted is in flight on this thread, so collecting here cannot
  // free an object the script is using: the timer's collection may come at any of them, and so
  // may one that many new objects call for.
  if (!root_.GetCollectFlag()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastCollection_ < std::chrono::seconds(1) && !root_.IsCollectionDueByCount()) return;
  lastCollection_ = now;
  root_.CollectGarbage();
}

void CExecutionControl::OnExternalStatement(const SourcePosition& position) {
  // The held script stands where a collection of its own could come, and this thread is between
  // statements too; a script held in the middle of long work may hold objects uncounted.
  if (externalMayCollect_) CollectGarbageWhenDue();
  // The clock is read only now and then: most statements take well under a microsecond.
  constexpr unsigned kStatementsPerLook = 256;
  if (!ExternalEvaluationMustEnd(++externalStatements_ % kStatementsPerLook == 0)) return;
  SetSourcePosition(position.fileIndex, position.line, position.column);
  if (externalExpired_) throw CError(kMsgExternalEvaluationTooLong, kExternalEvaluationLimitS);
  throw CError(kMsgUserStop);
}

bool CExecutionControl::ExternalEvaluationMustEnd(bool lookAtClock) {
  if (lookAtClock && !externalExpired_) {
    const auto now = std::chrono::steady_clock::now();
    externalExpired_ = now >= externalDeadline_;
    // The evaluation holds the user-interface thread: Stop, the program's close and the bus's
    // other callers are heard only here. A Stop shows in the run state, which the caller reads.
    constexpr auto kServePeriod = std::chrono::milliseconds(50);
    if (!externalExpired_ && now >= externalNextServe_) {
      externalNextServe_ = now + kServePeriod;
      host_.ServeEvents();
    }
  }
  return externalExpired_ || externalEndRequested_.load();
}

bool CExecutionControl::IsStopRequested() {
  if (Aborting()) return true;
  // Long work inside an external evaluation ends as its statements do; the statement after it
  // raises the error.
  if (s_evaluatingExternal && ExternalEvaluationMustEnd(true)) return true;
  SyncExternalLock(-1);
  return runState_.load() == kRunStopRequested;
}

bool CExecutionControl::IsBreakpoint(const SourcePosition& position) {
  if (Aborting()) return false;
  return host_.HasBreakpoint(position.fileIndex, position.line);
}

void CExecutionControl::ShowSourcePosition(const SourcePosition& position, int kind) {
  if (Aborting()) return;
  host_.ShowSourcePosition(position, kind);
}

void CExecutionControl::ClearCurrentLineMarks() {
  if (Aborting()) return;
  host_.ClearCurrentLineMarks();
}

void CExecutionControl::RefreshInspectView() {
  if (Aborting()) return;
  host_.RefreshInspectView([this](IInspectTree& tree) {
    std::vector<CScriptObject*> expanding;
    // The built-in objects above the variables: the simulator, then the scene.
    for (CScriptObject* builtIn : {root_.GetSimulator(), root_.GetScene()})
      if (builtIn) builtIn->AddInspectItems(tree, 0, L"", expanding, 0, true);
    root_.InspectVariables(tree, 0, expanding, true);
  });
}
