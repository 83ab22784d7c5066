// The main frame's script documents: New, Open, the recent files, the document commands, and the
// file-index map's views as execution control reaches them.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QThread>
#include <algorithm>

#include "app/editor/pick_rgb.h"
#include "app/main_frame/command_table.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/mdi_tab_area.h"
#include "interp/hover_evaluation.h"
#include "platform/settings/settings.h"

namespace {

constexpr std::wstring_view kFirstOpenDone = L"1,5,0,3";

std::wstring AskOpenPath(QWidget* owner, const std::wstring& startFolder) {
  QFileDialog dialog(owner, QStringLiteral("Open"), QString::fromStdWString(startFolder),
                     QStringLiteral("Orrikan script files (*.orx);;All Files (*.*)"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("orx"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdWString();
}

// The folder of the example scripts beside the program.
std::wstring SamplesFolder() {
  return (QCoreApplication::applicationDirPath() + QStringLiteral("/samples")).toStdWString();
}

// A document's path as the frame keeps it: absolute, so that the same file is found open again
// wherever it was named from.
std::wstring FullPath(const std::wstring& path) {
  return QFileInfo(QString::fromStdWString(path)).absoluteFilePath().toStdWString();
}

CScriptView* ViewOf(const QMdiSubWindow* window) {
  auto* view = window != nullptr ? qobject_cast<CScriptView*>(window->widget()) : nullptr;
  return view != nullptr && view->IsOpen() ? view : nullptr;
}

QMdiSubWindow* WindowOf(const CScriptView& view) {
  for (QWidget* parent = view.parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
    if (auto* window = qobject_cast<QMdiSubWindow*>(parent)) return window;
  }
  return nullptr;
}

// "&1 /path": the path's own '&' are shown, not taken as keys.
QString RecentFileText(int position, const std::wstring& path) {
  QString shown = QString::fromStdWString(path);
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return QStringLiteral("&%1 %2").arg(QString::number(position + 1), shown);
}

}  // namespace

void CMainFrame::InitDocuments() {
  askOpenPath = [this](const std::wstring& startFolder) { return AskOpenPath(this, startFolder); };
  firstOpen_ = platform::ReadSettingString(platform::kFirstOpenKey, platform::kVersionValue) != kFirstOpenDone;
  CreateRecentFileCommands();
  recentFiles_.Read();
  RebuildRecentFilesMenu();
  ConnectDocumentCommands();
}

void CMainFrame::ConnectDocumentCommands() {
  const auto on = [this](int id, auto work) { connect(Command(id), &QAction::triggered, this, work); };
  on(cmd::kFileNew, [this] { OnFileNew(); });
  on(cmd::kFileOpen, [this] { OnFileOpen(); });
  on(cmd::kCloseAll, [this] { documents_->CloseAllDocuments(); });
  on(cmd::kSaveAll, [this] {
    for (CScriptView* view : ScriptViews()) view->OnSaveCommand();
  });
  // Start and Step reach the active document wherever the focus is.
  on(cmd::kStart, [this] {
    if (CScriptView* view = ActiveView()) Start(*view);
  });
  on(cmd::kStep, [this] {
    if (CScriptView* view = ActiveView()) Step(*view);
  });
  // The other document commands reach it only while it has the focus.
  OnFocusedView(cmd::kClose, [](CScriptView& view) {
    if (QMdiSubWindow* window = WindowOf(view)) window->close();
  });
  OnFocusedView(cmd::kSave, [](CScriptView& view) { view.OnSaveCommand(); });
  OnFocusedView(cmd::kSaveAs, [](CScriptView& view) { view.SaveAs(); });
  OnFocusedView(cmd::kStepToCursor, [](CScriptView& view) { view.RunToCursor(false); });
  OnFocusedView(cmd::kToggleBreakpoint, [](CScriptView& view) { view.ToggleBreakpoint(view.GetTargetLine(false)); });
  OnFocusedView(cmd::kRemoveAllBreakpoints, [](CScriptView& view) { view.RemoveAllBreakpoints(); });
  OnFocusedView(cmd::kPickRgb, [](CScriptView& view) { PickRgb(view); });
}

void CMainFrame::CreateRecentFileCommands() {
  // One command per place of the list, made once and shown while the list reaches it: a command
  // must outlive its own trigger, which changes the list.
  for (int id = cmd::kRecentFileFirst; id <= cmd::kRecentFileLast; ++id) {
    QAction* action = Command(id);
    if (action == nullptr) {
      action = recentFilesMenu_->addAction(QString());
      action->setData(id);
      action->setVisible(false);
      commands_.emplace(id, action);
    }
    const int position = id - cmd::kRecentFileFirst;
    connect(action, &QAction::triggered, this, [this, position] { OnFileMru(position); });
  }
}

void CMainFrame::OnFocusedView(int command, const std::function<void(CScriptView&)>& work) {
  connect(Command(command), &QAction::triggered, this, [this, work] {
    if (CScriptView* view = FocusedView()) work(*view);
  });
}

// ---------------------------------------------------------------------------------------------
// Documents

std::vector<CScriptView*> CMainFrame::ScriptViews() const {
  std::vector<CScriptView*> views;
  if (documents_ == nullptr) return views;
  for (QMdiSubWindow* window : documents_->Area()->subWindowList()) {
    if (CScriptView* view = ViewOf(window)) views.push_back(view);
  }
  return views;
}

CScriptView* CMainFrame::ActiveView() const {
  return documents_ != nullptr ? ViewOf(documents_->Area()->currentSubWindow()) : nullptr;
}

CScriptView* CMainFrame::FocusedView() const {
  CScriptView* view = ActiveView();
  const QWidget* focus = QApplication::focusWidget();
  if (view == nullptr || focus == nullptr) return nullptr;
  const QMdiSubWindow* window = WindowOf(*view);
  return focus == window || (window != nullptr && window->isAncestorOf(focus)) ? view : nullptr;
}

CScriptView* CMainFrame::FindViewByPath(const std::wstring& path) const {
  // Exactly this path: on this system two names that differ in case are two files.
  for (CScriptView* view : ScriptViews()) {
    if (!view->Path().empty() && view->Path() == path) return view;
  }
  return nullptr;
}

void CMainFrame::AddDocumentWindow(CScriptView* view) {
  documents_->AddDocument(view);
  view->setFocus();
}

CScriptView* CMainFrame::OnFileNew() {
  auto* view = new CScriptView(*this);
  view->SetPathName(L"");
  AddDocumentWindow(view);
  return view;
}

void CMainFrame::OnFileOpen() {
  const std::wstring chosen = askOpenPath ? askOpenPath(firstOpen_ ? SamplesFolder() : std::wstring()) : std::wstring();
  if (chosen.empty()) return;
  OpenScriptFile(chosen);
  if (firstOpen_) {
    platform::WriteSettingString(platform::kFirstOpenKey, platform::kVersionValue, kFirstOpenDone);
    firstOpen_ = false;
  }
}

CScriptView* CMainFrame::LoadDocument(const std::wstring& path) {
  auto* view = new CScriptView(*this);
  if (view->Load(path) != 0) {
    delete view;
    return nullptr;
  }
  AddDocumentWindow(view);
  return view;
}

int CMainFrame::OpenScriptFile(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  if (CScriptView* open = FindViewByPath(full)) {
    ActivateView(*open);
    return 0;
  }
  return LoadDocument(full) != nullptr ? 0 : -1;
}

void CMainFrame::OnFileMru(int position) {
  const std::vector<std::wstring>& entries = recentFiles_.Entries();
  if (position < 0 || position >= static_cast<int>(entries.size())) return;
  const std::wstring path = entries[position];
  if (CScriptView* open = FindViewByPath(path)) {
    recentFiles_.MoveToTop(position);
    RebuildRecentFilesMenu();
    ActivateView(*open);
    return;
  }
  if (LoadDocument(path) == nullptr) {
    // A file that is gone leaves the list, and nothing else happens.
    recentFiles_.Remove(recentFiles_.Find(path));
  } else {
    recentFiles_.Add(path);
  }
  RebuildRecentFilesMenu();
}

void CMainFrame::AddRecentFile(const std::wstring& path) {
  recentFiles_.Add(path);
  RebuildRecentFilesMenu();
}

void CMainFrame::RebuildRecentFilesMenu() {
  const std::vector<std::wstring>& entries = recentFiles_.Entries();
  QAction* newest = Command(cmd::kRecentFileFirst);
  newest->setEnabled(!entries.empty());
  newest->setText(entries.empty() ? QStringLiteral("(empty)") : RecentFileText(0, entries[0]));
  for (int id = cmd::kRecentFileFirst + 1; id <= cmd::kRecentFileLast; ++id) {
    const int position = id - cmd::kRecentFileFirst;
    const bool shown = position < static_cast<int>(entries.size());
    Command(id)->setText(shown ? RecentFileText(position, entries[position]) : QString());
    Command(id)->setVisible(shown);
  }
}

// ---------------------------------------------------------------------------------------------
// The views' host

std::int32_t CMainFrame::RegisterView(const std::wstring& path, CScriptView& view, std::int32_t oldIndex) {
  return fileMap_.RegisterView(path, &view, oldIndex);
}

void CMainFrame::ActivateView(CScriptView& view) {
  if (QMdiSubWindow* window = WindowOf(view)) documents_->Area()->setActiveSubWindow(window);
}

void CMainFrame::Start(CScriptView& view) { control_->Start(view.FileIndex()); }

void CMainFrame::Step(CScriptView& view) { control_->Step(view.FileIndex()); }

void CMainFrame::StepToCursor(const SourcePosition& target, CScriptView& view) {
  control_->StepToCursor(view.FileIndex(), target);
}

std::wstring CMainFrame::EvaluateHover(const SourcePosition& position) { return ::EvaluateHover(*control_, position); }

// ---------------------------------------------------------------------------------------------
// Execution control's reach into the documents

std::map<std::int32_t, std::wstring> CMainFrame::SnapshotEditorTexts() {
  std::map<std::int32_t, std::wstring> texts;
  // The views belong to the user-interface thread; a run started elsewhere reads the files.
  if (QThread::currentThread() != thread()) return texts;
  for (CScriptView* view : ScriptViews()) texts[view->FileIndex()] = view->WideText();
  return texts;
}

void CMainFrame::ShowSourcePosition(const SourcePosition& position, int kind) {
  // The script thread neither waits for this thread nor looks for the view: both happen here,
  // in the order of the calls.
  PostToUiThread([this, position, kind] { OnShowSourcePosition(position, kind, false); });
}

void CMainFrame::ShowChosenPosition(const SourcePosition& position) {
  // After the positions posted before it.
  PostToUiThread([this, position] { OnShowSourcePosition(position, kIndicatorError, true); });
}

void CMainFrame::OnShowSourcePosition(const SourcePosition& position, int kind, bool asked) {
  CScriptView* view = fileMap_.FindView(position.fileIndex);
  // A file that no document shows is opened to show the position; one whose document the user
  // closed meanwhile stays closed, unless the user asks for the position.
  if (view == nullptr && kind != kIndicatorNone && position.fileIndex >= kFirstDocumentFileIndex &&
      (asked || !fileMap_.ViewClosed(position.fileIndex))) {
    const std::wstring name = fileMap_.GetFileName(position.fileIndex);
    if (!name.empty() && QFileInfo(QString::fromStdWString(name)).isAbsolute() && OpenScriptFile(name) == 0) {
      view = fileMap_.FindView(position.fileIndex);
    }
  }
  if (view != nullptr) view->ShowPosition(position.line, position.column, kind);
}

void CMainFrame::ClearCurrentLineMarks() {
  PostToUiThread([this] {
    for (CScriptView* view : ScriptViews()) view->ClearMark();
  });
}
