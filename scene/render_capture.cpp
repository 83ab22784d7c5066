// AVI capture and snapshots of the render view. One buffer of one frame serves both: the render
// thread copies a drawn frame into it when a capture or a snapshot wants one and no earlier frame
// is still waiting; the user-interface thread writes it to the AVI file or hands it on as a
// picture. A frame that arrives while the buffer is still full is dropped, never queued.
//
// Threads. The capture state lives under g_captureMutex. The render thread takes it alone after a
// frame; script threads take it inside g_renderViewMutex (WaitFrame); the user-interface thread
// takes it alone and never holds it while it shows a box or calls a handler, so no dialog can
// keep the render thread from drawing.
#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <chrono>

#include "platform/text/utf8.h"
#include "scene/render_view.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/main_frame.h"
#include "script/messages.h"

namespace gfx = platform::gfx;

namespace {

// The title is updated at most this often while frames are written, ms.
constexpr std::int64_t kTitlePeriodMs = 500;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ShowBox(const std::wstring& caption, const std::wstring& text) {
  if (g_mainFrame) g_mainFrame->ShowMessageBox(caption, text);
}

}  // namespace

// --- Threads ---------------------------------------------------------------------------------------

void CRenderView::RunOnUiThread(std::function<void()> work, bool wait) {
  if (!uiContext_ || QThread::currentThread() == uiContext_->thread()) {
    work();
    return;
  }
  // Posted work is dropped with the context when the view goes.
  QMetaObject::invokeMethod(uiContext_.get(), std::move(work),
                            wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

// --- The buffer --------------------------------------------------------------------------------

void CRenderView::MakeCaptureBuffer() {
  // The back buffer is always 32-bit XRGB: one header layout serves every size.
  const gfx::PresentParameters params = device_->GetPresentParameters();
  CMutexLock captureLock(g_captureMutex);
  captureHeader_ = platform::MakeCaptureHeader(static_cast<int>(params.backBufferWidth),
                                               static_cast<int>(params.backBufferHeight));
  captureBuffer_.assign(captureHeader_.size_image, 0);
  frameReady_ = false;
}

void CRenderView::FreeCaptureBuffer() {
  CMutexLock captureLock(g_captureMutex);
  captureHeader_ = platform::BitmapInfoHeader{};
  captureBuffer_.clear();
  captureBuffer_.shrink_to_fit();
  frameReady_ = false;
}

bool CRenderView::WantsCopy() const {
  CMutexLock captureLock(g_captureMutex);
  return (snapshotPending_ || captureThisFrame_) && !frameReady_ && !captureBuffer_.empty();
}

void CRenderView::CopyBackBuffer(const platform::Image& picture) {
  bool snapshot;
  {
    CMutexLock captureLock(g_captureMutex);
    // Tested again: the buffer may have been filled or replaced since the frame began.
    if (frameReady_ || captureBuffer_.empty() || !(snapshotPending_ || captureThisFrame_)) return;
    // A frame of another size (a resize in between) is skipped.
    if (picture.width != captureHeader_.width || picture.height != captureHeader_.height) return;
    platform::CopyRgbaToCapture(picture.rgba.data(), picture.width, picture.height, captureBuffer_.data());
    frameReady_ = true;
    snapshot = snapshotPending_;
    snapshotPending_ = false;
  }
  if (snapshot) RunOnUiThread([this] { SaveSnapshot(); }, false);
}

// --- Capture -----------------------------------------------------------------------------------

bool CRenderView::IsCapturing() const {
  CMutexLock captureLock(g_captureMutex);
  return capturing_;
}

void CRenderView::RecordToFile(const std::wstring& file, int framesPerSecond) {
  // Read now, on the script thread: by the time the start runs the script is elsewhere.
  std::wstring position = FormatSourcePosition();
  {
    CMutexLock captureLock(g_captureMutex);
    aviFileName_ = file;
    recordPosition_ = std::move(position);
    framesPerSecond_ = framesPerSecond;
    settingsNeeded_ = false;
    // Until the start has run, WaitFrame marks its frames for the new file.
    startPending_ = true;
  }
  RunOnUiThread([this] { StartCapture(); }, false);
}

bool CRenderView::CaptureSettings() {
  std::wstring file;
  int rate;
  {
    CMutexLock captureLock(g_captureMutex);
    file = aviFileName_;
    rate = framesPerSecond_;
  }
  if (!settingsHandler_ || !settingsHandler_(file, rate)) return false;
  CMutexLock captureLock(g_captureMutex);
  aviFileName_ = file;
  recordPosition_.clear();
  framesPerSecond_ = rate;
  settingsNeeded_ = false;
  return true;
}

void CRenderView::StartCapture() {
  bool settingsNeeded;
  bool keepMarkedFrame;
  {
    CMutexLock captureLock(g_captureMutex);
    settingsNeeded = settingsNeeded_;
    // Frames a script asked for after its record call belong to this capture.
    keepMarkedFrame = startPending_ && captureThisFrame_;
    startPending_ = false;
  }
  CloseCaptureNow(keepMarkedFrame);
  platform::BitmapInfoHeader header;
  {
    CMutexLock captureLock(g_captureMutex);
    header = captureHeader_;
  }
  if (header.size_image == 0) {
    CloseCaptureNow();
    ShowBox(L"", IncompatibleColorText());
    return;
  }
  bool haveName;
  {
    CMutexLock captureLock(g_captureMutex);
    haveName = !aviFileName_.empty();
  }
  if (!(haveName && !settingsNeeded) && !CaptureSettings()) {
    CloseCaptureNow();
    return;
  }
  if (captureStateHandler_) captureStateHandler_(0);

  // Open the file, define the stream, set its format; the first failure names its step.
  auto avi = std::make_unique<platform::AviWriter>(aviSizeLimit_);
  platform::AviStreamInfo info;
  std::wstring file;
  {
    CMutexLock captureLock(g_captureMutex);
    file = aviFileName_;
    capturePosition_ = recordPosition_;
    info.rate = static_cast<std::uint32_t>(framesPerSecond_);
  }
  info.width = header.width;
  info.height = header.height;
  if (const int code = avi->Open(platform::WideToUtf8(file))) return FailCapture(kMsgAviCreateFile, code);
  if (const int code = avi->CreateStream(info)) return FailCapture(kMsgAviCreateStream, code);
  if (const int code = avi->SetFormat(header)) return FailCapture(kMsgAviSetFormat, code);
  {
    CMutexLock captureLock(g_captureMutex);
    avi_ = std::move(avi);
    aviFrameIndex_ = 0;
    capturing_ = true;
    captureThisFrame_ = keepMarkedFrame;
  }
  UpdateCaptureTitle(true);
}

void CRenderView::CloseCapture() {
  RunOnUiThread([this] { CloseCaptureNow(); }, false);
}

void CRenderView::CloseCaptureNow(bool keepMarkedFrame) {
  {
    CMutexLock captureLock(g_captureMutex);
    // Closing writes the index: the file is complete and playable whatever ended the capture.
    if (avi_) avi_->Close();
    avi_.reset();
    // A frame copied for the closed file, or for a start that did not happen, is not written
    // anywhere.
    if (!keepMarkedFrame) {
      if (capturing_ || captureThisFrame_) frameReady_ = false;
      captureThisFrame_ = false;
    }
    capturing_ = false;
    aviFrameIndex_ = 0;
    settingsNeeded_ = true;
  }
  UpdateCaptureTitle(true);
  if (captureStateHandler_) captureStateHandler_(1);
}

void CRenderView::FailCapture(int number, int code) {
  std::wstring position;
  {
    CMutexLock captureLock(g_captureMutex);
    position = capturePosition_;
  }
  CloseCaptureNow();
  // Not the current source position, which is wherever the script has got to meanwhile.
  ShowBox(L"Capture error", position + FormatText(GetMessageText(number), {code}));
}

bool CRenderView::MarkCaptureFrame() {
  CMutexLock captureLock(g_captureMutex);
  // A posted start runs before the write that this frame posts.
  if (!capturing_ && !startPending_) return false;
  captureThisFrame_ = true;
  return true;
}

void CRenderView::WriteCaptureFrame() {
  int code = 0;
  {
    CMutexLock captureLock(g_captureMutex);
    if (!avi_ || !captureThisFrame_ || !frameReady_ || captureBuffer_.empty()) return;
    ++aviFrameIndex_;
    frameReady_ = false;
    // The writer refuses a frame that would take the file past 2 GiB (EFBIG): the capture closes
    // with the file still whole.
    code = avi_->WriteFrame(captureBuffer_.data(), captureBuffer_.size(), true);
  }
  if (code != 0) return FailCapture(kMsgAviWrite, code);
  UpdateCaptureTitle(false);
}

std::wstring CRenderView::CaptureTitle() const {
  CMutexLock captureLock(g_captureMutex);
  std::wstring title = L"Render output";
  if (capturing_) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(captureHeader_.size_image) * aviFrameIndex_;
    title += L": Recording " + std::to_wstring(bytes >> 20) + L" Mb";
  }
  return title;
}

void CRenderView::UpdateCaptureTitle(bool forced) {
  const std::int64_t now = NowMs();
  if (!forced && now - lastTitleUpdateMs_ < kTitlePeriodMs) return;
  lastTitleUpdateMs_ = now;
  if (titleHandler_) titleHandler_(CaptureTitle());
}

// --- Snapshots ---------------------------------------------------------------------------------

bool CRenderView::RequestSnapshot(std::function<void(const platform::Image&)> handler) {
  bool possible;
  bool ready;
  {
    CMutexLock captureLock(g_captureMutex);
    possible = captureHeader_.size_image != 0;
    ready = frameReady_;
    if (possible) {
      snapshotHandler_ = std::move(handler);
      snapshotPending_ = !ready;
    }
  }
  if (!possible) {
    ShowBox(L"", IncompatibleColorText());
    return false;
  }
  // A frame already waiting in the buffer is the latest picture: no copy would come while it waits.
  if (ready) {
    RunOnUiThread([this] { SaveSnapshot(); }, false);
  } else {
    SetDirty();
  }
  return true;
}

void CRenderView::SaveSnapshot() {
  // The frame is copied out and the mutex let go before anyone asks the user for a file name.
  platform::Image picture;
  std::function<void(const platform::Image&)> handler;
  {
    CMutexLock captureLock(g_captureMutex);
    if (!frameReady_ || captureHeader_.size_image == 0) return;
    frameReady_ = false;
    picture.width = captureHeader_.width;
    picture.height = captureHeader_.height;
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    platform::CopyCaptureToRgba(captureBuffer_.data(), picture.width, picture.height, picture.rgba.data());
    handler = std::move(snapshotHandler_);
    snapshotHandler_ = nullptr;
  }
  if (handler) handler(picture);
}

// --- Seams -------------------------------------------------------------------------------------

void CRenderView::SetSettingsHandler(std::function<bool(std::wstring&, int&)> handler) {
  settingsHandler_ = std::move(handler);
}

void CRenderView::SetTitleHandler(std::function<void(const std::wstring&)> handler) {
  titleHandler_ = std::move(handler);
}

void CRenderView::SetCaptureStateHandler(std::function<void(int)> handler) {
  captureStateHandler_ = std::move(handler);
}
