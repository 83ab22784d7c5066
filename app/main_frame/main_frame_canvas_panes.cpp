// The main frame's canvas panes: a script `Canvas` gets a pane among the script panes (beside the
// graphs, in the same "Graphs/Canvas..." submenu), made and closed by work posted to the
// user-interface thread, so that neither the canvas's construction nor its destruction (which may
// run on the run thread under g_sceneMutex) ever waits for this thread. The pane holds the
// canvas's shared data until it goes.
#include <QDockWidget>

#include "app/main_frame/main_frame.h"
#include "app/panes/com_host_wnd.h"
#include "script/canvas_data.h"

bool CMainFrame::AddCanvasPane(std::shared_ptr<CCanvasData> canvas) {
  if (closing_ || canvas == nullptr) return false;
  PostToUiThread([this, canvas] {
    AddScriptPane(QString::fromStdWString(canvas->Title()), new CComHostWnd(canvas), canvas.get());
  });
  return true;
}

void CMainFrame::RemoveCanvasPane(const std::shared_ptr<CCanvasData>& canvas) {
  if (canvas == nullptr) return;
  // The posted work keeps the data alive until the pane has gone with it.
  PostToUiThread([this, canvas] { RemoveScriptPane(canvas.get()); });
}

std::vector<QDockWidget*> CMainFrame::CanvasPanes() const {
  std::vector<QDockWidget*> docks;
  for (QDockWidget* dock : ScriptPaneDocks()) {
    if (HostOf(dock) != nullptr) docks.push_back(dock);
  }
  return docks;
}

CComHostWnd* CMainFrame::HostOf(QDockWidget* dock) { return qobject_cast<CComHostWnd*>(dock->widget()); }
