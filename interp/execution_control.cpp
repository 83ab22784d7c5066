#include "interp/execution_control.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "interp/eval_text.h"
#include "interp/script_walker.h"
#include "mechanics/simulator.h"
#include "scene/graph.h"
#include "scene/scene.h"
#include "scene/texture.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"

namespace {

// Whether a file of that name exists (relative names against the process's current folder).
bool FileExists(const std::wstring& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(platform::WideToUtf8(name)), error);
}

std::wstring Trimmed(const std::wstring& name) {
  const auto first = name.find_first_not_of(L' ');
  if (first == std::wstring::npos) return L"";
  return name.substr(first, name.find_last_not_of(L' ') - first + 1);
}

}  // namespace

thread_local bool CExecutionControl::s_onRunThread = false;

// --- Lifetime ------------------------------------------------------------------------------------

CExecutionControl::Ptr CExecutionControl::Create(IExecutionHost& host) { return Ptr(new CExecutionControl(host)); }

CExecutionControl::CExecutionControl(IExecutionHost& host)
    : host_(host), root_(*this) {
  SetBreakpointFilter(host.GetBreakpointSet());
  SeedCookies();
  root_.Start();
}

CExecutionControl::~CExecutionControl() {
  WithdrawAbortEventFromView();
  keptTree_ = SyntaxTree();
  root_.Stop();
}

void CExecutionControl::Closer::operator()(CExecutionControl* control) const {
  if (control == nullptr) return;
  if (control->ResetRun(false) && control->ReapThreads(platform::kInfinite)) {
    delete control;
    return;
  }
  // A script thread is stuck in work that polls neither the abort nor the stop request. It still
  // owns the root context, the walker and the events, so they stay allocated; the thread must go
  // on without its owner, and it writes nothing once the abort event is set.
  if (control->runThread_.joinable()) control->runThread_.detach();
  if (control->immediateThread_.joinable()) control->immediateThread_.detach();
  if (control->replayThread_.joinable()) control->replayThread_.detach();
}

CScriptWalker& CExecutionControl::Walker() { return *static_cast<CScriptWalker*>(root_.GetWalker()); }

IScriptWalker* CExecutionControl::CreateWalker(CContext* root) {
  auto* walker = new CScriptWalker(root);
  walker->SetStatementHook(this);
  return walker;
}

CScriptObject* CExecutionControl::CreateScene() { return new CScene; }

CScriptObject* CExecutionControl::CreateSimulator() { return new CSimulator; }

CScriptObject* CExecutionControl::CreateTexture(const std::wstring& resolvedPath, const std::wstring& name) {
  return new CTexture(resolvedPath, name);
}

void CExecutionControl::SampleGraph(CScriptObject* graph, CContext* context, int modeMask) {
  if (CGraph* g = graph->AsGraph()) g->SampleSeries(context, modeMask);
}

void CExecutionControl::ResetDrawingScale() { g_sceneScale = 1.0f; }

bool CExecutionControl::ReapThreads(platform::Milliseconds timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto remaining = [&]() -> platform::Milliseconds {
    if (timeoutMs == platform::kInfinite) return platform::kInfinite;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<platform::Milliseconds>(left.count()) : 0;
  };
  if (runThread_.joinable()) {
    if (runThreadEnded_.Wait(remaining()) != platform::WaitResult::Signalled) return false;
    runThread_.join();
  }
  if (immediateThread_.joinable()) {
    if (immediateEnded_.Wait(remaining()) != platform::WaitResult::Signalled) return false;
    immediateThread_.join();
  }
  if (replayThread_.joinable()) {
    if (replayThreadEnded_.Wait(remaining()) != platform::WaitResult::Signalled) return false;
    replayThread_.join();
  }
  return true;
}

// --- Commands and state --------------------------------------------------------------------------

bool CExecutionControl::Start(std::int32_t fileIndex) { return RunCommandOn(RunCommand::Start, fileIndex, {}); }

bool CExecutionControl::Step(std::int32_t fileIndex) { return RunCommandOn(RunCommand::Step, fileIndex, {}); }

bool CExecutionControl::StepToCursor(std::int32_t fileIndex, const SourcePosition& target) {
  return RunCommandOn(RunCommand::StepToCursor, fileIndex, target);
}

bool CExecutionControl::OnPause() { return RunCommandOn(RunCommand::Pause, -1, {}); }

bool CExecutionControl::OnStop() { return RunCommandOn(RunCommand::Stop, -1, {}); }

bool CExecutionControl::StartReplay() { return RunCommandOn(RunCommand::StartReplay, -1, {}); }

bool CExecutionControl::OnPauseReplay() { return RunCommandOn(RunCommand::PauseReplay, -1, {}); }

bool CExecutionControl::OnStopReplay() { return RunCommandOn(RunCommand::StopReplay, -1, {}); }

bool CExecutionControl::RunCommandOn(RunCommand command, std::int32_t fileIndex, const SourcePosition& target) {
  // Before a new run or replay: the editors' texts are taken, and the last run and replay threads
  // (which wrote the idle state as their last change) are reaped, all without the run-state
  // mutex, so that neither the host nor those threads' last steps can ever wait for this thread's
  // hold on it.
  std::optional<std::map<std::int32_t, std::wstring>> editorTexts;
  const RunCommandEffect expected = ApplyRunCommand(command, runState_.load());
  if (expected.startRunThread || expected.startReplayThread) {
    if (expected.startRunThread) editorTexts = host_.SnapshotEditorTexts();
    WaitForRunEnd(platform::kInfinite);
    WaitForReplayEnd(platform::kInfinite);
  }
  CMutexLock lock(g_runStateMutex);
  const RunCommandEffect effect = ApplyRunCommand(command, runState_.load());
  if (!effect.acts) return false;
  if (effect.startRunThread) {
    // The state became idle only after the command looked (a run or a line just ended): the
    // command counts as given while the script still ran, when it did nothing.
    if (!editorTexts) return false;
    if (!StartRunThread(fileIndex, std::move(*editorTexts))) return false;
  }
  // Likewise for a replay: a replay thread that has not been reaped is still ending.
  if (effect.startReplayThread) {
    if (!expected.startReplayThread || replayThread_.joinable()) return false;
    if (!StartReplayThread()) return false;
  }
  switch (effect.target) {
    case RunToTargetChange::Keep: break;
    case RunToTargetChange::Clear: SetRunToTargetLocked(SourcePosition()); break;
    case RunToTargetChange::ClearLine: {
      SourcePosition kept = runToTarget_;
      kept.line = -1;
      SetRunToTargetLocked(kept);
      break;
    }
    case RunToTargetChange::Set: SetRunToTargetLocked(target); break;
  }
  // The state changes before the event is set, and both before the mutex is released, so that a
  // woken thread finds the new state.
  SetRunStateLocked(effect.newState);
  if (effect.setContinue) continueEvent_.Set();
  if (effect.setStop) stopEvent_.Set();
  lock.Unlock();
  AnnounceRunState();
  return true;
}

void CExecutionControl::SetRunStateLocked(int state) { runState_.store(state); }

void CExecutionControl::SetRunToTargetLocked(const SourcePosition& target) {
  runToTarget_ = target;
  runToSet_.store(target.line != -1, std::memory_order_relaxed);
}

void CExecutionControl::AnnounceRunState() {
  { std::lock_guard lock(stateWaitMutex_); }
  stateChanged_.notify_all();
  if (Aborting()) return;
  // What the script printed is on show when the user sees it stand still.
  host_.FlushOutput();
  host_.OnRunStateChanged(runState_.load());
}

std::wstring CExecutionControl::GetStatusText() const { return RunStateStatusText(runState_.load()); }

SourcePosition CExecutionControl::GetRunToTarget() const {
  CMutexLock lock(g_runStateMutex);
  return runToTarget_;
}

bool CExecutionControl::WaitForRunState(const std::function<bool(int)>& test, platform::Milliseconds timeoutMs) const {
  std::unique_lock lock(stateWaitMutex_);
  const auto satisfied = [&] { return test(runState_.load()); };
  if (timeoutMs == platform::kInfinite) {
    stateChanged_.wait(lock, satisfied);
    return true;
  }
  return stateChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), satisfied);
}

bool CExecutionControl::WaitForRunEnd(platform::Milliseconds timeoutMs) {
  return JoinWhenEnded(runThread_, runThreadEnded_, timeoutMs);
}

// --- Output --------------------------------------------------------------------------------------

void CExecutionControl::WriteOutput(int pane, const std::wstring& text, bool clearFirst) {
  host_.WriteOutput(pane, text, clearFirst);
}

void CExecutionControl::WriteEndLine(int pane, const std::wstring& line) noexcept {
  if (Aborting()) return;
  try {
    WriteOutput(pane, line + L"\r\n", false);
  } catch (const std::bad_alloc&) {
  }
}

// --- Files ---------------------------------------------------------------------------------------

std::wstring CExecutionControl::ResolveScriptPath(const std::wstring& fileName) {
  const std::wstring name = Trimmed(fileName);
  if (name.empty()) return L"";
  if (FileExists(name)) return name;
  std::wstring folder;
  {
    std::lock_guard lock(scriptFolderMutex_);
    folder = scriptFolder_;
  }
  const std::wstring candidate = folder + L"/" + name;
  return FileExists(candidate) ? candidate : L"";
}

void CExecutionControl::IncludeFile(const std::wstring& fileName, int line, int column) {
  // Include errors point at the #include line.
  SetSourcePosition(g_sourceFileIndex, line, column);
  if (!includeStream_) throw CError(kMsgIncludingNotPossible);
  const std::wstring path = ResolveScriptPath(fileName);
  if (path.empty()) throw CError(kMsgCannotFindFile, fileName);
  includeStream_->PushInclude(host_.GetFileIndex(path), true);
}

void CExecutionControl::OnLexerEndOfFile() {
  // Only the lexers of a run's include stream have this host: texts parsed on their own (immediate
  // lines, eval, external text) never reach the run's include stack.
  if (includeStream_) includeStream_->PopInclude();
}

std::optional<std::wstring> CExecutionControl::GetOpenDocumentText(const std::wstring& documentName) {
  for (const auto& [fileIndex, text] : editorTexts_) {
    if (host_.GetFileName(fileIndex) == documentName) return text;
  }
  return std::nullopt;
}

std::wstring CExecutionControl::FolderOf(const std::wstring& documentName) {
  // Paths keep their '/' separators; a name without one is its own folder, as the program always
  // had it (a relative name without folder is then found in the current folder).
  const auto slash = documentName.find_last_of(L'/');
  return slash == std::wstring::npos ? documentName : documentName.substr(0, slash);
}

// --- Eval ----------------------------------------------------------------------------------------

value CExecutionControl::Eval(const std::vector<std::wstring>& texts, CContext* callingScope) {
  return EvaluateTexts(Walker(), texts, callingScope);
}
