// Execution control: the run state and the user's run commands, the run thread that parses and
// executes a script document, the statement hook where a run pauses, steps and stops, the
// immediate line and `eval`. It needs no window: it reaches the application only through
// IExecutionHost, so the windowed program and the headless runner drive the same code.
//
// Threads: the commands, the waits, ResetRun(false) and the closing of the object belong to one
// controlling thread (the user-interface thread); scripts run on the run thread and the immediate
// thread, one of them at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interp/execution_host.h"
#include "interp/run_state.h"
#include "interp/script_walker_hook.h"
#include "lang/include_token_stream.h"
#include "lang/lexer_host.h"
#include "lang/line_ast.h"
#include "lang/open_documents.h"
#include "platform/sync/stack_thread.h"
#include "platform/sync/sync.h"
#include "script/root_context.h"
#include "script/run_services.h"
#include "script/syntax_tree.h"
#include "script/value.h"

class CScriptWalker;

class CExecutionControl : public ILexerHost, public IRunServices, public IStatementHook, public IOpenDocuments {
public:
  // Closes the control (ResetRun(false)) before it goes. When a script thread has not ended
  // within the close's time-out it may still use everything the control holds, so the control
  // is then left allocated on purpose instead of being freed under the thread's feet.
  struct Closer {
    void operator()(CExecutionControl* control) const;
  };
  using Ptr = std::unique_ptr<CExecutionControl, Closer>;

  // A control whose scripts reach the application through host; starts the root context. The
  // host outlives the control.
  static Ptr Create(IExecutionHost& host);

  CExecutionControl(const CExecutionControl&) = delete;
  CExecutionControl& operator=(const CExecutionControl&) = delete;

  // --- Run commands (controlling thread; each returns at once, true when it acted) ---
  // Idle: a new run of the document with that file index. Break: the paused run goes on. Both
  // forget the run-to-cursor target.
  bool Start(std::int32_t fileIndex);
  // As Start, but the run breaks again at the next statement; only the target's line is cleared.
  bool Step(std::int32_t fileIndex);
  // As Start, but the run breaks at the first statement on the target's line of the target's file.
  bool StepToCursor(std::int32_t fileIndex, const SourcePosition& target);
  // Running: the run breaks at its next statement.
  bool OnPause();
  // Ends the run (or the immediate line, or the external hold) at its next safe point with
  // "User stop"; also before the run thread has reached its first statement.
  bool OnStop();

  // --- Replay of the recorded frames (controlling thread; each returns at once) ---
  // Idle: plays the last run's recording from its first frame on the replay thread. Replay
  // paused: plays on from the frame shown.
  bool StartReplay();
  // Playing: the replay holds at the frame shown.
  bool OnPauseReplay();
  // Playing or paused: the replay ends at its next pass and the state returns to idle.
  bool OnStopReplay();
  // The replay-speed selection, read at every pass (any thread): 0 real time, N >= 1 that many
  // recorded frames per drawn frame, -1 (no selection) keeps the speed used so far.
  void SetReplaySpeed(int speed) { replaySpeed_.store(speed); }
  // Controlling thread: waits until the replay thread (if any) has ended, and reaps it.
  bool WaitForReplayEnd(platform::Milliseconds timeoutMs);

  // --- State (any thread) ---
  int GetRunState() const { return runState_.load(); }
  // Whether the program is closing: nothing more is run, written or shown.
  bool Aborting() const { return abortEvent_.IsSet(); }
  // The status-bar text of the current state.
  std::wstring GetStatusText() const;
  SourcePosition GetRunToTarget() const;
  // Waits until the run state satisfies the test; false when the time ran out first.
  bool WaitForRunState(const std::function<bool(int)>& test, platform::Milliseconds timeoutMs) const;
  // Controlling thread: waits until the run thread (if any) has ended, and reaps it.
  bool WaitForRunEnd(platform::Milliseconds timeoutMs);
  // Set while no run thread exists (a run thread sets it as its last act).
  platform::Waitable& RunThreadEnded() { return runThreadEnded_; }
  // Whether the last run that ended did so without an error.
  bool LastRunSucceeded() const { return lastRunSucceeded_.load(); }
  // The file index of the last run's main document; -1 until a run has started.
  std::int32_t LastRunFileIndex() const { return lastRunFileIndex_.load(); }

  // Forgets the previous run: objects, kept tree, graph panes, forgotten file indexes. prepare is
  // true at the start of every run; false when the program closes, which first ends a run in
  // progress (abort, stop) and waits for it at most 10 s. False when that wait ran out: then
  // nothing was freed, as the run thread may still use it.
  bool ResetRun(bool prepare);

  // --- Statement hook and safe points (script threads) ---
  // Before every statement: stops, pauses at breakpoints, after a pause request, a single step or
  // at the run-to-cursor line, and waits there; raises "User stop" when the run must end.
  void OnStatement(const SourcePosition& position) override;
  // For long work between statements: true when the running script must stop.
  bool IsStopRequested() override;
  // Whether the editor of the position's file has a breakpoint on its line.
  bool IsBreakpoint(const SourcePosition& position);
  // Shows a position in the editor (kind: kIndicatorNone, kIndicatorCurrentLine, kIndicatorError).
  void ShowSourcePosition(const SourcePosition& position, int kind);
  // Removes the indicators of every editor.
  void ClearCurrentLineMarks();
  // Rebuilds the inspect pane from the root context.
  void RefreshInspectView();
  // A safe point for an external client's lock; mode 0, 1 or 2 from the script, -1 from the
  // implicit safe points. True when a lock was granted here and ended.
  bool SyncExternalLock(int mode) override;

  // --- The external lock (external_lock.cpp; controlling thread unless said otherwise) ---
  // Requests the interpreter for code from outside the script thread: cookie 0 asks for a new lock,
  // the held cookie counts one more. Granted at once while idle; while a run goes on, the call
  // serves the host's events until a safe point of the script thread grants it, a stop or the
  // program's end refuses it, or timeoutMs runs out. The granted cookie (1 to 32768), or 0.
  int ExternalLock(int cookie, platform::Milliseconds timeoutMs = platform::kInfinite);
  // Gives back one count of the lock; true when this call ended it (the script goes on).
  bool ExternalUnlock(int cookie);
  // Ends the lock of that cookie whatever its count, pending or granted (its owner is gone);
  // true when there was one.
  bool ReleaseExternalLock(int cookie);
  // Runs text as a program of its own ("External") in the scope where the held script stands,
  // inside the granted lock of that cookie; result receives the last statement's value. True
  // when an error was caught: its text is appended to errorText.
  // While it runs the host's events are served, so a Stop (or an end asked for by
  // EndExternalEvaluation) ends it with "User stop"; it ends by itself with E163 after
  // kExternalEvaluationLimitS. A call made while another evaluation runs is refused (false, no
  // error text): only one evaluation can hold the interpreter.
  bool EvaluateExternal(std::wstring& errorText, int cookie, const std::wstring& text, platform::CVariant& result);
  // The longest an external evaluation runs (s): the bus's default reply time-out, after which its
  // client has given up waiting for the answer.
  static constexpr int kExternalEvaluationLimitS = 25;
  // Whether an external evaluation is in progress (controlling thread).
  bool IsEvaluatingExternal() const { return externalEvaluating_; }
  // Ends the external evaluation in progress at its next statement with "User stop" (its client
  // has gone); nothing when none runs.
  void EndExternalEvaluation();
  // Calls a script function inside the granted lock of that cookie; its result, or empty when it
  // cannot run or fails (the error goes to the output pane).
  value CallScriptFunction(int cookie, const value& function, const ValueList& args);
  // The event of an automation object: see IRunServices.
  value CallEventHandler(const std::function<bool(value& handler)>& lookup,
                         const std::vector<platform::CVariant>& arguments) override;

  // --- Immediate line and eval ---
  // Controlling thread: runs the line as typed (";" appended) on the immediate thread while idle
  // or paused; a line given at any other time, or while another line is starting, is dropped.
  // True when the line was started.
  bool ExecuteImmediate(const std::wstring& line);
  // One immediate line, complete text, on the calling thread: in the paused statement's scope (the
  // root when idle); the value's text or the error, and a line break, go to the immediate pane.
  void RunImmediate(const std::wstring& text);
  // Controlling thread: waits until the immediate thread (if any) has ended, and reaps it.
  bool WaitForImmediateEnd(platform::Milliseconds timeoutMs);
  // `eval` of the texts in the calling scope (see EvaluateTexts): the value of the last statement.
  value Eval(const std::vector<std::wstring>& texts, CContext* callingScope);

  // --- Output ---
  // Queues text for the output pane (0) or the immediate pane (1); any thread.
  void WriteOutput(int pane, const std::wstring& text, bool clearFirst);
  // Queues a top level's last line and a line break, unless the program closes; a line there is
  // no memory for is left out, so nothing leaves the thread that ends with it.
  void WriteEndLine(int pane, const std::wstring& line) noexcept;

  // --- Files ---
  // The name as given when that file exists, else beside the run's main script; "" when neither.
  std::wstring ResolveScriptPath(const std::wstring& fileName) override;
  // `#include` while a run parses: pushes the file, or raises 3070/3071 at the include's position.
  void IncludeFile(const std::wstring& fileName, int line, int column) override;
  // The end of a lexer's text: back to the including file, if any.
  void OnLexerEndOfFile() override;
  // The run's snapshot of the editors: the text of an open document.
  std::optional<std::wstring> GetOpenDocumentText(const std::wstring& documentName) override;

  // The syntax tree of the last run that parsed to a non-empty tree (for data tips; read it while
  // idle or paused).
  const SyntaxTree& GetKeptTree() const { return keptTree_; }
  // The program's root context, the outermost scope of every run.
  CRootContext& GetRootContext() { return root_; }
  // The root context's executing walker.
  CScriptWalker& Walker();

  // --- Services the root context needs of the subsystems above it ---
  IScriptWalker* CreateWalker(CContext* root) override;
  // The built-in `scene`.
  CScriptObject* CreateScene() override;
  CScriptObject* CreateSimulator() override;
  // A texture of the resolved path, named as the script wrote it.
  CScriptObject* CreateTexture(const std::wstring& resolvedPath, const std::wstring& name) override;
  // Made by the host, which sees the scene.
  IClassInstance* CreateClassInstance(std::shared_ptr<CClassDef> definition) override {
    return host_.CreateClassInstance(std::move(definition));
  }
  // The graph empties its window's series in its own reset.
  void ResetGraph(CScriptObject*) override {}
  void SampleGraph(CScriptObject* graph, CContext* context, int modeMask) override;
  // Frees the shared vertex buffers that no object uses.
  void ReleaseUnusedVertexBuffers() override;
  // The scene's drawing scale becomes 1.
  void ResetDrawingScale() override;
  void ClearComTypeCache() override {}
  // `int`, `ddt` and the evaluation points of State equations go to the State (state_services.cpp).
  double Integrate(CState* state, const SyntaxTree& expression) override;
  double Differentiate(CState* state, const SyntaxTree& expression) override;
  void ClearStateStage(CState* state) override;
  void EvaluateState(CState* state) override;

private:
  // Joins a thread once its ended event is set within the time; true when the thread is gone (or
  // never ran). Joining only after the event keeps a time-out from blocking on a running thread.
  template <typename Thread>
  static bool JoinWhenEnded(Thread& thread, platform::Event& ended, platform::Milliseconds timeoutMs) {
    if (!thread.joinable()) return true;
    if (ended.Wait(timeoutMs) != platform::WaitResult::Signalled) return false;
    thread.join();
    return true;
  }

  explicit CExecutionControl(IExecutionHost& host);
  ~CExecutionControl() override;

  // --- Commands and state (execution_control.cpp) ---
  // Applies a command's transition under the run-state mutex, starting the run thread for it.
  bool RunCommandOn(RunCommand command, std::int32_t fileIndex, const SourcePosition& target);
  // Writes the state; the caller holds g_runStateMutex and calls AnnounceRunState after releasing.
  void SetRunStateLocked(int state);
  // Wakes the state's waiters and tells the host (not while the program closes).
  void AnnounceRunState();
  // Joins the script and replay threads that have ended; false when one has not ended within the
  // time.
  bool ReapThreads(platform::Milliseconds timeoutMs);

  // --- The run (run_thread.cpp) ---
  // Starts the run thread over the editors' texts; the caller holds g_runStateMutex and the state
  // is idle.
  bool StartRunThread(std::int32_t fileIndex, std::map<std::int32_t, std::wstring> editorTexts);
  // The run thread's body: one whole run, then the ended event.
  void RunThreadProc(std::int32_t fileIndex);
  // One whole run: banner, parse, execution, the closing line, back to idle.
  void RunScript(std::int32_t fileIndex);
  // Makes a new run start clean: stale stop and continue wake-ups of the last run are dropped,
  // but a Stop given before this thread got here stays.
  void ClearStaleWakeUps();
  // The folder of the document, in which relative file names are looked up.
  static std::wstring FolderOf(const std::wstring& documentName);

  // --- Replay (replay_loop.cpp) ---
  // Starts the replay thread; the caller holds g_runStateMutex and the state is idle.
  bool StartReplayThread();
  // The replay thread's body: the loop, then the ended event.
  void ReplayThreadProc();
  // Plays the recording until it ends or the state leaves replaying and replay paused; then the
  // state returns to idle.
  void ReplayLoop();
  // One pass while playing: applies the frames due at this speed and elapsed time (s) and draws
  // them. False when the recording has run out.
  bool ReplayPass(int& frameIndex, int speed, double elapsed);
  // Real time: how many frames after frameIndex are due by the elapsed time (s); nextTime
  // receives the time of the first frame not due, or -1 when the recording ends first.
  int DueFrameCount(int frameIndex, double elapsed, double& nextTime);

  // --- The render view's steps (render_view_steps.cpp; nothing without a view) ---
  // Switches the view's drawing on or off; dirty also asks for a frame.
  void SetViewRendering(bool enabled, bool dirty);
  // Asks for a frame after code that may have changed the scene.
  void MarkViewDirty();
  // At a run's start: the device objects go and come back, and the shadow check is made.
  void PrepareRenderView();
  // The back view for a run of another document than the last.
  void ResetCameraForDocument(std::int32_t fileIndex);
  // At a run's end: closes a capture and lets the view draw on its own again.
  void HandBackRenderView();
  // Closes a running capture.
  void CloseViewCapture();
  // The view forgets the abort event lent to it at a run's start (the control goes).
  void WithdrawAbortEventFromView();

  // --- The statement hook (statement_hook.cpp) ---
  // The statement is where the user stops the run: its position is the error's.
  [[noreturn]] static void RaiseUserStop(const SourcePosition& position);
  // The pause itself: shows the line, waits for the user, raises "User stop" when asked to.
  void PauseAt(const SourcePosition& position);
  // Collects the objects no longer held, at most once a second.
  void CollectGarbageWhenDue();
  // Before a statement of an external evaluation: collects as a run does when that is safe, ends
  // the evaluation after its time limit or when asked to, and serves the host's events now and then.
  void OnExternalStatement(const SourcePosition& position);
  // Whether the external evaluation must end: its time is up or its end was asked for. With
  // lookAtClock, the time is read and the host's events are served when they are due.
  bool ExternalEvaluationMustEnd(bool lookAtClock);
  // Writes the run-to target and its mirror for the hook's common path; the caller holds
  // g_runStateMutex.
  void SetRunToTargetLocked(const SourcePosition& target);

  // --- The external lock (external_lock.cpp) ---
  // Seeds the user-interface thread's generator, from which the cookies come.
  static void SeedCookies();
  // SyncExternalLock; betweenStatements when the caller is the statement hook, where the script
  // thread holds nothing that a collection could free under it.
  bool SyncExternalLockAt(int mode, bool betweenStatements);
  // EvaluateExternal's body, inside the script mutex: parses and walks the text.
  bool WalkExternalText(std::wstring& errorText, const std::wstring& text, platform::CVariant& result);
  // Grants the lock at once (no script thread to wait for); the caller holds g_runStateMutex.
  int GrantIdleLockLocked();
  // Forgets a pending lock and lets a safe point that already granted it go on; the caller holds
  // g_runStateMutex.
  void CancelPendingLockLocked();
  // Calls the function in the root context on the calling thread; errors go to the output pane.
  value CallReportingErrors(const value& function, const ValueList& args);
  // Inside a catch: writes the error of an event's handling to the output pane.
  void ReportEventError();

  IExecutionHost& host_;
  CRootContext root_;

  // The run state and what it guards (g_runStateMutex); atomic, so that readers need no lock.
  // What the statement hook must look at also shows in its attention word.
  CAttentionAtomic<int, kRunRunning> runState_{attention_, CAttentionWord::kRunState, kRunIdle};
  SourcePosition runToTarget_;             // line -1: none
  // runToTarget_.line != -1, read without the mutex
  CAttentionAtomic<bool, false> runToSet_{attention_, CAttentionWord::kRunTo, false};
  // abortEvent_ is set, read without its lock
  CAttentionAtomic<bool, false> aborting_{attention_, CAttentionWord::kAborting, false};
  std::atomic<int> syncMode_{2};           // the external lock's sync mode
  // Pending or granted external lock; 0: none.
  CAttentionAtomic<int, 0> lockCookie_{attention_, CAttentionWord::kExternalLock, 0};
  int lockCount_ = 0;                      // granted lock calls not yet unlocked
  int savedRunState_ = kRunIdle;           // the state to return to when the lock ends
  bool safePointWaiting_ = false;          // a safe point waits for the lock's end
  // The grant came from a script thread standing between statements, or from no script thread
  // at all: external code may then collect garbage.
  bool grantedBetweenStatements_ = false;
  std::atomic<bool> lastRunSucceeded_{false};

  // Waiting for a state: notified after every change.
  mutable std::mutex stateWaitMutex_;
  mutable std::condition_variable stateChanged_;

  // The five events of execution control; stop, lock-granted, resume and abort reset manually.
  platform::Event stopEvent_{platform::Event::ResetMode::Manual};
  platform::Event continueEvent_{platform::Event::ResetMode::Auto};
  platform::Event lockGrantedEvent_{platform::Event::ResetMode::Manual};
  platform::Event resumeEvent_{platform::Event::ResetMode::Manual};
  platform::Event abortEvent_{platform::Event::ResetMode::Manual};

  // Held by the thread that executes script code: the run thread for its whole run (except while
  // it waits in the hook) and the immediate thread for its line. A line typed while paused thus
  // starts only once the run thread really waits, and the run thread resumes only after the line.
  std::mutex scriptMutex_;
  std::unique_lock<std::mutex>* runScriptLock_ = nullptr;  // the run thread's hold; run thread only

  // Thread handles: controlling thread only. The ended events are set by the threads' last acts.
  // Both threads parse and walk trees as deep as the parser accepts, and evals nest such walks
  // as deep as calls may: their stack is sized for that, not left to the user's stack limit.
  static constexpr std::size_t kScriptThreadStackBytes = std::size_t{64} << 20;
  platform::StackThread runThread_;
  platform::Event runThreadEnded_{platform::Event::ResetMode::Manual, true};
  platform::StackThread immediateThread_;
  platform::Event immediateEnded_{platform::Event::ResetMode::Manual, true};
  std::thread replayThread_;
  platform::Event replayThreadEnded_{platform::Event::ResetMode::Manual, true};
  // The replay-speed selection; -1 before any.
  std::atomic<int> replaySpeed_{-1};
  // Set while no immediate line is under way: reset together with the change to state 6, set once
  // the line has written the state back. A paused run thread that wakes waits for it.
  platform::Event immediateIdle_{platform::Event::ResetMode::Manual, true};

  // The current run: written before the run thread starts or by it.
  std::map<std::int32_t, std::wstring> editorTexts_;    // the editors' texts at Start
  std::unique_ptr<CIncludeTokenStream> includeStream_;  // only while a run is in progress
  SyntaxTree keptTree_;
  // The run's main script folder: the run thread writes it at the run's start, while the
  // user-interface thread may resolve a name against it at any time (a double-click on an output
  // line), so both go through scriptFolderMutex_ (taken alone, never around another lock).
  std::wstring scriptFolder_;
  mutable std::mutex scriptFolderMutex_;
  std::atomic<std::int32_t> lastRunFileIndex_{-1};  // the render view keeps its camera for the same document
  // The run thread's, or the controlling thread's while the run thread is held for external code.
  std::chrono::steady_clock::time_point lastCollection_{};

  // The external evaluation in progress (controlling thread): whether one runs, when it must end,
  // when it next serves the host's events, and the statements since it last looked at the clock.
  bool externalEvaluating_ = false;
  bool externalMayCollect_ = false;
  std::chrono::steady_clock::time_point externalDeadline_{};
  std::chrono::steady_clock::time_point externalNextServe_{};
  unsigned externalStatements_ = 0;
  bool externalExpired_ = false;
  std::atomic<bool> externalEndRequested_{false};

  // Whether the calling thread is the run thread (the only one that waits in the hook).
  static thread_local bool s_onRunThread;
  // Whether the calling thread is executing script code now (run, immediate line, external code).
  static thread_local bool s_executingScript;
  // Whether the calling thread's statements are an external evaluation's own (not those of an
  // event handler called inside it).
  static thread_local bool s_evaluatingExternal;
};
