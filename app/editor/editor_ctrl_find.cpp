// Find and replace of the editor control.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include "app/editor/editor_ctrl.h"
#include "app/editor/find_replace_state.h"
#include "lang/latin1.h"

namespace {

// Shows the wait cursor while a search runs.
class CWaitCursor {
public:
  CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

bool HasLineBreak(const std::wstring& text) { return text.find_first_of(L"\r\n") != std::wstring::npos; }

}  // namespace

void CEditorCtrl::OpenFindDialog(bool findOnly) {
  searchFromStart_ = true;
  FindReplaceState& state = g_findReplaceState;
  if (state.dialog) {
    // The open dialog serves the editor that opened it; another editor opens its own.
    if (state.findOnly == findOnly && state.dialog->parent() == this) {
      state.dialog->show();
      state.dialog->raise();
      state.dialog->activateWindow();
      return;
    }
    state.dialog->close();
    state.dialog = nullptr;
  }
  const std::wstring selected = SelectedWideText();
  const std::wstring findText = !selected.empty() && !HasLineBreak(selected) ? selected : state.findText;
  auto* dialog = new CFindReplaceDialog(this, findOnly, findText);
  connect(dialog, &CFindReplaceDialog::Requested, this, &CEditorCtrl::OnFindRequest);
  state.dialog = dialog;
  state.findOnly = findOnly;
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void CEditorCtrl::OnFindRequest(CFindReplaceDialog::Request request) {
  TakeDialogState();
  switch (request) {
    case CFindReplaceDialog::Request::FindNext: OnFindNext(); break;
    case CFindReplaceDialog::Request::Replace: OnReplace(); break;
    case CFindReplaceDialog::Request::ReplaceAll: OnReplaceAll(); break;
  }
}

void CEditorCtrl::TakeDialogState() {
  FindReplaceState& state = g_findReplaceState;
  if (!state.dialog) return;
  state.findText = state.dialog->FindText();
  state.replaceText = state.dialog->ReplaceText();
  state.matchCase = state.dialog->MatchCase();
  state.wholeWord = state.dialog->WholeWord();
  state.down = state.dialog->Down();
}

bool CEditorCtrl::FindText() {
  CWaitCursor wait;
  const bool down = g_findReplaceState.down;
  const auto [start, end] = Selection();
  if (searchFromStart_) {
    searchOrigin_ = down ? start : end;
    searchFromStart_ = false;
  }
  // From a match found before, the next one down starts one character further on.
  const int from = down && start != end ? start + 1 : start;
  std::optional<Match> match = Search(from, down ? TextLength() : 0);
  if (!match) {
    if (searchOrigin_ == 0) return false;
    // Wrap once around: the rest of the text up to where the sequence began.
    match = Search(down ? 0 : TextLength(), searchOrigin_);
    searchOrigin_ -= TextLength();
  }
  if (match) SetSelection(match->start, match->end);
  return match.has_value();
}

void CEditorCtrl::OnFindNext() {
  if (FindText()) {
    MoveFindDialog();
    return;
  }
  searchFromStart_ = true;
  Beep();
}

void CEditorCtrl::OnReplace() {
  if (SelectionIsFindText()) {
    ReplaceSelectionText(g_findReplaceState.replaceText);
    OnTextReplaced();
  }
  OnFindNext();
}

// Replaces every occurrence that exists when it starts, each exactly once: from the selection start
// to the end of the text, then from the start of the text up to the first replacement made (or the
// end, when there was none). Text it inserted is never searched again, so a replacement that
// contains the find text ends too; an occurrence that spans the selection start is not missed.
// The whole of it is one undo step.
void CEditorCtrl::OnReplaceAll() {
  g_findReplaceState.down = true;
  const std::string replacement = NarrowLatin1(g_findReplaceState.replaceText);
  const int origin = Selection().first;
  int replaced = 0;
  int caret = origin;
  {
    CWaitCursor wait;
    const std::optional<Match> first = Search(origin, TextLength());
    int wrapEnd = first ? first->start : TextLength();
    beginUndoAction();
    int textEnd = TextLength();
    replaced += ReplaceAllIn(origin, textEnd, replacement, caret);
    replaced += ReplaceAllIn(0, wrapEnd, replacement, caret);
    endUndoAction();
  }
  if (replaced > 0) {
    SetSelection(caret, caret);
    OnTextReplaced();
  }
  searchFromStart_ = true;
  Beep();
}

// Replaces the matches between from and to one after another; to follows the growth of the text.
int CEditorCtrl::ReplaceAllIn(int from, int& to, const std::string& replacement, int& caret) {
  int count = 0;
  while (std::optional<Match> match = Search(from, to)) {
    caret = ReplaceMatch(*match, replacement);
    to += static_cast<int>(replacement.size()) - (match->end - match->start);
    from = caret;
    ++count;
  }
  return count;
}

int CEditorCtrl::ReplaceMatch(const Match& match, const std::string& replacement) {
  SendScintilla(SCI_SETTARGETSTART, match.start);
  SendScintilla(SCI_SETTARGETEND, match.end);
  SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(replacement.size()), replacement.data());
  return match.start + static_cast<int>(replacement.size());
}

bool CEditorCtrl::SelectionIsFindText() const {
  const QString selected = QString::fromStdWString(SelectedWideText());
  const QString findText = QString::fromStdWString(g_findReplaceState.findText);
  const Qt::CaseSensitivity cs = g_findReplaceState.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  return !findText.isEmpty() && selected.size() == findText.size() && selected.compare(findText, cs) == 0;
}

// Searches down when from < to, up when from > to. A range that ends before the start of the text
// searches nothing, and so does an empty find text.
std::optional<CEditorCtrl::Match> CEditorCtrl::Search(int from, int to) const {
  const std::string needle = NarrowLatin1(g_findReplaceState.findText);
  if (needle.empty() || from < 0 || to < 0) return std::nullopt;
  int flags = 0;
  if (g_findReplaceState.matchCase) flags |= SCFIND_MATCHCASE;
  if (g_findReplaceState.wholeWord) flags |= SCFIND_WHOLEWORD;
  SendScintilla(SCI_SETSEARCHFLAGS, flags);
  SendScintilla(SCI_SETTARGETSTART, from);
  SendScintilla(SCI_SETTARGETEND, to);
  if (SendScintilla(SCI_SEARCHINTARGET, static_cast<uintptr_t>(needle.size()), needle.data()) < 0)
    return std::nullopt;
  return Match{static_cast<int>(SendScintilla(SCI_GETTARGETSTART)),
               static_cast<int>(SendScintilla(SCI_GETTARGETEND))};
}

// Keeps the dialog off the match it found: above it when there is room, else below it.
void CEditorCtrl::MoveFindDialog() {
  CFindReplaceDialog* dialog = g_findReplaceState.dialog;
  if (dialog == nullptr || !dialog->isVisible()) return;
  const unsigned long position = static_cast<unsigned long>(Selection().first);
  const QPoint point = viewport()->mapToGlobal(QPoint(static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(position))),
                                                      static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(position)))));
  const QRect frame = dialog->frameGeometry();
  if (!frame.contains(point)) return;
  const QScreen* screen = dialog->screen();
  const int screenHeight = screen != nullptr ? screen->geometry().height() : 0;
  if (frame.height() < point.y())
    dialog->move(frame.x(), point.y() - 20 - frame.height());
  else if (point.y() + frame.height() < screenHeight)
    dialog->move(frame.x(), point.y() + 40);
}
