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
  // A docked pane that floats gets another window: its moves are watched from then on.
  QWidget* window = view_->window();
  if (window != window_) {
    if (window_ && window_ != view_) window_->removeEventFilter(this);
    window_ = window;
    if (window != view_) window->installEventFilter(this);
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

void CRenderPane::StartCapture(const std::wstring& file, int framesPerSecond) {
  view_->View().RecordToFile(file, framesPerSecond);
}

void CRenderPane::StopCapture() { view_->View().CloseCapture(); }
