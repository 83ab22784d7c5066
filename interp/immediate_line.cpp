// The immediate line: one line typed into the immediate pane, executed on a thread of its own
// while no script runs or while the run is paused, in the scope where the run stands.
#include <new>
#include <system_error>
#include <utility>

#include "interp/execution_control.h"
#include "interp/run_error_text.h"
#include "interp/script_walker.h"
#include "lang/script_parsing.h"
#include "script/global_mutexes.h"
#include "script/source_position.h"

bool CExecutionControl::ExecuteImmediate(const std::wstring& line) {
  if (line.empty()) return false;
  CMutexLock lock(g_runStateMutex);
  const int state = runState_.load();
  if (state != kRunIdle && state != kRunBreak) return false;
  if (immediateThread_.joinable()) {
    // A line that has not finished yet is still starting (its state is not 6 yet): this one goes.
    if (!immediateEnded_.IsSet()) return false;
    immediateThread_.join();
  }
  immediateEnded_.Reset();
  try {
    // The pane's line becomes a complete statement.
    immediateThread_ = platform::StackThread(kScriptThreadStackBytes, [this, text = line + L";"] {
      RunImmediate(text);
      immediateEnded_.Set();
    });
  } catch (const std::system_error&) {
    immediateEnded_.Set();
    return false;
  }
  return true;
}

bool CExecutionControl::WaitForImmediateEnd(platform::Milliseconds timeoutMs) {
  return JoinWhenEnded(immediateThread_, immediateEnded_, timeoutMs);
}

void CExecutionControl::RunImmediate(const std::wstring& text) {
  if (text.empty() || Aborting()) return;
  int remembered;
  {
    CMutexLock lock(g_runStateMutex);
    remembered = runState_.load();
    if (remembered != kRunIdle && remembered != kRunBreak) return;
    SetRunStateLocked(kRunImmediate);
    immediateIdle_.Reset();
  }
  AnnounceRunState();

  // Waits until a paused run thread really waits in the hook (it may still be showing the line),
  // and keeps it waiting until this line is done: never two threads in the walker.
  std::unique_lock scriptLock(scriptMutex_);
  const bool wasExecuting = std::exchange(s_executingScript, true);
  std::wstring message;
  try {
    SetSourcePosition(kImmediateFileIndex, -1, -1);
    const SyntaxTree tree = ParseText(text, kImmediateFileIndex);
    if (tree) message = Walker().Program(tree).ToString();
  } catch (...) {
    message = CurrentExceptionLine();
  }
  s_executingScript = wasExecuting;
  if (!Aborting()) {
    try {
      RefreshInspectView();
    } catch (const std::bad_alloc&) {
      // Out of memory: the line below matters more than the inspect view.
    }
    WriteEndLine(kImmediatePane, message);
    MarkViewDirty();
  }

  CMutexLock lock(g_runStateMutex);
  // A Stop during a line over a paused run is meant for the run too: state 5 and the stop event
  // stay, and the run thread, which woke on the event, ends with "User stop" once this line is
  // done. Otherwise the state found at the start comes back.
  if (runState_.load() == kRunImmediate || remembered == kRunIdle) {
    stopEvent_.Reset();
    SetRunStateLocked(remembered);
  }
  immediateIdle_.Set();
  lock.Unlock();
  scriptLock.unlock();
  AnnounceRunState();
}
