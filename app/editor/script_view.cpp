#include "app/editor/script_view.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>
#include <cerrno>

#include "app/editor/break_band.h"
#include "app/editor/info_wnd.h"
#include "app/editor/pick_rgb.h"
#include "app/editor/syntax_lexer.h"
#include "interp/breakpoint_set.h"
#include "lang/latin1.h"
#include "platform/file/replacing_file.h"
#include "platform/text/utf8.h"
#include "script/error.h"
#include "script/text_format.h"

namespace {

// The text starts this far from the left edge, right of the breakpoint margin.
constexpr int kTextLeft = 30;
constexpr int kHoverInterval = 200;  // ms
// Ticks of rest before the data tip is asked for, counted down to 0.
constexpr int kHoverRestTicks = 3;

const char* const kScriptFilter = "Orrikan script files (*.orx);;All Files (*.*)";

SaveAnswer AskSaveQuestion(QWidget* owner, const std::wstring& text) {
  const auto answer = QMessageBox::question(owner, QString(), QString::fromStdWString(text),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return answer == QMessageBox::Yes ? SaveAnswer::Yes : answer == QMessageBox::No ? SaveAnswer::No : SaveAnswer::Cancel;
}

std::optional<std::wstring> AskSavePath(QWidget* owner, const std::wstring& initialPath) {
  QFileDialog dialog(owner, QStringLiteral("Save As"), QString::fromStdWString(initialPath),
                     QString::fromLatin1(kScriptFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("orx"));
  // Replacing an existing file is not asked about.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdWString();
}

SaveQuestionFunction& TheSaveQuestion() {
  static SaveQuestionFunction question = AskSaveQuestion;
  return question;
}

SaveAsDialogFunction& TheSaveAsDialog() {
  static SaveAsDialogFunction dialog = AskSavePath;
  return dialog;
}

QString FileName(const std::wstring& path) { return QString::fromStdWString(path); }

// The shown name of a document: the last part of its name.
std::wstring FileTitle(const std::wstring& name) {
  return QFileInfo(FileName(name)).fileName().left(260).toStdWString();
}

// Shows the save error from the failing call's errno (a failure that set none counts as an I/O
// error, so the box never reads "Success").
void ReportSaveError(int code) {
  errno = code != 0 ? code : EIO;
  ShowSaveFileError();
}

}  // namespace

void SetSaveQuestionFunction(SaveQuestionFunction question) {
  TheSaveQuestion() = question ? std::move(question) : SaveQuestionFunction(AskSaveQuestion);
}

void SetSaveAsDialogFunction(SaveAsDialogFunction dialog) {
  TheSaveAsDialog() = dialog ? std::move(dialog) : SaveAsDialogFunction(AskSavePath);
}

CScriptView::CScriptView(IScriptViewHost& host, QWidget* parent)
    : CEditorCtrl(parent),
      host_(host),
      lexer_(new CSyntaxLexer(this)),
      band_(new CBreakBand(*this, [this](int line) { ToggleBreakpoint(line); })),
      tip_(new CInfoWnd(this)),
      hoverTimer_(new QTimer(this)) {
  SetStyler(lexer_);
  setWindowTitle(QString::fromStdWString(title_));
  // The control's symbol margin keeps the breakpoint markers, which it moves with every change
  // of the text (undo, drag and drop, middle-click paste included); the breakpoint margin above
  // it draws them. Its width keeps the text clear of that margin.
  setMarginType(1, SymbolMargin);
  setMarginWidth(1, kTextLeft);
  setMarginSensitivity(1, false);
  markerDefine(Invisible, CBreakBand::kBreakpointMarker);
  setMarginMarkerMask(1, 1 << CBreakBand::kBreakpointMarker);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int linesAdded, int, int, int, int, int) {
            OnModified(position, type, length, linesAdded);
          });
  viewport()->setMouseTracking(true);
  tip_->setAccessibleName(QStringLiteral("Data tip"));
  TakeLineHeight();
  PlaceMargin();
  // A scroll moves the lines under the margin and the tip.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CScriptView::OnVerticalScroll);
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, band_, [this](int updated) {
    if ((updated & SC_UPDATE_V_SCROLL) != 0) OnVerticalScroll();
    band_->update();
  });
  connect(hoverTimer_, &QTimer::timeout, this, &CScriptView::OnHoverTick);
  hoverTimer_->start(kHoverInterval);
}

CScriptView::~CScriptView() { Leave(); }

void CScriptView::Leave() {
  if (fileIndex_ < 0) return;
  MoveBreakpoints(fileIndex_, -1);
  host_.UnregisterView(*this);
  fileIndex_ = -1;
}

// --- Name and file -----------------------------------------------------------------------------------

void CScriptView::SetPathName(const std::wstring& path) {
  const std::int32_t oldIndex = fileIndex_;
  fileIndex_ = host_.RegisterView(path, *this, oldIndex);
  if (oldIndex >= 0 && oldIndex != fileIndex_) MoveBreakpoints(oldIndex, fileIndex_);
  path_ = path;
  if (!path.empty()) host_.AddRecentFile(path);
  const std::wstring title = FileTitle(path.empty() ? host_.DocumentName(fileIndex_) : path);
  if (title != title_) {
    title_ = title;
    setWindowTitle(QString::fromStdWString(title_));
  }
}

int CScriptView::Load(const std::wstring& path) {
  const std::wstring target = path.empty() ? path_ : path;
  QFile file(FileName(target));
  if (target.empty() || !file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = file.readAll();
  const int result = file.error() == QFileDevice::NoError ? 0 : static_cast<int>(file.error());
  file.close();
  SetWideText(WidenLatin1(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  SetPathName(target);
  setModified(false);
  return result;
}

int CScriptView::Save(const std::wstring& path) {
  const std::wstring target = path.empty() ? path_ : path;
  const std::string bytes = NarrowLatin1(WideText());
  // The text replaces the file only once all of it is written: a full disk leaves the old file.
  platform::ReplacingFile file;
  int error = file.Open(QFile::encodeName(FileName(target)).toStdString());
  if (error == 0) error = file.Write(bytes.data(), bytes.size());
  if (error == 0) error = file.Commit();
  const bool saved = error == 0;
  if (!saved) {
    ReportSaveError(error);
    return -1;
  }
  setModified(false);
  if (target != path_) SetPathName(target);
  return 0;
}

int CScriptView::SaveAs() {
  const std::optional<std::wstring> chosen = TheSaveAsDialog()(this, path_);
  if (!chosen || chosen->empty()) return -1;
  return Save(*chosen);
}

int CScriptView::SaveModified(bool prompt) {
  if (!isModified()) return 0;
  if (prompt) {
    const std::wstring text = FormatText(L"Do you want to save changes to '%s'?", {title_});
    switch (TheSaveQuestion()(this, text)) {
      case SaveAnswer::No: return 0;
      case SaveAnswer::Cancel: return -1;
      case SaveAnswer::Yes: break;
    }
  }
  return path_.empty() ? SaveAs() : Save(path_);
}

int CScriptView::OnSaveCommand() {
  if (!isModified()) return 0;
  return path_.empty() ? SaveAs() : Save(path_);
}

void CScriptView::closeEvent(QCloseEvent* event) {
  if (SaveModified(true) != 0) {
    event->ignore();
    return;
  }
  // Closing: the document's name and breakpoints are given up now, not when the window is
  // finally deleted.
  open_ = false;
  Leave();
  event->accept();
}

// --- Marks and breakpoints ---------------------------------------------------------------------------

int CScriptView::MarkLine() const { return band_->MarkLine(); }

int CScriptView::MarkKind() const { return band_->MarkKind(); }

bool CScriptView::HasBreakpoint(std::int32_t line) const { return breakpoints_.contains(line - 1); }

void CScriptView::ShowPosition(std::int32_t line, std::int32_t column, int kind) {
  if (kind == 0) {
    ClearMark();
    return;
  }
  host_.ActivateView(*this);
  if (band_->MarkLine() != line - 1) band_->SetMark(line - 1, kind);
  if (line - 1 < 0) return;
  const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
  if (lineStart < 0) return;  // past the last line
  const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
  const long caret = std::min(lineEnd, lineStart + std::max(column - 1, 0));
  SetSelection(static_cast<int>(caret), static_cast<int>(caret));
  ensureCursorVisible();
}

void CScriptView::ClearMark() {
  // A run starts or goes on: a tip shows values that are about to change.
  tip_->HideTip();
  if (band_->MarkLine() >= 0 || band_->MarkKind() != 0) band_->SetMark(-1, 0);
}

void CScriptView::ToggleBreakpoint(int line0) {
  if (line0 < 0) return;
  if (band_->HasBreakpoint(line0)) {
    markerDelete(line0, CBreakBand::kBreakpointMarker);
  } else {
    markerAdd(line0, CBreakBand::kBreakpointMarker);
  }
  SyncBreakpoints();
}

void CScriptView::RemoveAllBreakpoints() {
  markerDeleteAll(CBreakBand::kBreakpointMarker);
  SyncBreakpoints();
  band_->RemoveAll();
  ClearMark();
}

void CScriptView::SyncBreakpoints() {
  std::set<int> lines = band_->Lines();
  if (lines == breakpoints_) return;
  if (fileIndex_ >= 0) {
    // A run that goes on meanwhile never misses a breakpoint that stayed.
    CBreakpointSet& breakpoints = host_.Breakpoints();
    for (const int line0 : breakpoints_) {
      if (!lines.contains(line0)) breakpoints.Set(fileIndex_, line0 + 1, false);
    }
    for (const int line0 : lines) {
      if (!breakpoints_.contains(line0)) breakpoints.Set(fileIndex_, line0 + 1, true);
    }
  }
  breakpoints_ = std::move(lines);
  band_->update();
}

void CScriptView::MoveBreakpoints(std::int32_t fromIndex, std::int32_t toIndex) {
  CBreakpointSet& breakpoints = host_.Breakpoints();
  breakpoints.ClearFile(fromIndex);
  if (toIndex < 0) return;
  for (const int line0 : breakpoints_) breakpoints.Set(toIndex, line0 + 1, true);
}

// --- Edits -------------------------------------------------------------------------------------------

void CScriptView::AfterEdit() { ForgetMenuPoint(); }

void CScriptView::OnModified(int position, int type, int length, int linesAdded) {
  if ((type & SC_MOD_BEFOREDELETE) != 0) OnBeforeDelete(position, length);
  // The markers moved with the lines, or were set or removed: the run's set follows.
  const bool linesMoved = (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) != 0 && linesAdded != 0;
  if (linesMoved || (type & SC_MOD_CHANGEMARKER) != 0) SyncBreakpoints();
}

void CScriptView::OnBeforeDelete(int position, int length) {
  const int first = LineOf(position);
  const int last = LineOf(position + length);
  const long firstStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
  if (last == first || position != firstStart) return;
  // Lines first .. last - 1 go whole; the control would merge their markers into line first,
  // which is where the text of line last moves.
  bool had = false;
  for (int line = first; line < last; ++line) {
    if (!band_->HasBreakpoint(line)) continue;
    markerDelete(line, CBreakBand::kBreakpointMarker);
    had = true;
  }
  if (had && first > 0 && !band_->HasBreakpoint(first - 1)) markerAdd(first - 1, CBreakBand::kBreakpointMarker);
}

int CScriptView::LineOf(int position) const {
  return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

void CScriptView::keyReleaseEvent(QKeyEvent* event) {
  CEditorCtrl::keyReleaseEvent(event);
  AfterEdit();
}

void CScriptView::OnTextReplaced() { AfterEdit(); }

// --- Margin and data tips ----------------------------------------------------------------------------

void CScriptView::SetEditorFont(const platform::LogFont& logFont) {
  CEditorCtrl::SetEditorFont(logFont);
  TakeLineHeight();
}

void CScriptView::TakeLineHeight() { band_->SetLineHeight(static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL))); }

int CScriptView::LineHeight() const { return band_->LineHeight(); }

QPoint CScriptView::TipAnchor() const {
  // The tip stands half a line above the mouse, in the view's own coordinates, where it lives.
  return mousePoint_ + viewport()->pos() - QPoint(0, LineHeight() / 2);
}

void CScriptView::RecolourAll() { lexer_->ApplyCategories(g_syntaxCategories); }

void CScriptView::PlaceMargin() {
  const QRect client = viewport()->geometry();
  band_->setGeometry(client.x(), client.y(), CBreakBand::kWidth, client.height());
  band_->raise();
}

void CScriptView::resizeEvent(QResizeEvent* event) {
  CEditorCtrl::resizeEvent(event);
  PlaceMargin();
}

void CScriptView::RestartHover() { hoverCount_ = kHoverRestTicks; }

void CScriptView::OnVerticalScroll() {
  RestartHover();
  tip_->HideTip();
  band_->update();
}

void CScriptView::mouseMoveEvent(QMouseEvent* event) {
  CEditorCtrl::mouseMoveEvent(event);
  mousePoint_ = event->position().toPoint();
  RestartHover();
  tip_->HideIfMoved(TipAnchor());
}

// A tip belongs to the mouse resting over the text: it goes when the mouse or the focus leaves.
void CScriptView::leaveEvent(QEvent* event) {
  // No tip is asked for until the mouse moves over the text again.
  hoverCount_ = -1;
  tip_->HideTip();
  CEditorCtrl::leaveEvent(event);
}

void CScriptView::focusOutEvent(QFocusEvent* event) {
  hoverCount_ = -1;
  tip_->HideTip();
  CEditorCtrl::focusOutEvent(event);
}

void CScriptView::mousePressEvent(QMouseEvent* event) {
  RestartHover();
  tip_->HideTip();
  CEditorCtrl::mousePressEvent(event);
}

void CScriptView::OnHoverTick() {
  if (hoverCount_ > 0) {
    --hoverCount_;
  } else if (hoverCount_ == 0) {
    hoverCount_ = -1;
    ShowDataTip();
  }
}

void CScriptView::ShowDataTip() {
  if (!viewport()->rect().contains(mousePoint_)) return;
  const long position = SendScintilla(SCI_CHARPOSITIONFROMPOINT, static_cast<unsigned long>(mousePoint_.x()),
                                      static_cast<long>(mousePoint_.y()));
  // The first character of the text never gets a tip.
  if (position <= 0) return;
  const int line = LineOf(static_cast<int>(position));
  const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const std::wstring text =
      host_.EvaluateHover(SourcePosition{line + 1, static_cast<std::int32_t>(position - lineStart + 1), fileIndex_});
  if (text.empty()) return;
  const QPoint anchor = TipAnchor();
  tip_->ShowTip(text, viewport()->geometry(), anchor.x(), anchor.y());
}

int CScriptView::GetTargetLine(bool fromContextMenu) {
  if (fromContextMenu && MenuPoint()) {
    const QPoint point = *MenuPoint();
    const long position = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()),
                                        static_cast<long>(point.y()));
    SetSelection(static_cast<int>(position), static_cast<int>(position));
  }
  ForgetMenuPoint();
  return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(Selection().first)));
}

void CScriptView::RunToCursor(bool fromContextMenu) {
  const int line0 = GetTargetLine(fromContextMenu);
  host_.StepToCursor(SourcePosition{line0 + 1, 0, fileIndex_}, *this);
}

// --- Context menu ------------------------------------------------------------------------------------

std::unique_ptr<QMenu> CScriptView::CreateContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  QAction* cutAction = menu->addAction("Cut", this, [this] {
    cut();
    AfterEdit();
  });
  QAction* copyAction = menu->addAction("Copy", this, [this] {
    copy();
    ForgetMenuPoint();
  });
  QAction* pasteAction = menu->addAction("Paste", this, [this] {
    paste();
    AfterEdit();
  });
  menu->addAction("Pick RGB(...)", this, [this] { PickRgb(*this); });
  menu->addSeparator();
  menu->addAction("Toggle Breakpoint", this, [this] { ToggleBreakpoint(GetTargetLine(true)); });
  menu->addAction("Run to cursor", this, [this] { RunToCursor(true); });
  menu->addSeparator();
  menu->addAction("Help", this, &CEditorCtrl::ShowHelpIndex);
  EnableEditActionsWhenShown(*menu, cutAction, copyAction, pasteAction);
  return menu;
}
