// What execution control asks of the render view during a run: the run draws only the frames its
// script waits for, a pause lets the view draw on its own, and the end of a run hands the view
// back. Every step takes g_renderViewMutex first and g_renderStateMutex inside it for the flags.
#include "interp/execution_control.h"
#include "scene/vertex_buffer_pool.h"
#include "script/global_mutexes.h"

void CExecutionControl::SetViewRendering(bool enabled, bool dirty) {
  CMutexLock viewLock(g_renderViewMutex);
  if (!g_renderView) return;
  CMutexLock stateLock(g_renderStateMutex);
  g_renderView->SetRenderingEnabled(enabled);
  if (dirty) g_renderView->SetDirty();
}

void CExecutionControl::MarkViewDirty() {
  CMutexLock viewLock(g_renderViewMutex);
  if (!g_renderView) return;
  CMutexLock stateLock(g_renderStateMutex);
  g_renderView->SetDirty();
}

void CExecutionControl::PrepareRenderView() {
  // The previous run's device objects go; the run's objects bring their own as they register.
  CMutexLock viewLock(g_renderViewMutex);
  if (!g_renderView) return;
  // The view's waits for a frame end at once when the program closes.
  g_renderView->SetAbortEvent(&abortEvent_);
  g_renderView->InvalidateDeviceObjects();
  g_renderView->DeleteDeviceObjects();
  g_renderView->CheckStencil();
  g_renderView->RestoreDeviceObjects();
}

void CExecutionControl::ResetCameraForDocument(std::int32_t fileIndex) {
  // A run of the same document as the last keeps the camera; another starts from the back view.
  if (fileIndex != lastRunFileIndex_) {
    CMutexLock viewLock(g_renderViewMutex);
    if (g_renderView) g_renderView->SetBackView();
  }
  lastRunFileIndex_ = fileIndex;
}

void CExecutionControl::HandBackRenderView() {
  // The view draws the final scene on its own again; a capture does not outlive its run.
  CMutexLock viewLock(g_renderViewMutex);
  if (!g_renderView) return;
  g_renderView->CloseCapture();
  CMutexLock stateLock(g_renderStateMutex);
  g_renderView->SetRenderingEnabled(true);
  g_renderView->SetDirty();
}

void CExecutionControl::CloseViewCapture() {
  CMutexLock viewLock(g_renderViewMutex);
  if (g_renderView) g_renderView->CloseCapture();
}

void CExecutionControl::ReleaseUnusedVertexBuffers() {
  // The pool has no lock of its own: registrations and device restores use it under the list mutex.
  CMutexLock listLock(g_renderListMutex);
  if (g_vertexBufferPool) g_vertexBufferPool->ReleaseUnused();
}

void CExecutionControl::WithdrawAbortEventFromView() {
  CMutexLock viewLock(g_renderViewMutex);
  if (g_renderView) g_renderView->SetAbortEvent(nullptr);
}
