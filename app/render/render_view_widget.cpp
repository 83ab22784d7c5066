#include "app/render/render_view_widget.h"

#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// The menu's entries: command and text.
struct MenuEntry {
  int command;
  const char* text;
};
constexpr MenuEntry kMenuEntries[] = {
    {32803, "Zoom to fit"}, {32804, "View Front"},   {32805, "View Back"},     {32806, "View Left"},
    {32807, "View Right"},  {32808, "View Top"},     {32809, "View Bottom"},   {0, nullptr},
    {4011, "Static view"},  {4012, "Rotate around"}, {4013, "Wobble view"},    {0, nullptr},
    {4002, "Start Capture"}, {4003, "Stop Capture"}, {4004, "Snapshot"},       {0, nullptr},
    {231, "Render size..."}, {228, "Maximize"},      {227, "Normal"},
};

}  // namespace

CRenderViewWidget::CRenderViewWidget(QWidget* parent, CRenderView::DeviceFactory factory)
    : QWidget(parent), view_(std::make_unique<CRenderView>(std::move(factory))), menu_(MakeMenu()) {
  // The picture covers the whole client area; Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
  setFocusPolicy(Qt::ClickFocus);
  // The scene is drawn by the render thread: the widget's name is all a screen reader gets.
  setAccessibleName(tr("Render view"));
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

QMenu* CRenderViewWidget::MakeMenu() {
  auto* menu = new QMenu(this);
  for (const MenuEntry& entry : kMenuEntries) {
    if (entry.command == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromLatin1(entry.text));
    action->setData(entry.command);
    // The camera modes show which one is on (the frame's idle update sets the checks).
    action->setCheckable(CRenderView::IsCameraModeCommand(entry.command));
    connect(action, &QAction::triggered, this, [this, command = entry.command] { emit CommandRequested(command); });
  }
  return menu;
}

QPoint CRenderViewWidget::DevicePoint(const QPointF& point) const { return (point * devicePixelRatio()).toPoint(); }

void CRenderViewWidget::mousePressEvent(QMouseEvent* event) {
  const bool right = event->button() == Qt::RightButton;
  if (!right && event->button() != Qt::LeftButton) return;
  // The frame (and so its commands) takes the focus; Qt grabs the mouse until the button is up.
  setFocus(Qt::MouseFocusReason);
  const QPoint point = DevicePoint(event->position());
  view_->PressButton(right, point.x(), point.y());
}

void CRenderViewWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = DevicePoint(event->position());
  view_->MoveMouse(point.x(), point.y());
}

void CRenderViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  const bool right = event->button() == Qt::RightButton;
  if (!right && event->button() != Qt::LeftButton) return;
  const QPoint point = DevicePoint(event->position());
  // A right click, not a drag, opens the menu where it happened.
  if (view_->ReleaseButton(right, point.x(), point.y())) menu_->popup(event->globalPosition().toPoint());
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
