#include "app/editor/editor_ctrl.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>

#include "app/editor/editor_font.h"
#include "lang/latin1.h"
#include "platform/settings/settings.h"

namespace {

HelpHandler& TheHelpHandler() {
  static HelpHandler handler;
  return handler;
}

// Keys the frame's accelerators own (Esc = Stop, F5 = Start, F9, ...): the editor never claims
// them ahead of the window's shortcuts.
bool IsFrameKey(const QKeyEvent& event) {
  const int key = event.key();
  return key == Qt::Key_Escape || key == Qt::Key_Pause || (key >= Qt::Key_F1 && key <= Qt::Key_F35);
}

}  // namespace

void SetHelpHandler(HelpHandler handler) { TheHelpHandler() = std::move(handler); }

CEditorCtrl::CEditorCtrl(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(false);
  setEolMode(EolUnix);
  setWrapMode(WrapNone);
  for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
  DropForeignKeyBindings();
  CEditorCtrl::SetEditorFont(platform::ReadEditorFont().value_or(platform::DefaultEditorLogFont()));
  SetTabSize(platform::ReadSettingDword(platform::kEditKey, platform::kTabStopValue, platform::kDefaultTabSize));
}

CEditorCtrl::~CEditorCtrl() = default;

// --- Text --------------------------------------------------------------------------------------------

std::wstring CEditorCtrl::WideText() const {
  const int length = TextLength();
  std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
  SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(length + 1), static_cast<void*>(bytes.data()));
  bytes.resize(static_cast<std::size_t>(length));
  return WidenLatin1(bytes);
}

void CEditorCtrl::SetWideText(std::wstring_view text) {
  const std::string bytes = NarrowLatin1(text);
  SendScintilla(SCI_CLEARALL);
  SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.data());
  SendScintilla(SCI_EMPTYUNDOBUFFER);
}

std::wstring CEditorCtrl::SelectedWideText() const {
  const auto [start, end] = Selection();
  std::string bytes(static_cast<std::size_t>(end - start) + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, static_cast<long>(start), static_cast<long>(end), bytes.data());
  bytes.resize(static_cast<std::size_t>(end - start));
  return WidenLatin1(bytes);
}

void CEditorCtrl::ReplaceSelectionText(std::wstring_view text) {
  const auto [start, end] = Selection();
  const std::string bytes = NarrowLatin1(text);
  beginUndoAction();
  ReplaceMatch({start, end}, bytes);
  endUndoAction();
  const int caret = start + static_cast<int>(bytes.size());
  SetSelection(caret, caret);
}

int CEditorCtrl::TextLength() const { return static_cast<int>(SendScintilla(SCI_GETTEXTLENGTH)); }

std::pair<int, int> CEditorCtrl::Selection() const {
  return {static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART)),
          static_cast<int>(SendScintilla(SCI_GETSELECTIONEND))};
}

void CEditorCtrl::SetSelection(int start, int end) {
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), static_cast<long>(end));
}

// --- Settings ----------------------------------------------------------------------------------------

void CEditorCtrl::SetEditorFont(const platform::LogFont& logFont) {
  font_ = FontFromLogFont(logFont);
  setFont(font_);
  // A lexer keeps fonts per style; it takes the new font for all of them.
  if (QsciLexer* styles = lexer()) styles->setFont(font_);
}

void CEditorCtrl::SetStyler(QsciLexer* styler) {
  if (styler != nullptr) styler->setFont(font_);
  setLexer(styler);
}

void CEditorCtrl::SetTabSize(int size) {
  tabSize_ = size > 0 ? size : 4;
  setTabWidth(tabSize_);
}

// --- Status ------------------------------------------------------------------------------------------

std::wstring CEditorCtrl::GetCaretText() const {
  const int position = Selection().first;
  const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  // Positions count bytes, and a byte is a character here: a tab is one column.
  return L"Ln " + std::to_wstring(line + 1) + L", Col " + std::to_wstring(position - lineStart + 1);
}

EditCommandStates CEditorCtrl::UpdateEditCommands() const {
  const auto [start, end] = Selection();
  EditCommandStates states;
  states.undo = SendScintilla(SCI_CANUNDO) != 0;
  states.redo = SendScintilla(SCI_CANREDO) != 0;
  states.cut = states.copy = start != end;
  states.paste = SendScintilla(SCI_CANPASTE) != 0;
  states.find = TextLength() > 0;
  return states;
}

// --- Help --------------------------------------------------------------------------------------------

void CEditorCtrl::ShowHelpIndex() {
  if (TheHelpHandler()) TheHelpHandler()(HelpRequest::Index, SelectedWideText());
}

void CEditorCtrl::ShowHelpSearch() {
  if (TheHelpHandler()) TheHelpHandler()(HelpRequest::Search, SelectedWideText());
}

// --- Keyboard, wheel and context menu ----------------------------------------------------------------

// QScintilla's bindings that the program's editor never had: Ctrl+D duplicates, Ctrl+L and
// Ctrl+Shift+L cut and delete lines, Ctrl+T and Ctrl+Shift+T transpose and copy lines, Ctrl+U and
// Ctrl+Shift+U change case. Dropped, the keys reach the frame's shortcuts.
void CEditorCtrl::DropForeignKeyBindings() {
  const int ctrl = static_cast<int>(Qt::CTRL);
  const int shift = static_cast<int>(Qt::SHIFT);
  for (int key : {Qt::Key_D, Qt::Key_L, Qt::Key_T, Qt::Key_U}) {
    for (int combo : {ctrl | key, ctrl | shift | key}) {
      QsciCommand* command = standardCommands()->boundTo(combo);
      if (command == nullptr) continue;
      if (command->key() == combo) command->setKey(0);
      if (command->alternateKey() == combo) command->setAlternateKey(0);
    }
  }
}

bool CEditorCtrl::event(QEvent* event) {
  // QScintilla claims every bound key ahead of the window's shortcuts (Esc is its Cancel); the
  // frame's keys are left to the frame.
  if (event->type() == QEvent::ShortcutOverride && IsFrameKey(*static_cast<QKeyEvent*>(event))) {
    event->ignore();
    return true;
  }
  return QsciScintilla::event(event);
}

void CEditorCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowHelpIndex();
    return;
  }
  // A Ctrl combination that no command takes types nothing (QScintilla would insert its letter).
  const int combo = event->key() | static_cast<int>(event->modifiers() & ~Qt::KeypadModifier);
  const bool control = (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier);
  if (control && standardCommands()->boundTo(combo) == nullptr) {
    event->ignore();
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

// One line per notch's worth of wheel: a touchpad's small deltas add up to a line, and a fast
// spin that arrives as one message of several notches moves a line for each.
void CEditorCtrl::wheelEvent(QWheelEvent* event) {
  const int lines = wheelSteps_.Add(event->angleDelta().y());
  if (lines != 0) SendScintilla(SCI_LINESCROLL, 0UL, static_cast<long>(-lines));
  event->accept();
}

void CEditorCtrl::contextMenuEvent(QContextMenuEvent* event) {
  if (!contextMenuBuilt_) {
    contextMenu_ = CreateContextMenu();
    contextMenuBuilt_ = true;
  }
  if (!contextMenu_) {
    QsciScintilla::contextMenuEvent(event);
    return;
  }
  menuPoint_ = event->pos();
  contextMenu_->popup(event->globalPos());
}

void CEditorCtrl::EnableEditActionsWhenShown(QMenu& menu, QAction* cut, QAction* copy, QAction* paste) {
  connect(&menu, &QMenu::aboutToShow, this, [this, cut, copy, paste] {
    const EditCommandStates states = UpdateEditCommands();
    cut->setEnabled(states.cut);
    copy->setEnabled(states.copy);
    paste->setEnabled(states.paste);
  });
}

std::unique_ptr<QMenu> CEditorCtrl::CreateContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  QAction* cutAction = menu->addAction("Cut", this, &QsciScintilla::cut);
  QAction* copyAction = menu->addAction("Copy", this, &QsciScintilla::copy);
  QAction* pasteAction = menu->addAction("Paste", this, &QsciScintilla::paste);
  menu->addSeparator();
  menu->addAction("Help", this, &CEditorCtrl::ShowHelpIndex);
  EnableEditActionsWhenShown(*menu, cutAction, copyAction, pasteAction);
  return menu;
}

void CEditorCtrl::Beep() {
  QApplication::beep();
  emit Beeped();
}
