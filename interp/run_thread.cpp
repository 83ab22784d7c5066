// The run thread: one whole run of a script document, and the reset before each run and at close.
#include <new>
#include <system_error>

#include "interp/execution_control.h"

#include "interp/memory_reserve.h"
#include "interp/run_error_text.h"
#include "interp/script_walker.h"
#include "lang/script_parsing.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/script_random.h"
#include "script/simulation_time.h"
#include "script/source_position.h"

namespace {

constexpr const wchar_t* kBanner = L"Orrikan version 1,5,0,3\r\n\r\n";
constexpr platform::Milliseconds kCloseTimeoutMs = 10000;

// A step of a run's end that needs memory. After an out-of-memory error there may be none even
// with the reserve given back (another thread may have taken it first): the step is left out
// and the run still ends, rather than the exception ending the program.
template <class Step>
void IfMemoryAllows(Step&& step) noexcept {
  try {
    step();
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

bool CExecutionControl::StartRunThread(std::int32_t fileIndex, std::map<std::int32_t, std::wstring> editorTexts) {
  // The command has reaped the last run thread already; a thread handle is never overwritten.
  if (runThread_.joinable()) return false;
  editorTexts_ = std::move(editorTexts);
  runThreadEnded_.Reset();
  try {
    runThread_ = platform::StackThread(kScriptThreadStackBytes, [this, fileIndex] { RunThreadProc(fileIndex); });
  } catch (const std::system_error&) {
    runThreadEnded_.Set();
    return false;
  }
  return true;
}

void CExecutionControl::RunThreadProc(std::int32_t fileIndex) {
  s_onRunThread = true;
  s_executingScript = true;
  RunScript(fileIndex);
  runThreadEnded_.Set();
}

void CExecutionControl::RunScript(std::int32_t fileIndex) {
  {
    // A Pause or a Stop may have come before this thread got here: a pending pause breaks at the
    // first statement and a pending stop ends the run there. Returning would leave the state 3 or
    // 5 with no thread to end it.
    CMutexLock lock(g_runStateMutex);
    const int state = runState_.load();
    if (state != kRunRunning && state != kRunSingleStep && state != kRunPauseRequested && state != kRunStopRequested)
      return;
  }
  std::unique_lock scriptLock(scriptMutex_);
  runScriptLock_ = &scriptLock;
  ResetRun(true);
  // The last run's data is let go: the reserve an out-of-memory line is made from is held again.
  ScriptMemoryReserve().Take();
  // From now on the view draws only the frames that the script waits for.
  SetViewRendering(false, false);

  bool failed = false;
  std::wstring message;
  try {
    ClearStaleWakeUps();
    if (!Aborting()) {
      WriteOutput(kOutputPane, kBanner, true);
      WriteOutput(kImmediatePane, L"", true);
    }
    root_.Clear();
    // Every run draws a new sequence of rand numbers on its own thread.
    SeedScriptRandomFromClock();
    RefreshInspectView();
    PrepareRenderView();
    // The run's lights take the device indexes after the scene's four default lights.
    g_nextLightIndex = 4;
    ClearCurrentLineMarks();
    {
      std::wstring folder = FolderOf(host_.GetFileName(fileIndex));
      std::lock_guard lock(scriptFolderMutex_);
      scriptFolder_ = std::move(folder);
    }
    ResetCameraForDocument(fileIndex);
    includeStream_ = std::make_unique<CIncludeTokenStream>(this, this);
    const SyntaxTree tree = ParseDocument(*includeStream_, fileIndex);
    if (tree) {
      // Kept before it runs, so data tips work after a failed or stopped run too; an empty tree
      // is never kept.
      keptTree_ = tree;
      Walker().SetCurrentScope(&root_);
      Walker().Program(tree);
    }
  } catch (...) {
    failed = true;
    message = CurrentExceptionLine();
  }

  // Once the program closes (abort), nothing is written or shown.
  if (!Aborting()) {
    IfMemoryAllows([&] {
      if (failed) {
        ShowSourcePosition(SourcePosition{g_sourceLine.load(), g_sourceColumn.load(), g_sourceFileIndex.load()},
                           kIndicatorError);
      } else {
        message = GetMessageText(kMsgScriptReady);
      }
      RefreshInspectView();
    });
    WriteEndLine(kOutputPane, message);
  }
  IfMemoryAllows([&] { HandBackRenderView(); });
  lastRunSucceeded_.store(!failed);
  includeStream_.reset();
  runScriptLock_ = nullptr;
  scriptLock.unlock();

  CMutexLock lock(g_runStateMutex);
  SetRunStateLocked(kRunIdle);
  lock.Unlock();
  IfMemoryAllows([&] { AnnounceRunState(); });
}

void CExecutionControl::ClearStaleWakeUps() {
  CMutexLock lock(g_runStateMutex);
  // The stop event of a stopped run stays set until the next run, and a Start that raced with a
  // stop may have left a continue behind; either would end this run's first pause at once.
  continueEvent_.Reset();
  // A Stop given before this thread started has set the state and the event together; the event
  // must stay, or a breakpoint on the first statement would wait in spite of the stop.
  if (runState_.load() != kRunStopRequested) stopEvent_.Reset();
}

bool CExecutionControl::ResetRun(bool prepare) {
  CMutexLock lock(g_runStateMutex);
  const int state = runState_.load();
  const bool endsReplay = state == kRunReplay || state == kRunReplayPaused;
  if (endsReplay) SetRunStateLocked(kRunReplayStopRequested);
  lock.Unlock();
  if (endsReplay) AnnounceRunState();
  if (!prepare) {
    // An immediate line may be starting while the state still reads idle: it sees the abort too.
    if (runState_.load() != kRunIdle || immediateThread_.joinable()) {
      abortEvent_.Set();
      aborting_.store(true, std::memory_order_relaxed);
      OnStop();
    }
    // A thread that has not ended may still use the root context, the tree and the events: then
    // nothing below is freed (the caller keeps the control allocated).
    if (!ReapThreads(kCloseTimeoutMs)) return false;
    if (state != kRunIdle) CloseViewCapture();
  }
  SetViewRendering(false, false);
  root_.Clear();
  keptTree_ = SyntaxTree();
  host_.RemoveAllGraphPanes();
  RefreshInspectView();
  host_.PurgeFileIndexes();
  // Only the close takes its abort back. A run that starts never does: the program may be closing
  // while this thread gets going, and the run must then end without writing anything.
  if (!prepare) {
    aborting_.store(false, std::memory_order_relaxed);
    abortEvent_.Reset();
  }
  syncMode_.store(2);
  return true;
}
