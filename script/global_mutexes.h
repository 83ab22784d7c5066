// The ten process-wide mutexes that the user-interface thread, the script thread, the replay
// thread and the render thread share, and the held-flag helpers around them.
//
// Nesting order, outermost first; a holder only ever takes mutexes further down the list:
//   1. g_runStateMutex or g_sceneMutex (never both)
//   2. g_renderViewMutex
//   3. g_renderStateMutex
//   4. g_renderListMutex
//   5. g_scenePointerMutex or g_captureMutex (never both)
//   6. g_graphMutex, then the innermost g_outputMutex and g_fileMapMutex
// g_runStateMutex is never held while waiting for an event.
#pragma once

#include "platform/sync/sync.h"

// Queued texts of the output and immediate panes.
extern platform::RecursiveMutex g_outputMutex;
// The render-view pointer and every use of the render view from outside the render thread.
extern platform::RecursiveMutex g_renderViewMutex;
// The render view's drawing state (dirty and enabled flags, camera, device state).
extern platform::RecursiveMutex g_renderStateMutex;
// The render view's lists of registered drawables and resources.
extern platform::RecursiveMutex g_renderListMutex;
// The render view's current scene object.
extern platform::RecursiveMutex g_scenePointerMutex;
// The render view's capture and snapshot buffer.
extern platform::RecursiveMutex g_captureMutex;
// The series data of graph windows.
extern platform::RecursiveMutex g_graphMutex;
// The object registry and identifier counter, recorded frames, and every stretch from the creation
// of a script object until a value holds it (so garbage collection cannot take it).
extern platform::RecursiveMutex g_sceneMutex;
// The main frame's map of file indexes to document names and views.
extern platform::RecursiveMutex g_fileMapMutex;
// The run state, the external lock and the run-to target.
extern platform::RecursiveMutex g_runStateMutex;

// Waits for g_sceneMutex; held is true exactly when the mutex was obtained.
void WaitSceneMutex(platform::Milliseconds timeoutMs, bool& held);
// Releases g_sceneMutex when held.
void ReleaseSceneMutex(bool held);
// Waits for g_renderViewMutex without time-out; held as above.
void WaitRenderViewMutex(bool& held);
// Releases g_renderViewMutex when held.
void ReleaseRenderViewMutex(bool held);

// Scoped held-flag lock: waits on construction and releases on every way out of the scope,
// exceptions included, exactly when the wait obtained the mutex. A wait with a time-out that fails
// leaves IsHeld() false and the caller skips its work.
class CMutexLock {
public:
  explicit CMutexLock(platform::RecursiveMutex& mutex, platform::Milliseconds timeoutMs = platform::kInfinite)
      : mutex_(mutex), held_(Obtain(mutex, timeoutMs)) {}
  ~CMutexLock() { Unlock(); }
  CMutexLock(const CMutexLock&) = delete;
  CMutexLock& operator=(const CMutexLock&) = delete;

  bool IsHeld() const { return held_; }
  // The held-flag rule: a wait counts as held only when it obtained the mutex.
  static bool Obtain(platform::RecursiveMutex& mutex, platform::Milliseconds timeoutMs) {
    return mutex.Wait(timeoutMs) == platform::WaitResult::Signalled;
  }
  // Releases early (once); the destructor then does nothing.
  void Unlock() {
    if (!held_) return;
    held_ = false;
    mutex_.Release();
  }
  // Takes the mutex again after Unlock, waiting as long as it takes.
  void Lock();

private:
  platform::RecursiveMutex& mutex_;
  bool held_;
};
