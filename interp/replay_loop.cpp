// The replay thread: plays the last run's recorded frames back into the objects, at real time or
// at a fixed number of recorded frames per drawn frame, with pause, resume and stop.
//
// Threads: the commands only change the run state; the replay thread reads it without the mutex
// at every pass and writes it (under g_runStateMutex) only at its end. The frames are applied
// under g_sceneMutex (CRootContext::ReplayFrames), so the render thread never draws a half-applied
// frame; the render view is used under g_renderViewMutex, its flags under g_renderStateMutex as
// well, taken in that order.
#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "interp/builtin_functions.h"
#include "interp/execution_control.h"
#include "script/global_mutexes.h"
#include "script/run_services.h"
#include "script/simulation_time.h"

namespace {

using Clock = std::chrono::steady_clock;

// A paused replay looks at the state this often.
constexpr auto kPauseSleep = std::chrono::milliseconds(300);
// A real-time replay waiting for its next frame looks at the state at least this often.
constexpr double kLongestRealTimeWaitS = 0.1;

// The simulation time as a span of the clock, truncated to whole milliseconds.
Clock::duration SimulationTimeSpan() {
  return std::chrono::milliseconds(static_cast<long long>(g_simTime.load() * 1000.0));
}

// Has the render view draw the frame just applied, and a running capture record it.
void DrawReplayFrame() { WaitRenderFrame(true); }

// Only the replay's frames are drawn from now on, and drawn objects start their per-frame history
// again (traces clear their trails).
void PrepareViewForReplay() {
  CMutexLock viewLock(g_renderViewMutex);
  if (!g_renderView) return;
  {
    CMutexLock stateLock(g_renderStateMutex);
    g_renderView->SetRenderingEnabled(false);
  }
  g_renderView->UpdateObjects(true);
}

// A running capture is closed, and the render view draws on its own again (the dirty flag stays).
void RestoreViewAfterReplay() {
  CMutexLock viewLock(g_renderViewMutex);
  if (!g_renderView) return;
  g_renderView->CloseCapture();
  CMutexLock stateLock(g_renderStateMutex);
  g_renderView->SetRenderingEnabled(true);
}

}  // namespace

bool CExecutionControl::StartReplayThread() {
  replayThreadEnded_.Reset();
  try {
    replayThread_ = std::thread([this] { ReplayThreadProc(); });
  } catch (const std::system_error&) {
    replayThreadEnded_.Set();
    return false;
  }
  return true;
}

bool CExecutionControl::WaitForReplayEnd(platform::Milliseconds timeoutMs) {
  return JoinWhenEnded(replayThread_, replayThreadEnded_, timeoutMs);
}

void CExecutionControl::ReplayThreadProc() {
  // The command that started this thread writes the replaying state while it holds the run-state
  // mutex: once this thread gets the mutex, the state is there to be read.
  { CMutexLock lock(g_runStateMutex); }
  ReplayLoop();
  replayThreadEnded_.Set();
}

void CExecutionControl::ReplayLoop() {
  PrepareViewForReplay();
  int frameIndex = -1;  // the last frame applied
  int speed = std::max(replaySpeed_.load(), 0);
  int previousState = runState_.load();
  bool firstFrame = true;
  Clock::time_point base{};  // the moment that corresponds to simulation time 0
  for (;;) {
    const Clock::time_point now = Clock::now();
    // Switching to real time continues at real pace from the frame shown, without a jump.
    const int newSpeed = replaySpeed_.load();
    if (newSpeed != speed && newSpeed == 0) base = now - SimulationTimeSpan();
    if (newSpeed != -1) speed = newSpeed;

    const int state = runState_.load();
    if (state == kRunReplay) {
      // Started or resumed: the render thread stops drawing on its own.
      if (previousState != kRunReplay) {
        SetViewRendering(false, false);
        previousState = kRunReplay;
      }
      if (firstFrame) {
        base = now;
        firstFrame = false;
      }
      const double elapsed = std::max(0.0, std::chrono::duration<double>(now - base).count());
      if (!ReplayPass(frameIndex, speed, elapsed)) break;
    } else if (state == kRunReplayPaused) {
      // While paused the render thread draws whenever the picture is dirty (the user may turn the
      // camera); playing resumes at the frame shown, however long the pause was.
      if (previousState != kRunReplayPaused) {
        SetViewRendering(true, true);
        previousState = kRunReplayPaused;
      }
      std::this_thread::sleep_for(kPauseSleep);
      base = Clock::now() - SimulationTimeSpan();
    } else {
      break;  // stop requested (by the user or the program's close)
    }
  }

  // The objects stand at the last frame applied.
  RestoreViewAfterReplay();
  CMutexLock lock(g_runStateMutex);
  const int state = runState_.load();
  const bool ends = state == kRunReplay || state == kRunReplayPaused || state == kRunReplayStopRequested;
  if (ends) SetRunStateLocked(kRunIdle);
  lock.Unlock();
  if (ends) AnnounceRunState();
}

bool CExecutionControl::ReplayPass(int& frameIndex, int speed, double elapsed) {
  if (speed >= 1) {
    if (!root_.ReplayFrames(frameIndex, speed, 0.0)) return false;
    DrawReplayFrame();
    return true;
  }
  // Real time applies only the frames whose time has come: all of them when drawing is slower
  // than the recording, none ahead of the clock when the frames are sparser than the drawing.
  double nextTime = -1.0;
  const int due = DueFrameCount(frameIndex, elapsed, nextTime);
  if (due == 0) {
    // Run past the end: the recording is over.
    if (nextTime < 0.0) return root_.ReplayFrames(frameIndex, 1, 0.0);
    // The next frame is still ahead: wait for it, looking at the state in between.
    const double wait = std::min(nextTime - elapsed, kLongestRealTimeWaitS);
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(wait, 0.0)));
    return true;
  }
  if (!root_.ReplayFrames(frameIndex, due, 0.0)) return false;
  DrawReplayFrame();
  return true;
}

int CExecutionControl::DueFrameCount(int frameIndex, double elapsed, double& nextTime) {
  // Recording runs under the same mutex; no run records while a replay plays.
  CMutexLock lock(g_sceneMutex);
  const std::vector<RecordedFrame>& frames = root_.GetFrames();
  int due = 0;
  for (std::size_t i = static_cast<std::size_t>(frameIndex + 1); i < frames.size(); ++i) {
    if (frames[i].time > elapsed) {
      nextTime = frames[i].time;
      return due;
    }
    ++due;
  }
  nextTime = -1.0;
  return due;
}
