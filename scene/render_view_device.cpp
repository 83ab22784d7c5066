// The render view's window events and its device: creation with the vertex-processing kinds in
// turn, the test that notices a lost device and resets it when it can be, the reset to the
// client size, and the end of the view.
#include <QTimer>

#include "scene/render_view.h"
#include "script/global_mutexes.h"
#include "script/main_frame.h"
#include "platform/text/utf8.h"

namespace gfx = platform::gfx;

// --- Window events -----------------------------------------------------------------------------

void CRenderView::OnCreate() {
  DeletePendingObjects();
  uiContext_ = std::make_unique<QObject>();
  retryTimer_ = std::make_unique<QTimer>();
  retryTimer_->setInterval(kRetryPeriodMs);
  QObject::connect(retryTimer_.get(), &QTimer::timeout, [this] { TestDevice(); });
  CMutexLock viewLock(g_renderViewMutex);
  g_renderView = this;
}

void CRenderView::OnStart() {
  if (InitDevice() == gfx::Result::Ok) {
    // The window may have its size already, and then no size event follows: the device, made
    // with a stand-in back buffer, takes the client size now.
    ResetDevice();
    TestDevice();
  }
  renderThread_ = std::thread(RenderThreadProc, this);
}

void CRenderView::OnSize(std::uint32_t width, std::uint32_t height) {
  clientWidth_ = width;
  clientHeight_ = height;
  // A lost device keeps its size until the retry resets it, to the size then current.
  if (!device_ || GetDeviceState() != gfx::Result::Ok || width == 0 || height == 0) return;
  const gfx::PresentParameters params = device_->GetPresentParameters();
  if (params.backBufferWidth == width && params.backBufferHeight == height) return;
  CloseCapture();
  ResetDevice();
  TestDevice();
}

bool CRenderView::OnPaint() {
  if (GetDeviceState() != gfx::Result::Ok) {
    StartRetryTimer();
    return false;
  }
  SetDirty();
  return true;
}

void CRenderView::OnDestroy() {
  quitEvent_.Set();
  SetRenderingEnabled(false);
  {
    CMutexLock viewLock(g_renderViewMutex);
    CloseCapture();
    if (g_renderView == this) g_renderView = nullptr;
    SetScene(nullptr);
  }
  // The thread ends within one tick; the device must not go while it may still draw.
  if (renderThread_.joinable()) renderThread_.join();
  DestroyDevice();
  retryTimer_.reset();
  // Work posted by the threads that are gone now is dropped with its context.
  uiContext_.reset();
}

// --- The device ----------------------------------------------------------------------------------

void CRenderView::SetDeviceState(gfx::Result state) {
  CMutexLock stateLock(g_renderStateMutex);
  deviceState_ = state;
}

void CRenderView::StartRetryTimer() {
  if (retryTimer_ && !retryTimer_->isActive()) retryTimer_->start();
}

void CRenderView::StopRetryTimer() {
  if (retryTimer_) retryTimer_->stop();
}

gfx::Result CRenderView::InitDevice() {
  if (device_) return gfx::Result::Ok;
  // Hardware first, then software; with "g1" only software.
  const std::vector<bool> kinds = g_softwareVertexProcessing ? std::vector<bool>{true} : std::vector<bool>{false, true};
  for (const bool software : kinds) {
    if (CreateDevice(software) == gfx::Result::Ok) {
      SetDeviceState(gfx::Result::Ok);
      createdNotYetReset_ = true;
      TestDevice();
      return gfx::Result::Ok;
    }
    DestroyDevice();
  }
  WriteOutputLine(L"No suitable output device found for rendering\r\n");
  return gfx::Result::NotAvailable;
}

gfx::Result CRenderView::CreateDevice(bool softwareVertexProcessing) {
  SetDeviceState(gfx::Result::InvalidDevice);
  gfx::CreateOptions options;
  options.softwareVertexProcessing = softwareVertexProcessing;
  std::string error;
  // The back buffer takes the client size at the first reset.
  std::unique_ptr<gfx::Device> device = factory_(gfx::PresentParameters{}, options, &error);
  if (!device) {
    WriteOutputLine(L"No suitable output device for rendering\r\n");
    return gfx::Result::NotAvailable;
  }
  device->SetPresentHandler([this](const platform::Image& image) { OnPresent(image); });
  device->SetMessageHandler(
      [](const std::string& message) { WriteOutputLine((platform::Utf8ToWide(message) + L"\r\n").c_str()); });
  CMutexLock listLock(g_renderListMutex);
  device_ = std::move(device);
  return gfx::Result::Ok;
}

void CRenderView::DestroyDevice() {
  if (device_) {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    FreeCaptureBuffer();
  }
  StopRetryTimer();
  SetDeviceState(gfx::Result::InvalidDevice);
  createdNotYetReset_ = false;
  CMutexLock listLock(g_renderListMutex);
  device_.reset();
}

gfx::Result CRenderView::TestDevice() {
  if (!device_) {
    SetDeviceState(gfx::Result::InvalidDevice);
    return gfx::Result::InvalidDevice;
  }
  gfx::Result state = device_->TestCooperativeLevel();
  SetDeviceState(state);
  if (state == gfx::Result::Ok) {
    StopRetryTimer();
    return state;
  }
  if (state == gfx::Result::DeviceNotReset) {
    if (const gfx::Result reset = ResetDevice(); reset != gfx::Result::Ok) {
      // The retry keeps testing a device whose reset failed.
      SetDeviceState(reset);
      StartRetryTimer();
      return reset;
    }
  }
  state = device_->TestCooperativeLevel();
  SetDeviceState(state);
  if (state == gfx::Result::Ok) {
    StopRetryTimer();
  } else {
    StartRetryTimer();
  }
  return state;
}

gfx::Result CRenderView::ResetDevice() {
  // No script thread uses the device objects while they go and come back.
  CMutexLock viewLock(g_renderViewMutex);
  // Drawing stops first, then a frame in progress ends: no new frame can start in between.
  bool wasEnabled;
  {
    CMutexLock stateLock(g_renderStateMutex);
    wasEnabled = enabled_;
    enabled_ = false;
  }
  if (wasEnabled) WaitForFrameDone();
  if (!device_) return gfx::Result::InvalidDevice;
  // Before the first reset only a run started in between can have made device objects; they
  // must go too, as the device refuses a reset while a default-pool resource lives.
  if (!createdNotYetReset_ || deviceObjectsLive_) InvalidateDeviceObjects();
  if (clientWidth_ == 0 || clientHeight_ == 0) return gfx::Result::Ok;
  gfx::PresentParameters params = device_->GetPresentParameters();
  params.backBufferWidth = clientWidth_;
  params.backBufferHeight = clientHeight_;
  if (const gfx::Result reset = device_->Reset(params); reset != gfx::Result::Ok) return reset;
  if (createdNotYetReset_) {
    createdNotYetReset_ = false;
    CheckStencil();
  }
  RestoreDeviceObjects();
  CMutexLock stateLock(g_renderStateMutex);
  enabled_ = true;
  dirty_ = true;
  return gfx::Result::Ok;
}
