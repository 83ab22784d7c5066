// The render frame as the run's Render pane: a script reads the view's client area and starts and
// stops AVI captures through it. Script threads call it under g_renderViewMutex, which the
// user-interface thread may be waiting for, so nothing here waits for that thread: the client
// area is kept up to date on it as the view moves and resizes, and a capture's start is posted
// to it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <mutex>
#include <vector>

#include "scene/scene.h"

class CRenderViewWidget;

class CRenderPane : public QObject, public IRenderPane {
public:
  // Becomes g_renderPane.
  explicit CRenderPane(CRenderViewWidget* view);
  // Stops being g_renderPane before the view goes.
  ~CRenderPane() override;
  CRenderPane(const CRenderPane&) = delete;
  CRenderPane& operator=(const CRenderPane&) = delete;

  // Where a script's moves and resizes of the pane go: the main frame's, which must not wait for
  // the user-interface thread. Set on that thread before scripts run; none: they change nothing.
  using WindowRequest = std::function<void(int, int)>;
  void SetWindowRequests(WindowRequest moveTo, WindowRequest resizeClient);

  // --- IRenderPane (script threads) ---
  bool GetClientRect(int& left, int& top, int& right, int& bottom) override;
  void MoveTo(int x, int y) override;
  void ResizeClient(int width, int height) override;
  void StartCapture(const std::wstring& file, int framesPerSecond) override;
  void StopCapture() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Takes the view's client area in screen coordinates (user-interface thread).
  void UpdateClientRect();

  CRenderViewWidget* view_;
  std::vector<QPointer<QWidget>> watched_;  // the widgets around the view, whose moves move it
  bool updatePosted_ = false;
  WindowRequest moveTo_;        // under g_renderViewMutex
  WindowRequest resizeClient_;  // under g_renderViewMutex
  mutable std::mutex rectMutex_;
  QRect clientRect_;
};
