/*
 * Reads a view size, chooses a Qt platform when no display is set, and runs a render view without
 * a window. The constructor makes the shared vertex buffers, sizes and starts the view, and only
 * then publishes itself in g_renderPane. The destructor clears that pointer under
 * g_renderViewMutex before it tears anything down, so a pane user holding the mutex never meets a
 * half-built or dying view.
 */
#include "app/orx_run/offscreen_view.h"

#include <QByteArray>
#include <QtGlobal>
#include <charconv>

#include "scene/render_view.h"
#include "scene/vertex_buffer_pool.h"
#include "script/global_mutexes.h"

namespace {

constexpr std::uint32_t kMaxViewEdge = 16384;

// The end check refuses leftovers: "800x600x2" fails because the height part "600x2" stops at the
// second x. A refused number can still have been stored in edge, as with 20000.
bool ParseEdge(const char* first, const char* last, std::uint32_t& edge) {
  const auto [end, error] = std::from_chars(first, last, edge);
  return error == std::errc() && end == last && edge >= 1 && edge <= kMaxViewEdge;
}

}  // namespace

bool ParseViewSize(const std::string& text, std::uint32_t& width, std::uint32_t& height) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  const char* begin = text.data();
  return ParseEdge(begin, begin + x, width) && ParseEdge(begin + x + 1, begin + text.size(), height);
}

// Must run before the QGuiApplication is made, which reads the variable then.
void PrepareGuiWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
}

COffscreenView::COffscreenView(std::uint32_t width, std::uint32_t height)
    : view_(std::make_unique<CRenderView>()), width_(width), height_(height) {
  CreateVertexBufferPool();
  view_->OnCreate();
  // As a window that already has its size when the device is made.
  view_->OnSize(width, height);
  view_->OnStart();
  CMutexLock viewLock(g_renderViewMutex);
  g_renderPane = this;
}

COffscreenView::~COffscreenView() {
  {
    CMutexLock viewLock(g_renderViewMutex);
    g_renderPane = nullptr;
  }
  view_->OnDestroy();
  view_.reset();
  CVertexBufferPool::Delete(g_vertexBufferPool);
}

bool COffscreenView::GetClientRect(int& left, int& top, int& right, int& bottom) {
  left = top = 0;
  right = static_cast<int>(width_);
  bottom = static_cast<int>(height_);
  return true;
}

void COffscreenView::StartCapture(const std::wstring& file, int framesPerSecond) {
  view_->RecordToFile(file, framesPerSecond);
}

void COffscreenView::StopCapture() { view_->CloseCapture(); }

void COffscreenView::CheckShadowBox() { view_->SetShadowCheckState(1); }
