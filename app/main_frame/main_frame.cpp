#include "app/main_frame/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>

#include "app/dialogs/dialog_commands.h"
#include "app/dialogs/splash_wnd.h"
#include "app/editor/syntax_categories.h"
#include "app/glyph_icon.h"
#include "app/main_frame/command_table.h"
#include "app/main_frame/mdi_tab_area.h"
#include "app/options/settings_sheet.h"
#include "app/panes/immediate_view.h"
#include "app/panes/inspect_view.h"
#include "app/panes/output_view.h"
#include "app/program_icon.h"
#include "app/printing/script_printing.h"
#include "app/render/render_frame.h"
#include "interp/parser_server.h"
#include "interp/run_state.h"
#include "mechanics/class_instance.h"
#include "platform/settings/settings.h"
#include "scene/vertex_buffer_pool.h"
#include "script/simulation_time.h"

int g_showSplash = 0;

namespace {

constexpr int kCollectionPeriodMs = 1000;
constexpr int kUpdatePeriodMs = 100;
// The panes' size before a layout is stored: a floating pane's first rectangle (also the render
// pane's docked width) and the bottom panes' docked height.
constexpr QSize kFloatingPaneSize(300, 200);
constexpr int kDockedExtent = 150;

// The user-visible text of a menu entry: without its key part after the tab.
QString PlainText(const QString& text) { return text.left(text.indexOf(QLatin1Char('\t'))).remove(QLatin1Char('&')); }

QList<QKeySequence> KeysOf(const char* keys) {
  return keys == nullptr ? QList<QKeySequence>() : QKeySequence::listFromString(QString::fromLatin1(keys));
}

// The command's prompt in the status bar while the pointer is on its item or button, and its
// tool tip; a command without a string-table text keeps its menu text as its tip.
void SetPrompt(QAction& action, int id) {
  const char* text = CommandPrompt(id);
  if (text == nullptr) {
    action.setToolTip(PlainText(action.text()));
    return;
  }
  const QString prompt = QString::fromLatin1(text);
  const qsizetype split = prompt.indexOf(QLatin1Char('\n'));
  action.setStatusTip(prompt.left(split));
  action.setToolTip(prompt.mid(split + 1));
}

// The picture of a main tool-bar button: the desktop theme's icon where one fits, else shape,
// colour and letter by command.
QIcon ToolIcon(int id) {
  struct Picture {
    int id;
    const char* themeIcon;
    GlyphShape shape;
    QColor fill;
    const char* letter;
  };
  static const Picture pictures[] = {
      {57600, "document-new", GlyphShape::Square, QColor(250, 250, 250), "N"},
      {57601, "document-open", GlyphShape::Square, QColor(240, 200, 90), "O"},
      {57603, "document-save", GlyphShape::Square, QColor(70, 110, 200), "S"},
      {229, nullptr, GlyphShape::Square, QColor(70, 110, 200), "A"},
      {214, nullptr, GlyphShape::Circle, QColor(220, 80, 160), "c"},
      {220, "media-playback-start", GlyphShape::Triangle, QColor(60, 160, 60), ""},
      {222, "media-playback-pause", GlyphShape::Bar, QColor(60, 60, 200), ""},
      {221, "media-playback-stop", GlyphShape::Square, QColor(200, 50, 50), ""},
      {223, nullptr, GlyphShape::Circle, QColor(180, 30, 30), ""},
      {226, nullptr, GlyphShape::Circle, QColor(180, 180, 180), "x"},
      {224, nullptr, GlyphShape::Diamond, QColor(90, 150, 220), "s"},
      {225, nullptr, GlyphShape::Diamond, QColor(90, 150, 220), "c"},
      {57666, "help-contents", GlyphShape::Circle, QColor(250, 230, 120), "?"},
  };
  for (const Picture& picture : pictures) {
    if (picture.id == id)
      return ThemedGlyphIcon(picture.themeIcon, picture.shape, picture.fill, QString::fromLatin1(picture.letter));
  }
  return {};
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent),
      output_([this](std::function<void()> work) { PostToUiThread(std::move(work)); },
              [this](int pane, const std::vector<COutputQueue::Entry>& entries) {
                COutputView* view = pane == kOutputPane ? outputView_ : static_cast<COutputView*>(immediateView_);
                if (view != nullptr) view->Show(entries);
              }) {
  askExitAnyway = [this] {
    return QMessageBox::warning(this, QStringLiteral("Orrikan"),
                                QStringLiteral("Orrikan is used by another application. Would you like to exit anyway?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  showMessageBox = [this](const std::wstring& caption, const std::wstring& text) {
    QMessageBox::information(this, QString::fromStdWString(caption), QString::fromStdWString(text));
  };
  onCloseTimedOut = [] {
    platform::SyncSettings();
    std::fflush(nullptr);
    std::_Exit(1);
  };
  setWindowTitle(QStringLiteral("Orrikan"));
  // Every window of the program, dialogs and floating panes too, shows the program's icon.
  QApplication::setWindowIcon(ProgramIcon());
  // The events, run state and root context; then what the panes draw with.
  control_ = CExecutionControl::Create(*this);
  parser_ = std::make_unique<CParser>(*control_);
  CreateVertexBufferPool();
  if (g_showSplash) ShowSplash(this);
  LoadSyntaxColors();
  CreateMenus();
  CreateMainToolBar();
  CreateStatusBar();
  documents_ = new CMdiTabArea(this);
  setCentralWidget(documents_);
  CreatePanes();
  RebuildPaneSubmenu();
  ConnectFrameCommands();
  ConnectRunCommands();
  ConnectEditCommands();
  printing_ = std::make_unique<CScriptPrinting>(*this);
  ConnectDialogCommands(*this, [this](int cx, int cy) { SetRenderClientSize(cx, cy); });
  InitDocuments();
  UpdateAfterEveryCommand();
  collectionTimer_ = new QTimer(this);
  connect(collectionTimer_, &QTimer::timeout, this, &CMainFrame::OnTimer);
  // The commands' enabling and the status panes follow the frame's state ten times a second.
  updateTimer_ = new QTimer(this);
  connect(updateTimer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
  updateTimer_->start(kUpdatePeriodMs);
  UpdateCommandStates();
  // The layout is restored once the event loop runs, as the window's last step of creation.
  QMetaObject::invokeMethod(this, &CMainFrame::RestoreWindowState, Qt::QueuedConnection);
}

CMainFrame::~CMainFrame() {
  // A preview shown to the end gives the documents back first.
  printing_.reset();
  // The documents leave the file-index map while it exists; their going updates no command.
  disconnect(documents_->Area(), nullptr, this, nullptr);
  delete documents_;
  documents_ = nullptr;
  // The server and the control go while the panes they reach still exist; the render view's
  // device goes before the pool it draws from.
  parser_.reset();
  control_.reset();
  DestroyPanes();
  CVertexBufferPool::Delete(g_vertexBufferPool);
}

bool CMainFrame::PublishServer(platform::ComError& error, platform::NameOwnership ownership) {
  return parser_->Publish(error, ownership);
}

void CMainFrame::WriteOutputLine(const std::wstring& line) { WriteOutput(kOutputPane, line + L"\r\n", false); }

QAction* CMainFrame::Command(int id) const {
  const auto found = commands_.find(id);
  return found == commands_.end() ? nullptr : found->second;
}

QLabel* CMainFrame::StatusPane(int pane) const {
  return pane >= 1 && pane <= static_cast<int>(statusPanes_.size()) ? statusPanes_[pane - 1] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Creation

void CMainFrame::CreateMenus() {
  // Each command is one action, shared by its menu item, its tool-bar button and its keys, which
  // act wherever the focus is inside the frame.
  const auto makeAction = [this](const MenuItem& item, QMenu* menu) {
    QAction* action = menu != nullptr ? menu->addAction(QString::fromLatin1(item.text)) : new QAction(this);
    action->setData(item.id);
    action->setShortcuts(KeysOf(item.keys));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(!item.disabled);
    SetPrompt(*action, item.id);
    if (menu == nullptr) addAction(action);
    commands_.emplace(item.id, action);
  };
  for (const MenuPopup& popup : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(QString::fromLatin1(popup.title));
    for (const MenuItem& item : popup.items) {
      if (item.id == kSeparator) {
        menu->addSeparator();
      } else if (item.id == kSubmenu) {
        QMenu* submenu = menu->addMenu(QString::fromLatin1(item.text));
        // The graph and canvas panes' submenu holds items of their own making.
        if (!item.submenu.empty() && item.submenu.front().id == cmd::kGraphsEmpty) {
          graphsMenu_ = submenu;
          continue;
        }
        if (!item.submenu.empty() && item.submenu.front().id == cmd::kRecentFileFirst) recentFilesMenu_ = submenu;
        for (const MenuItem& entry : item.submenu) makeAction(entry, submenu);
      } else {
        makeAction(item, menu);
      }
    }
  }
  for (const MenuItem& item : KeyOnlyCommands()) makeAction(item, nullptr);
}

void CMainFrame::CreateMainToolBar() {
  mainToolBar_ = addToolBar(QStringLiteral("Standard"));
  mainToolBar_->setObjectName(QStringLiteral("MainToolBar"));
  mainToolBar_->setIconSize(QSize(kGlyphSize, kGlyphSize));
  mainToolBar_->setMovable(false);
  for (const int id : MainToolBarRow()) {
    if (id == 0) {
      mainToolBar_->addSeparator();
      continue;
    }
    QAction* action = Command(id);
    action->setIcon(ToolIcon(id));
    mainToolBar_->addAction(action);
  }
}

void CMainFrame::CreateStatusBar() {
  // The prompt pane says "Ready" whenever no prompt or message is shown.
  const QString ready = QStringLiteral("Ready");
  statusBar()->showMessage(ready);
  connect(statusBar(), &QStatusBar::messageChanged, this, [this, ready](const QString& message) {
    if (message.isEmpty()) statusBar()->showMessage(ready);
  });
  // Each pane is as wide as its widest text.
  for (const char* sample : StatusPaneSamples()) {
    auto* pane = new QLabel(this);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + 8);
    statusBar()->addPermanentWidget(pane);
    statusPanes_.push_back(pane);
  }
}

QDockWidget* CMainFrame::AddPane(Pane pane, const char* caption, QWidget* view, Qt::DockWidgetArea area) {
  auto* dock = new QDockWidget(QString::fromLatin1(caption), this);
  // The object name identifies the pane in the stored layout.
  dock->setObjectName(QString::fromLatin1(caption));
  dock->setWidget(view);
  addDockWidget(area, dock);
  dock->setFloating(false);
  docks_[pane] = dock;
  return dock;
}

void CMainFrame::CreatePanes() {
  outputView_ = new COutputView;
  immediateView_ = new CImmediateView;
  inspectView_ = new CInspectView;
  renderFrame_ = new CRenderFrame;
  outputView_->SetExecution(control_.get(), this);
  immediateView_->SetExecution(control_.get(), this);
  tabifyDockWidget(AddPane(kOutput, "Output", outputView_, Qt::BottomDockWidgetArea),
                   AddPane(kImmediate, "Immediate", immediateView_, Qt::BottomDockWidgetArea));
  tabifyDockWidget(docks_[kOutput], AddPane(kInspect, "Inspect", inspectView_, Qt::BottomDockWidgetArea));
  AddPane(kRender, "Render", renderFrame_, Qt::RightDockWidgetArea);
  ConnectRenderPaneRequests();
  connect(outputView_, &COutputView::TextShown, this, &CMainFrame::BringOutputForward);
  docks_[kOutput]->raise();
  for (QDockWidget* dock : docks_) dock->resize(kFloatingPaneSize);
  resizeDocks({docks_[kOutput]}, {kDockedExtent}, Qt::Vertical);
  resizeDocks({docks_[kRender]}, {kFloatingPaneSize.width()}, Qt::Horizontal);
}

void CMainFrame::ConnectFrameCommands() {
  // The frame's own commands; the others come with the documents, the dialogs and the run.
  connect(Command(cmd::kExit), &QAction::triggered, this, &QWidget::close);
  connect(Command(cmd::kSettings), &QAction::triggered, this, &CMainFrame::OnSettings);
  connect(Command(cmd::kCascade), &QAction::triggered, documents_->Area(), &QMdiArea::cascadeSubWindows);
  connect(Command(cmd::kTile), &QAction::triggered, documents_->Area(), &QMdiArea::tileSubWindows);
  for (const int id : {cmd::kToolBar, cmd::kStatusBar}) {
    Command(id)->setCheckable(true);
    Command(id)->setChecked(true);
  }
  connect(Command(cmd::kToolBar), &QAction::toggled, mainToolBar_, &QWidget::setVisible);
  connect(Command(cmd::kStatusBar), &QAction::toggled, statusBar(), &QWidget::setVisible);
  for (int pane = 0; pane < kPaneCount; ++pane) {
    QAction* action = Command(cmd::kPaneFirst + pane);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, pane] { TogglePane(pane); });
    connect(docks_[pane], &QDockWidget::visibilityChanged, action, [this, pane, action] {
      action->setChecked(PaneShown(docks_[pane]));
    });
  }
}

void CMainFrame::TogglePane(int pane) {
  const std::vector<QDockWidget*> scripts = ScriptPaneDocks();
  if (pane < 0 || pane >= kPaneCount + static_cast<int>(scripts.size())) return;
  QDockWidget* dock = pane < kPaneCount ? docks_[pane] : scripts[static_cast<std::size_t>(pane - kPaneCount)];
  // A pane behind another tab of its box is not shown: choosing it brings it to the front.
  const bool show = !PaneShown(dock);
  dock->setVisible(show);
  if (show) {
    dock->raise();
  } else {
    // The focus leaves the hidden pane for the frame.
    setFocus();
  }
  UpdatePaneTicks();
}

void CMainFrame::BringOutputForward(bool errorLine) {
  QDockWidget* output = docks_[kOutput];
  if (output == nullptr || output->isHidden() || PaneShown(output)) return;
  // The immediate pane stays in front while the user types there, unless an error came.
  const QWidget* focus = QApplication::focusWidget();
  if (!errorLine && focus != nullptr && docks_[kImmediate]->isAncestorOf(focus)) return;
  output->raise();
}

bool CMainFrame::PaneShown(const QDockWidget* dock) const {
  // A tab behind another of its box is neither hidden nor invisible to Qt: it is kept out of its
  // box's rectangle, where nothing of it can be seen. Before the frame is shown, only the hidden
  // ones count as not shown.
  return !dock->isHidden() && (!isVisible() || !dock->visibleRegion().isEmpty());
}

void CMainFrame::OnSettings() {
  RunSettingsSheet(this, [this] { return SettingsTargets{outputView_, immediateView_, ScriptViews()}; });
}

// ---------------------------------------------------------------------------------------------
// Window state

void CMainFrame::RestoreWindowState() {
  const std::optional<std::string> geometry = platform::ReadSettingBinary(kWindowStateKey, "Main Window");
  const std::optional<std::string> panes = platform::ReadSettingBinary(kWindowStateKey, "Panes");
  if (panes) restoreState(QByteArray::fromStdString(*panes));
  const bool statusVisible = platform::ReadSettingDword(kWindowStateKey, "StatusBar", 1) != 0;
  Command(cmd::kStatusBar)->setChecked(statusVisible);
  Command(cmd::kToolBar)->setChecked(!mainToolBar_->isHidden());
  if (geometry && restoreGeometry(QByteArray::fromStdString(*geometry))) {
    show();
  } else {
    showMaximized();
  }
  renderFrame_->LoadLayout();
  collectionTimer_->start(kCollectionPeriodMs);
}

void CMainFrame::SaveWindowState() const {
  platform::WriteSettingBinary(kWindowStateKey, "Main Window", saveGeometry().toStdString());
  platform::WriteSettingBinary(kWindowStateKey, "Panes", saveState().toStdString());
  platform::WriteSettingDword(kWindowStateKey, "StatusBar", statusBar()->isHidden() ? 0 : 1);
  renderFrame_->SaveLayout();
  platform::SyncSettings();
}

// ---------------------------------------------------------------------------------------------
// Closing

bool CMainFrame::OnSessionEndRequested() {
  // Only a cancelled save question keeps the session: a frame that merely has documents open
  // must not veto the logout.
  return !documents_->CloseAllDocuments();
}

bool CMainFrame::MayCloseDocuments() {
  for (CScriptView* view : ScriptViews()) {
    if (view->SaveModified(true) != 0) return false;
  }
  return true;
}

bool CMainFrame::CloseDocumentsWithoutAsking() {
  // Each one's question is answered (saved, or its changes given up): its close asks nothing again.
  for (CScriptView* view : ScriptViews()) view->setModified(false);
  // A window of another kind may still refuse.
  return documents_->CloseAllDocuments();
}

bool CMainFrame::MayExitWithClients() {
  return parser_->CallerCount() == 0 || !askExitAnyway || askExitAnyway();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  // An external evaluation serves events, this one among them, with the automation server and
  // the control on its stack: it is stopped and the close comes back once it has returned.
  if (control_->IsEvaluatingExternal()) {
    control_->OnStop();
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  // Each document is asked first and any may refuse (its save question cancelled); none closes
  // before the question about the clients, whose No keeps every document open.
  if (!MayCloseDocuments()) return;
  recentFiles_.Write();
  SaveWindowState();
  if (!MayExitWithClients()) return;
  if (!CloseDocumentsWithoutAsking()) return;
  collectionTimer_->stop();
  closing_ = true;
  // A run that ignores the abort keeps using the control and this frame as its host: neither may
  // go while it runs, so the process ends here instead.
  if (!control_->ResetRun(false)) {
    if (onCloseTimedOut) onCloseTimedOut();
    return;
  }
  parser_.reset();
  event->accept();
  if (onClosed) onClosed();
}

void CMainFrame::DestroyPanes() {
  // The graph and canvas panes first: they are the panes added last.
  RemoveAllScriptPanes();
  for (QDockWidget*& dock : docks_) {
    delete dock;
    dock = nullptr;
  }
  outputView_ = nullptr;
  immediateView_ = nullptr;
  inspectView_ = nullptr;
  renderFrame_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Status and timer

void CMainFrame::RefreshStatus() {
  const QString time = QString::asprintf("t=%.3g, dt=%.3g", g_simTime.load(), g_simStep.load());
  statusPanes_[0]->setText(time);
  statusPanes_[1]->setText(control_ ? QString::fromStdWString(control_->GetStatusText()) : QString());
  // The caret of the editor that has the focus, wherever it is.
  auto* editor = qobject_cast<CEditorCtrl*>(FocusedPaneView());
  statusPanes_[2]->setText(editor != nullptr ? QString::fromStdWString(editor->GetCaretText()) : QString());
}

void CMainFrame::OnTimer() {
  // Only while idle: a collection here while a script thread runs could free objects it holds
  // uncounted; during a run the statement hook collects on the script thread itself.
  if (control_ && control_->GetRunState() == kRunIdle) control_->GetRootContext().CollectGarbage();
}

// ---------------------------------------------------------------------------------------------
// Execution control's host

void CMainFrame::WriteOutput(int pane, const std::wstring& text, bool clearFirst) { output_.Write(pane, text, clearFirst); }

void CMainFrame::ShowMessageBox(const std::wstring& caption, const std::wstring& text) {
  const auto show = [this, caption, text] {
    if (showMessageBox) showMessageBox(caption, text);
  };
  // A script thread must not wait for the box: it is shown when the user-interface thread gets to it.
  if (QThread::currentThread() == thread()) {
    show();
  } else {
    PostToUiThread(show);
  }
}

void CMainFrame::RefreshInspectView(const std::function<void(IInspectTree&)>& fill) {
  if (inspectView_ != nullptr) {
    inspectView_->Refresh(fill, [this](std::function<void()> work) { PostToUiThread(std::move(work)); });
  }
}

void CMainFrame::PostToUiThread(std::function<void()> work) {
  // Work posted after the frame is gone is dropped with it.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

bool CMainFrame::PumpEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return !closing_ && !QCoreApplication::closingDown();
}

void CMainFrame::ServeEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void CMainFrame::OnRunStateChanged(int) {
  PostToUiThread([this] { UpdateCommandStates(); });
}

IClassInstance* CMainFrame::CreateClassInstance(std::shared_ptr<CClassDef> definition) {
  return new CClassInstance(std::move(definition));
}
