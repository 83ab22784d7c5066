// The main frame's commands: where each reaches its handler (the run and replay commands the
// control, the capture commands the render frame, the edit commands the editor or pane that has
// the focus), and which are enabled and ticked at each moment, with the status panes.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "app/editor/editor_ctrl.h"
#include "app/main_frame/command_enabling.h"
#include "app/main_frame/command_table.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/mdi_tab_area.h"
#include "app/main_frame/pane_submenu.h"
#include "app/main_frame/vrml_export_command.h"
#include "app/panes/graphic_wnd.h"
#include "app/panes/inspect_view.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_commands.h"
#include "app/render/render_view_widget.h"

namespace {

// The edit commands and what each does in an editor.
struct EditCommand {
  int id;
  void (*inEditor)(CEditorCtrl&);
};
const EditCommand kEditCommands[] = {
    {57643, [](CEditorCtrl& e) { e.undo(); }},
    {57644, [](CEditorCtrl& e) { e.redo(); }},
    {57635, [](CEditorCtrl& e) { e.cut(); }},
    {57634, [](CEditorCtrl& e) { e.copy(); }},
    {57637, [](CEditorCtrl& e) { e.paste(); }},
    {57642, [](CEditorCtrl& e) { e.selectAll(); }},
    {57636, [](CEditorCtrl& e) { e.OpenFindDialog(true); }},
    {57641, [](CEditorCtrl& e) { e.OpenFindDialog(false); }},
};
constexpr int kCopyCommand = 57634;
// The render frame's child number of its tool bar.
constexpr int kRenderToolBarChild = 16;

bool Contains(const QWidget* outer, const QWidget* inner) {
  return outer != nullptr && inner != nullptr && (outer == inner || outer->isAncestorOf(inner));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Routing

QWidget* CMainFrame::FocusedPaneView() const {
  if (CScriptView* view = FocusedView()) return view;
  const QWidget* focus = QApplication::focusWidget();
  std::vector<QDockWidget*> panes(std::begin(docks_), std::end(docks_));
  const std::vector<QDockWidget*> scripts = ScriptPaneDocks();
  panes.insert(panes.end(), scripts.begin(), scripts.end());
  for (QDockWidget* dock : panes) {
    if (dock != nullptr && Contains(dock, focus)) return dock->widget();
  }
  return nullptr;
}

void CMainFrame::ConnectRunCommands() {
  const auto on = [this](int id, auto work) { connect(Command(id), &QAction::triggered, this, work); };
  on(222, [this] { control_->OnPause(); });
  on(221, [this] { control_->OnStop(); });
  on(215, [this] { control_->StartReplay(); });
  on(217, [this] { control_->OnPauseReplay(); });
  on(216, [this] { control_->OnStopReplay(); });
  // The render frame's replay buttons and its menu's "Render size..." are the frame's commands;
  // "Maximize" and "Normal" place its window; its other commands are its own.
  connect(renderFrame_, &CRenderFrame::CommandRequested, this, [this](int id) {
    if (id == 215 || id == 216 || id == 217 || id == 231) Command(id)->trigger();
    if (id == 227 || id == 228) ShowRenderWindow(id == 228);
  });
  renderFrame_->SetReplaySpeedHandler([this](int speed) { control_->SetReplaySpeed(speed); });
  // The Capture menu reaches the render view through its frame.
  for (const int id : {render_cmd::kCaptureSettings, render_cmd::kStartCapture, render_cmd::kStopCapture, render_cmd::kSnapshot}) {
    on(id, [this, id] {
      if (renderFrame_ != nullptr) renderFrame_->RunViewCommand(id);
    });
  }
  on(kExportVrmlCommand, [this] {
    if (ActiveView() == nullptr || control_->LastRunFileIndex() < 0) return;
    ExportVrmlCommand(this, control_->GetRootContext(), LastRunDocumentName(*control_, *this));
  });
}

void CMainFrame::ConnectEditCommands() {
  for (const EditCommand& command : kEditCommands) {
    connect(Command(command.id), &QAction::triggered, this, [this, command] {
      QWidget* target = FocusedPaneView();
      if (auto* editor = qobject_cast<CEditorCtrl*>(target)) {
        command.inEditor(*editor);
      } else if (command.id == kCopyCommand) {
        // Copy also reaches the inspect pane and the graph windows.
        if (auto* inspect = qobject_cast<CInspectView*>(target)) inspect->CopySelectedItem();
        if (auto* graph = qobject_cast<CGraphicWnd*>(target)) graph->CopyToClipboard();
      }
    });
  }
}

void CMainFrame::UpdateAfterEveryCommand() {
  // Queued: the update comes once the command's own handlers have run.
  for (const auto& [id, action] : commands_) {
    connect(action, &QAction::triggered, this, &CMainFrame::UpdateCommandStates, Qt::QueuedConnection);
  }
  // So do a document's activation, at once (a key pressed right after it finds its command on),
  // and a move of the focus, which changes the edit commands' target.
  connect(documents_->Area(), &QMdiArea::subWindowActivated, this, &CMainFrame::UpdateCommandStates);
  connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommandStates, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Enabling, ticks and status

void CMainFrame::UpdateCommandStates() {
  if (control_ == nullptr || documents_ == nullptr) return;
  const bool hasDocument = ActiveView() != nullptr;
  const int state = control_->GetRunState();
  const std::int32_t lastRun = control_->LastRunFileIndex();
  const std::vector<int>& decided = EnabledByTableCommands();
  for (const int id : decided) {
    if (QAction* action = Command(id)) action->setEnabled(CommandEnabled(id, hasDocument, state, lastRun));
  }
  // The render frame's replay buttons are the same commands; its capture buttons are not the
  // table's: the frame enables them from the capture's own state.
  if (QWidget* toolBar = renderFrame_ != nullptr ? renderFrame_->Child(kRenderToolBarChild) : nullptr) {
    for (QAction* button : toolBar->actions()) {
      if (!button->data().isValid()) continue;
      const int id = button->data().toInt();
      if (std::find(decided.begin(), decided.end(), id) == decided.end()) continue;
      button->setEnabled(CommandEnabled(id, hasDocument, state, lastRun));
    }
  }
  // Capture Start while no capture runs, Stop while one does.
  const bool capturing = renderFrame_ != nullptr && renderFrame_->ViewWidget()->View().IsCapturing();
  Command(render_cmd::kStartCapture)->setEnabled(!capturing);
  Command(render_cmd::kStopCapture)->setEnabled(capturing);
  UpdateEditCommandStates();
  UpdatePaneTicks();
  RefreshStatus();
}

void CMainFrame::UpdateEditCommandStates() {
  // The editor with the focus decides; without one they go off when no document is open, and
  // otherwise stay as the last editor left them.
  auto* editor = qobject_cast<CEditorCtrl*>(FocusedPaneView());
  if (editor == nullptr && ActiveView() != nullptr) return;
  const EditCommandStates states = editor != nullptr ? editor->UpdateEditCommands() : EditCommandStates();
  const std::pair<int, bool> enabling[] = {{57643, states.undo}, {57644, states.redo}, {57635, states.cut},
                                           {57634, states.copy}, {57637, states.paste}, {57636, states.find},
                                           {57641, states.find}};
  for (const auto& [id, enabled] : enabling) Command(id)->setEnabled(enabled);
}

void CMainFrame::UpdatePaneTicks() {
  for (int pane = 0; pane < kPaneCount; ++pane) {
    if (docks_[pane] != nullptr) Command(cmd::kPaneFirst + pane)->setChecked(PaneShown(docks_[pane]));
  }
  if (graphsMenu_ == nullptr) return;
  const std::vector<QDockWidget*> scripts = ScriptPaneDocks();
  for (QAction* item : graphsMenu_->actions()) {
    const int pane = item->data().toInt() - cmd::kPaneFirst;
    if (pane >= kPaneCount && pane < kPaneCount + static_cast<int>(scripts.size())) {
      item->setChecked(PaneShown(scripts[static_cast<std::size_t>(pane - kPaneCount)]));
    }
  }
}
