// The render view's thread: it wakes every render period and draws a frame when rendering is
// enabled and the picture is dirty. A frame sets up the camera and the scene's device state,
// clears to the background colour, draws the registered drawables under g_renderListMutex and
// presents. WaitFrame is the handshake through which a script thread has one frame drawn.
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
    // A frame that cannot be drawn is ignored; its waiters are let go all the same.
    RenderFrame();
    frameDone_.Set();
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
  return true;
}

gfx::Result CRenderView::RenderFrame() {
  if (!device_) return gfx::Result::InvalidDevice;
  if (const gfx::Result state = GetDeviceState(); state != gfx::Result::Ok) return state;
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
  if (WantsCopy()) CopyBackBuffer(GetPresentedImage());
  CMutexLock stateLock(g_renderStateMutex);
  dirty_ = false;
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
  {
    CMutexLock stateLock(g_renderStateMutex);
    frameDone_.Reset();
    enabled_ = true;
    dirty_ = true;
  }
  // No mutex of the view's is held here but g_renderViewMutex, which the render thread never takes.
  WaitForFrameDone();
  if (record) RunOnUiThread([this] { WriteCaptureFrame(); }, false);
  CMutexLock stateLock(g_renderStateMutex);
  enabled_ = false;
  return 1;
}

void CRenderView::WaitForFrameDone() {
  platform::Waitable* abort;
  {
    CMutexLock stateLock(g_renderStateMutex);
    abort = abortEvent_;
  }
  // The program's close ends the wait at once; a frame that never comes ends it after the time-out.
  if (abort) {
    platform::WaitForAny({&frameDone_, abort}, kFrameTimeoutMs);
  } else {
    frameDone_.Wait(kFrameTimeoutMs);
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
