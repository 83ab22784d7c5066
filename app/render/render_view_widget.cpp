#include "app/render/render_view_widget.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

CRenderViewWidget::CRenderViewWidget(QWidget* parent, CRenderView::DeviceFactory factory)
    : QWidget(parent), view_(std::make_unique<CRenderView>(std::move(factory))) {
  // The picture covers the whole client area; Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
  // The render thread presents frames; the window repaints on the user-interface thread (a
  // queued call to a widget that is gone by then is dropped).
  view_->SetFrameHandler([this] {
    framePresented_.store(true);
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  });
  view_->OnCreate();
  QTimer::singleShot(0, this, [this] {
    const QSize size = DeviceSize();
    view_->OnSize(static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height()));
    view_->OnStart();
  });
}

CRenderViewWidget::~CRenderViewWidget() {
  view_->SetFrameHandler({});
  view_->OnDestroy();
}

QSize CRenderViewWidget::DeviceSize() const { return size() * devicePixelRatio(); }

void CRenderViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize size = DeviceSize();
  view_->OnSize(static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height()));
}

void CRenderViewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A paint of the window's own (exposed, resized) asks the view for a fresh frame.
  const bool newFrame = framePresented_.exchange(false);
  if (!newFrame && !view_->OnPaint()) {
    painter.fillRect(rect(), palette().window());
    painter.drawText(QPoint(10, 10 + fontMetrics().ascent()), QString::fromWCharArray(CRenderView::NoRenderingText()));
    return;
  }
  const platform::Image picture = view_->GetPresentedImage();
  if (picture.width <= 0 || picture.height <= 0) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  const QImage image(picture.rgba.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888);
  painter.drawImage(rect(), image);
}
