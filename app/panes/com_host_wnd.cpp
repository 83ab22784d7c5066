#include "app/panes/com_host_wnd.h"

#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>

#include "script/canvas_data.h"

CComHostWnd::CComHostWnd(std::shared_ptr<CCanvasData> canvas, QWidget* parent)
    : QScrollArea(parent), data_(std::move(canvas)) {
  setFrameShape(QFrame::StyledPanel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  // The content keeps the size the children ask for; the scroll area never stretches it.
  setWidgetResizable(false);
  setWidget(content);
  viewport()->setAutoFillBackground(true);
  content->installEventFilter(this);
  ApplyBackColor();
  RecalcScrollSize();
  // A colour set on the script thread comes here as a queued call, dropped when the window is gone.
  data_->SetChangeHandler([this] {
    QMetaObject::invokeMethod(this, &CComHostWnd::ApplyBackColor, Qt::QueuedConnection);
  });
}

CComHostWnd::~CComHostWnd() {
  // The children go with the content after this part of the window: their going recomputes nothing.
  widget()->removeEventFilter(this);
  for (QObject* child : widget()->children()) child->removeEventFilter(this);
  data_->SetChangeHandler({});
  data_->MarkClosed();
}

void CComHostWnd::ApplyBackColor() {
  const std::uint32_t ref = data_->BackColorRef();
  const QColor color(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
  for (QWidget* surface : {viewport(), widget()}) {
    QPalette palette = surface->palette();
    palette.setColor(QPalette::Window, color);
    surface->setPalette(palette);
    surface->update();
  }
}

void CComHostWnd::RecalcScrollSize() {
  QRect united;
  for (QObject* child : widget()->children())
    if (auto* window = qobject_cast<QWidget*>(child); window && !window->isWindow()) united |= window->geometry();
  // An empty union is the rectangle at the origin: the margin alone remains.
  const int right = united.isNull() ? 0 : united.x() + united.width();
  const int bottom = united.isNull() ? 0 : united.y() + united.height();
  widget()->resize(right + kScrollMargin, bottom + kScrollMargin);
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

bool CComHostWnd::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
      if (watched == widget()) {
        // Watch each child's moves and size changes.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildAdded) child->installEventFilter(this);
        RecalcScrollSize();
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
      if (watched != widget()) RecalcScrollSize();
      break;
    default: break;
  }
  return QScrollArea::eventFilter(watched, event);
}
