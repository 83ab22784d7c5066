#include "app/render/render_pane.h"

#include <QEvent>

#include "app/render/render_view_widget.h"
#include "script/global_mutexes.h"

CRenderPane::CRenderPane(CRenderViewWidget* view) : view_(view) {
  view_->installEventFilter(this);
  UpdateClientRect();
  CMutexLock viewLock(g_renderViewMutex);
  g_renderPane = this;
}

CRenderPane::~CRenderPane() {
  CMutexLock viewLock(g_renderViewMutex);
  if (g_renderPane == this) g_renderPane = nullptr;
}

bool CRenderPane::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ParentChange:
      // The window's place on the screen is settled once the event is through: it is read then,
      // once for a burst of events.
      if (!updatePosted_) {
        updatePosted_ = true;
        QMetaObject::invokeMethod(this, [this] { UpdateClientRect(); }, Qt::QueuedConnection);
      }
      break;
    default:
      break;
  }
  return false;
}

void CRenderPane::UpdateClientRect() {
  updatePosted_ = false;
  // The view moves on the screen with every widget around it: the frame in its dock, the dock in
  // the main window, the window itself. A docked pane that floats has other ones from then on.
  std::vector<QPointer<QWidget>> around;
  for (QWidget* widget = view_->parentWidget(); widget != nullptr; widget = widget->parentWidget()) around.emplace_back(widget);
  if (around != watched_) {
    for (const QPointer<QWidget>& widget : watched_) {
      if (widget) widget->removeEventFilter(this);
    }
    for (const QPointer<QWidget>& widget : around) widget->installEventFilter(this);
    watched_ = std::move(around);
  }
  const QRect rect(view_->mapToGlobal(QPoint(0, 0)), view_->size());
  std::lock_guard<std::mutex> lock(rectMutex_);
  clientRect_ = rect;
}

bool CRenderPane::GetClientRect(int& left, int& top, int& right, int& bottom) {
  std::lock_guard<std::mutex> lock(rectMutex_);
  left = clientRect_.left();
  top = clientRect_.top();
  right = clientRect_.left() + clientRect_.width();
  bottom = clientRect_.top() + clientRect_.height();
  return true;
}

void CRenderPane::SetWindowRequests(WindowRequest moveTo, WindowRequest resizeClient) {
  // Scripts call MoveTo and ResizeClient under this mutex.
  CMutexLock viewLock(g_renderViewMutex);
  moveTo_ = std::move(moveTo);
  resizeClient_ = std::move(resizeClient);
}

void CRenderPane::MoveTo(int x, int y) {
  if (moveTo_) moveTo_(x, y);
}

void CRenderPane::ResizeClient(int width, int height) {
  if (resizeClient_) resizeClient_(width, height);
}

void CRenderPane::StartCapture(const std::wstring& file, int framesPerSecond) {
  view_->View().RecordToFile(file, framesPerSecond);
}

void CRenderPane::StopCapture() { view_->View().CloseCapture(); }
