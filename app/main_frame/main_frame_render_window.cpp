// The render pane placed for a script (`scene.windowSize`, `scene.windowPos`) or the render-size
// command: the pane floats, then its window is sized or moved until the view has the asked size or
// the window the asked place. A window system may adjust what it is asked, so each is tried a few
// times and then left as it came out.
#include <QCoreApplication>
#include <QDockWidget>
#include <QLayout>

#include "app/main_frame/main_frame.h"
#include "app/render/render_frame.h"
#include "app/render/render_pane.h"
#include "app/render/render_view_widget.h"
#include "script/global_mutexes.h"

namespace {

constexpr int kPlacementTries = 5;

// Lays the window and its content out now, so that the view's size follows the size just set.
void Settle(QWidget& window, QWidget& content) {
  for (QWidget* widget : {&window, &content}) {
    QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
    if (widget->layout() != nullptr) widget->layout()->activate();
  }
}

}  // namespace

void CMainFrame::ConnectRenderPaneRequests() {
  CRenderPane* pane = nullptr;
  {
    CMutexLock viewLock(g_renderViewMutex);
    pane = dynamic_cast<CRenderPane*>(g_renderPane);
  }
  if (pane == nullptr) return;
  // Script threads ask; the user-interface thread places the window when it gets to it.
  pane->SetWindowRequests([this](int x, int y) { PostToUiThread([this, x, y] { SetRenderWindowPos(x, y); }); },
                          [this](int cx, int cy) { PostToUiThread([this, cx, cy] { SetRenderClientSize(cx, cy); }); });
}

void CMainFrame::SetRenderClientSize(int cx, int cy) {
  QDockWidget* dock = docks_[kRender];
  if (dock == nullptr || renderFrame_ == nullptr || cx <= 0 || cy <= 0) return;
  QWidget* view = renderFrame_->ViewWidget();
  if (!dock->isFloating()) dock->setFloating(true);
  Settle(*dock, *renderFrame_);
  const QSize wanted(cx, cy);
  for (int i = 0; i < kPlacementTries && view->size() != wanted; ++i) {
    // The window's overhead around the view: bands, title and borders (a floating window without
    // a frame of its own has none at the sides). A view larger than its window is not laid out.
    const QSize overhead = dock->size() - view->size();
    if (overhead.width() < 0 || overhead.height() < 0) break;
    dock->resize(overhead + wanted);
    Settle(*dock, *renderFrame_);
  }
  SaveWindowState();
}

void CMainFrame::SetRenderWindowPos(int x, int y) {
  QDockWidget* dock = docks_[kRender];
  if (dock == nullptr || renderFrame_ == nullptr) return;
  if (!dock->isFloating()) dock->setFloating(true);
  const QPoint wanted(x, y);
  for (int i = 0; i < kPlacementTries && dock->frameGeometry().topLeft() != wanted; ++i) dock->move(wanted);
  SaveWindowState();
}

void CMainFrame::ShowRenderWindow(bool maximized) {
  QDockWidget* dock = docks_[kRender];
  if (dock == nullptr) return;
  // Only a floating window can be maximised; a docked one keeps the frame's layout.
  if (maximized && !dock->isFloating()) dock->setFloating(true);
  if (maximized) {
    dock->showMaximized();
  } else if (dock->isFloating()) {
    dock->showNormal();
  } else {
    dock->show();
  }
}
