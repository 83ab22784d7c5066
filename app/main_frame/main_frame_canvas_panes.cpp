// The main frame's canvas panes: a docked window per script `Canvas`, made and closed by work
// posted to the user-interface thread, so that neither the canvas's construction nor its
// destruction (which may run on the run thread under g_sceneMutex) ever waits for this thread.
// The pane holds the canvas's shared data until it goes.
#include <QDockWidget>
#include <algorithm>

#include "app/main_frame/main_frame.h"
#include "app/panes/com_host_wnd.h"
#include "script/canvas_data.h"

bool CMainFrame::AddCanvasPane(std::shared_ptr<CCanvasData> canvas) {
  PostToUiThread([this, canvas = std::move(canvas)] { MakeCanvasPane(canvas); });
  return true;
}

void CMainFrame::RemoveCanvasPane(const std::shared_ptr<CCanvasData>& canvas) {
  // The posted work keeps the data alive until the pane has gone with it.
  PostToUiThread([this, canvas] {
    const auto found = std::find_if(canvasDocks_.begin(), canvasDocks_.end(),
                                    [&](QDockWidget* dock) { return HostOf(dock)->Data() == canvas; });
    if (found == canvasDocks_.end()) return;
    QDockWidget* dock = *found;
    canvasDocks_.erase(found);
    delete dock;
  });
}

void CMainFrame::RemoveAllCanvasPanes() {
  PostToUiThread([this] {
    // Taken out of the list first: a pane's destruction reaches nothing that reads it.
    std::vector<QDockWidget*> docks;
    docks.swap(canvasDocks_);
    for (QDockWidget* dock : docks) delete dock;
  });
}

void CMainFrame::MakeCanvasPane(const std::shared_ptr<CCanvasData>& canvas) {
  const QString title = QString::fromStdWString(canvas->Title());
  auto* dock = new QDockWidget(title, this);
  dock->setObjectName(QStringLiteral("Canvas ") + title);
  dock->setWidget(new CComHostWnd(canvas));
  addDockWidget(Qt::RightDockWidgetArea, dock);
  canvasDocks_.push_back(dock);
}

CComHostWnd* CMainFrame::HostOf(QDockWidget* dock) { return static_cast<CComHostWnd*>(dock->widget()); }
