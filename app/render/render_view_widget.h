// The window of the render view: it owns the view's core (CRenderView), feeds it the window's
// events (creation, start from the event loop, size, paint, destruction) and paints the picture
// the render thread presented last, or "No rendering" while there is no usable device. A left drag
// turns the camera and a right drag pans it; a right click that stays within one pixel opens the
// view's menu, whose commands leave the window as CommandRequested.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>

#include "scene/render_view.h"

class QMenu;

class CRenderViewWidget : public QWidget {
  Q_OBJECT

public:
  // The view becomes g_renderView now; its device is made once the event loop runs.
  explicit CRenderViewWidget(QWidget* parent = nullptr, CRenderView::DeviceFactory factory = {});
  // The view's render thread ends and its device goes before the window does.
  ~CRenderViewWidget() override;

  CRenderView& View() { return *view_; }
  QMenu* PopupMenu() const { return menu_; }

signals:
  // A command of the view's menu, for the frame around the view.
  void CommandRequested(int command);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QMenu* MakeMenu();
  // A point of the window in the back buffer's pixels.
  QPoint DevicePoint(const QPointF& point) const;

  // The client size in device pixels, as the back buffer has it.
  QSize DeviceSize() const;

  std::unique_ptr<CRenderView> view_;
  QMenu* menu_;
  // Set by the render thread when a new frame asks for a repaint: showing it must not ask for
  // yet another frame, or the view would draw continuously.
  std::atomic<bool> framePresented_{false};
};
