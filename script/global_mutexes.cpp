#include "script/global_mutexes.h"

// Constant-initialised, so they exist before any code of the process runs (static initialisers of
// other files included) and need no creation step; kept in the documented order.
constinit platform::RecursiveMutex g_outputMutex;
constinit platform::RecursiveMutex g_renderViewMutex;
constinit platform::RecursiveMutex g_renderStateMutex;
constinit platform::RecursiveMutex g_renderListMutex;
constinit platform::RecursiveMutex g_scenePointerMutex;
constinit platform::RecursiveMutex g_captureMutex;
constinit platform::RecursiveMutex g_graphMutex;
constinit platform::RecursiveMutex g_sceneMutex;
constinit platform::RecursiveMutex g_fileMapMutex;
constinit platform::RecursiveMutex g_runStateMutex;

void WaitSceneMutex(platform::Milliseconds timeoutMs, bool& held) {
  held = CMutexLock::Obtain(g_sceneMutex, timeoutMs);
}

void ReleaseSceneMutex(bool held) {
  if (held) g_sceneMutex.Release();
}

void WaitRenderViewMutex(bool& held) { held = CMutexLock::Obtain(g_renderViewMutex, platform::kInfinite); }

void ReleaseRenderViewMutex(bool held) {
  if (held) g_renderViewMutex.Release();
}

void CMutexLock::Lock() {
  if (held_) return;
  held_ = Obtain(mutex_, platform::kInfinite);
}
