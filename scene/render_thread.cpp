// The render view's thread: it wakes every render period and draws a frame when rendering is
// enabled and the picture is dirty. A frame sets up the camera and the scene's device state,
// clears to the background colour, draws the registered drawables under g_renderListMutex and
// presents. WaitFrame is the handshake through which a script thread has one frame drawn.
#include <chrono>
#include <cstdint>

#include "scene/graphic_object.h"
#include "scene/render_resource.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"

namespace gfx = platform::gfx;

void CRenderView::RenderThreadProc(CRenderView* view) { view->RenderLoop(); }

void CRenderView::RenderLoop() {
  platform::WaitableTimer timer;
  timer.Set(kRenderPeriodMs, kRenderPeriodMs);
  while (platform::WaitForAny({&quitEvent_, &timer}) != 0) {
    if (!BeginFrameIfWanted()) continue;
    // A frame that cannot be drawn is ignored; its waiters are let go all the same, and it is
    // tried again at the next tick.
    const gfx::Result drawn = RenderFrame();
    CMutexLock stateLock(g_renderStateMutex);
    if (drawn != gfx::Result::Ok) dirty_ = true;
    frameDoneFor_ = frameStartedFor_;
    frameDone_.Set();
  }
  {
    // No frame comes any more: every waiter goes.
    CMutexLock stateLock(g_renderStateMutex);
    frameDoneFor_ = UINT64_MAX;
  }
  frameDone_.Set();
  // The device's drawing context belongs to this thread until it lets it go.
  if (device_) device_->ReleaseRenderThread();
}

bool CRenderView::BeginFrameIfWanted() {
  CMutexLock stateLock(g_renderStateMutex);
  // The animated camera modes want a frame at every tick.
  if (camera_.mode != CRenderCamera::kStatic) dirty_ = true;
  if (!dirty_ || !enabled_) return false;
  // Reset while the flags are held: a reset that clears the enabled flag afterwards waits for it.
  frameDone_.Reset();
  // What changes from now on wants another frame.
  dirty_ = false;
  frameStartedFor_ = frameRequests_;
  return true;
}

gfx::Result CRenderView::RenderFrame() {
  if (!device_) return gfx::Result::InvalidDevice;
  if (const gfx::Result state = GetDeviceState(); state != gfx::Result::Ok) return state;
  // A capture or snapshot asked for while this frame was already under way takes the next one.
  const bool copy = WantsCopy();
  SetupCamera();
  {
    CMutexLock listLock(g_renderListMutex);
    if (drawingBlock_) drawingBlock_->Apply();
  }
  RenderEnvironmentMaps();
  if (const gfx::Result drawn = DrawScene(); drawn != gfx::Result::Ok) return drawn;
  {
    CMutexLock stateLock(g_renderStateMutex);
    camera_.AdvanceFrame();
  }
  device_->Present();
  // A capture or a snapshot keeps the picture just presented.
  if (copy) CopyBackBuffer(GetPresentedImage());
  return gfx::Result::Ok;
}

void CRenderView::SetupCamera() {
  const gfx::PresentParameters params = device_->GetPresentParameters();
  {
    // The scene's parts under g_scenePointerMutex, inside the state mutex as the lock order allows.
    CMutexLock stateLock(g_renderStateMutex);
    const float intensity = lightIntensity_;
    const float distance = camera_.distance;
    CMutexLock sceneLock(g_scenePointerMutex);
    auto* scene = dynamic_cast<CScene*>(scene_);
    if (scene) {
      scene->SyncLightIntensity(lightIntensity_);
      scene->ApplyToDevice(device_.get());
      background_ = scene->GetBackgroundColor();
    }
    // The mouse's movement since the last frame, under the same mutex as the window's writes.
    drag_.TakeInto(camera_, params.backBufferWidth, params.backBufferHeight);
    camera_.Update(scene, params.backBufferWidth, params.backBufferHeight);
    if (lightIntensity_ != intensity) pushIntensity_ = true;
    if (camera_.distance != distance) pushDistance_ = true;
    // Kept for the drawing, which runs under the list mutex and may not take the state mutex.
    frameView_ = camera_.view;
    frameProjection_ = camera_.projection;
    frameDistance_ = camera_.distance;
    frameShadowsChecked_ = stencilAvailable_ && shadowCheckState_ == 1;
  }
  // Lights set themselves again when the script changed them since the last frame.
  CMutexLock listLock(g_renderListMutex);
  for (CGraphicObject* object : resources_) object->AsRenderResource()->UpdateResource(device_.get());
}

gfx::Result CRenderView::DrawScene() {
  CMutexLock listLock(g_renderListMutex);
  gfx::ArgbColor background;
  {
    CMutexLock sceneLock(g_scenePointerMutex);
    background = background_;
  }
  const gfx::Result cleared = device_->Clear(gfx::kClearTarget | gfx::kClearZBuffer, background, 1.0f, 0);
  if (cleared != gfx::Result::Ok) return cleared;
  if (device_->BeginScene() != gfx::Result::Ok) return gfx::Result::Ok;
  if (ShadowsWanted()) {
    DrawShadows();
  } else {
    DrawObjects(frameView_);
  }
  device_->EndScene();
  return gfx::Result::Ok;
}

void CRenderView::DrawObjects(const gfx::Matrix& view) {
  const gfx::PresentParameters params = device_->GetPresentParameters();
  device_->SetViewport({0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f});
  device_->SetTransform(gfx::TransformType::World, GetScaleMatrix());
  device_->SetTransform(gfx::TransformType::View, view);
  device_->SetTransform(gfx::TransformType::Projection, frameProjection_);
  for (CGraphicObject* object : ownObjects_) object->Draw(device_.get());
  for (CGraphicObject* object : drawables_) object->Draw(device_.get());
}

int CRenderView::WaitFrame(bool capture) {
  // Traces take their next point before the frame that shows it.
  UpdateObjects(false);
  // A running capture records this frame, once the previous one is written.
  const bool record = capture && MarkCaptureFrame();
  std::uint64_t request;
  {
    CMutexLock stateLock(g_renderStateMutex);
    request = ++frameRequests_;
    frameDone_.Reset();
    enabled_ = true;
    dirty_ = true;
  }
  // No mutex of the view's is held here but g_renderViewMutex, which the render thread never takes.
  WaitForFrameDone(request);
  if (record) RunOnUiThread([this] { WriteCaptureFrame(); }, false);
  CMutexLock stateLock(g_renderStateMutex);
  enabled_ = false;
  return 1;
}

void CRenderView::WaitForFrameDone(std::uint64_t request) {
  platform::Waitable* abort;
  {
    CMutexLock stateLock(g_renderStateMutex);
    abort = abortEvent_;
  }
  // The program's close ends the wait at once; a frame that never comes ends it after the time-out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const auto ms = static_cast<std::uint32_t>(left.count());
    if (abort) {
      if (platform::WaitForAny({&frameDone_, abort}, ms) != 0) return;
    } else if (frameDone_.Wait(ms) != platform::WaitResult::Signalled) {
      return;
    }
    CMutexLock stateLock(g_renderStateMutex);
    if (frameDoneFor_ >= request) return;
    // The frame that ended began before the request: wait for the one after it.
    frameDone_.Reset();
  }
}

void CRenderView::OnPresent(const platform::Image& image) {
  std::function<void()> handler;
  {
    std::lock_guard lock(presentMutex_);
    presented_ = image;
    ++presentedFrames_;
    handler = frameHandler_;
  }
  if (handler) handler();
}

platform::Image CRenderView::GetPresentedImage() const {
  std::lock_guard lock(presentMutex_);
  return presented_;
}

void CRenderView::SetFrameHandler(std::function<void()> handler) {
  std::lock_guard lock(presentMutex_);
  frameHandler_ = std::move(handler);
}

std::uint64_t CRenderView::PresentedFrames() const {
  std::lock_guard lock(presentMutex_);
  return presentedFrames_;
}
