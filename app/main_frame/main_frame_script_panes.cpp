// The panes that scripts make: a graph's (and a canvas's) floating pane, its item in the
// "Graphs/Canvas..." submenu, and the repaint after a frame.
//
// Threads: a script thread asks for and gives up panes while it constructs or destroys an object,
// perhaps under g_sceneMutex, which this thread may be waiting for (the timer's collection, a
// run's reset). So nothing a script thread calls here waits: each request is posted to the
// user-interface thread and done there in the order posted. The posted work holds the shared
// data, so a pane and its graph never outlive each other's data.
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QThread>
#include <algorithm>

#include "app/main_frame/command_table.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/pane_submenu.h"
#include "app/panes/graphic_wnd.h"

namespace {

// A new pane's floating size, centred over the frame.
constexpr QSize kScriptPaneSize(400, 200);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Graph panes (any thread)

bool CMainFrame::AddGraphPane(const std::wstring& title, std::shared_ptr<CGraphData> graphData) {
  if (closing_ || graphData == nullptr) return false;
  PostToUiThread([this, title, graphData] {
    AddScriptPane(QString::fromStdWString(title), new CGraphicWnd(graphData), graphData.get());
  });
  return true;
}

void CMainFrame::RemoveGraphPane(const std::shared_ptr<CGraphData>& graphData) {
  if (graphData == nullptr) return;
  PostToUiThread([this, graphData] { RemoveScriptPane(graphData.get()); });
}

void CMainFrame::RepaintGraphPanes() {
  // One repaint waits at a time: frames that come faster than this thread paints share it.
  if (repaintPosted_.exchange(true)) return;
  PostToUiThread([this] {
    repaintPosted_.store(false);
    for (const ScriptPane& pane : scriptPanes_) {
      if (auto* graph = qobject_cast<CGraphicWnd*>(pane.dock->widget())) graph->Refresh();
    }
  });
}

void CMainFrame::RemoveAllGraphPanes() {
  // The close removes them at once; a run's reset, on the run thread, after what it posted before.
  if (QThread::currentThread() == thread()) {
    RemoveAllScriptPanes();
  } else {
    PostToUiThread([this] { RemoveAllScriptPanes(); });
  }
}

// ---------------------------------------------------------------------------------------------
// Any script pane (user-interface thread)

std::vector<QDockWidget*> CMainFrame::ScriptPaneDocks() const {
  std::vector<QDockWidget*> docks;
  for (const ScriptPane& pane : scriptPanes_) docks.push_back(pane.dock);
  return docks;
}

void CMainFrame::AddScriptPane(const QString& title, QWidget* content, const void* key) {
  // The new window must not take the focus from where the user works.
  QWidget* focus = QApplication::focusWidget();
  auto* dock = new QDockWidget(title, this);
  dock->setObjectName(QStringLiteral("Pane%1").arg(kPaneCount + static_cast<int>(scriptPanes_.size())));
  dock->setWidget(content);
  dock->setAttribute(Qt::WA_ShowWithoutActivating);
  addDockWidget(Qt::BottomDockWidgetArea, dock);
  // A pane at a place the stored layout knows comes back there; a new one floats in the middle.
  if (!restoreDockWidget(dock)) {
    dock->setFloating(true);
    dock->resize(kScriptPaneSize);
    dock->move(geometry().center() - QPoint(kScriptPaneSize.width() / 2, kScriptPaneSize.height() / 2));
  }
  dock->show();
  scriptPanes_.push_back(ScriptPane{dock, key});
  RebuildPaneSubmenu();
  if (focus != nullptr) focus->setFocus();
}

void CMainFrame::RemoveScriptPane(const void* key) {
  const auto found =
      std::find_if(scriptPanes_.begin(), scriptPanes_.end(), [key](const ScriptPane& pane) { return pane.key == key; });
  if (found == scriptPanes_.end()) return;
  // The layout keeps the pane's place for a pane of the same number later.
  SaveWindowState();
  QDockWidget* dock = found->dock;
  scriptPanes_.erase(found);
  removeDockWidget(dock);
  delete dock;
  RebuildPaneSubmenu();
}

void CMainFrame::RemoveAllScriptPanes() {
  if (scriptPanes_.empty()) return;
  SaveWindowState();
  // Taken out of the list first: a window's destruction must not find itself in it.
  std::vector<ScriptPane> panes;
  panes.swap(scriptPanes_);
  for (const ScriptPane& pane : panes) {
    removeDockWidget(pane.dock);
    delete pane.dock;
  }
  RebuildPaneSubmenu();
}

void CMainFrame::RebuildPaneSubmenu() {
  if (graphsMenu_ == nullptr) return;
  std::vector<PaneMenuEntry> entries;
  for (std::size_t k = 0; k < scriptPanes_.size(); ++k) {
    entries.push_back({scriptPanes_[k].dock->windowTitle(), kPaneSubmenuFirst + static_cast<int>(k)});
  }
  FillPaneSubmenu(*graphsMenu_, entries, [this](int command) { TogglePane(command - cmd::kPaneFirst); });
  UpdatePaneTicks();
}
