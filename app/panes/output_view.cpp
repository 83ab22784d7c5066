#include "app/panes/output_view.h"

#include <QMouseEvent>
#include <algorithm>
#include <cwchar>

#include "interp/execution_control.h"
#include "interp/execution_host.h"
#include "lang/latin1.h"

namespace {

// The longest line text and file name a double-click reads.
constexpr int kMaxLineText = 1023;

// Whether a line of the text starts with a source position.
bool HasPositionedLine(const std::wstring& text) {
  MessagePosition position;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(L'\n', start), text.size());
    if (ParseMessagePosition(text.substr(start, end - start), position)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool ParseMessagePosition(const std::wstring& lineText, MessagePosition& position) {
  wchar_t name[kMaxLineText + 1] = {};
  int line = 0;
  int column = 0;
  // The form every positioned message starts with: "%s (%d, %d): ".
  if (std::swscanf(lineText.c_str(), L"%1023l[^(](%d, %d):", name, &line, &column) != 3) return false;
  position = {name, line, column};
  return true;
}

COutputView::COutputView(QWidget* parent) : CEditorCtrl(parent) {
  // The queued texts end their lines with CR LF; Enter in the immediate pane does the same.
  setEolMode(EolWindows);
}

void COutputView::SetExecution(CExecutionControl* control, IExecutionHost* host) {
  control_ = control;
  host_ = host;
}

// --- Showing queued text ---------------------------------------------------------------------------

void COutputView::Show(const std::vector<COutputQueue::Entry>& entries) {
  bool errorLine = false;
  for (const COutputQueue::Entry& entry : entries) {
    if (entry.clearFirst) SendScintilla(SCI_CLEARALL);
    if (entry.ends.empty()) {
      TrimFor(static_cast<int>(entry.text.size()));
      Append(entry.text);
    } else {
      ShowPieces(entry);
    }
    errorLine = errorLine || HasPositionedLine(entry.text);
  }
  // Appends record no undo; what is left of the history would no longer match the text.
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  emit TextShown(errorLine);
}

void COutputView::ShowPieces(const COutputQueue::Entry& entry) {
  // Each piece is trimmed for as if it came alone; the pieces between two trims are appended at
  // once. The control holds one byte per character.
  std::size_t start = 0;    // of the pieces not yet appended
  std::size_t piece = 0;    // where the next piece starts
  int length = TextLength();  // with the pieces not yet appended
  for (const std::size_t end : entry.ends) {
    const int incoming = static_cast<int>(end - piece);
    if (length >= kTextLimit - incoming - kTrimMargin) {
      Append(entry.text.substr(start, piece - start));
      TrimFor(incoming);
      start = piece;
      length = TextLength();
    }
    length += incoming;
    piece = end;
  }
  Append(entry.text.substr(start));
}

void COutputView::TrimFor(int incomingLength) {
  if (TextLength() < kTextLimit - incomingLength - kTrimMargin) return;
  // A quarter at a time, so that a run that prints continuously trims rarely.
  const int lines = static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
  const int drop = lines < 4 ? lines - 1 : lines / 4;
  if (drop > 0) {
    const long end = static_cast<long>(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(drop)));
    SendScintilla(SCI_DELETERANGE, 0UL, end);
  } else {
    SendScintilla(SCI_CLEARALL);
  }
}

void COutputView::Append(const std::wstring& text) {
  const std::string bytes = NarrowLatin1(text);
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.data());
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  // The caret follows the text, so the pane shows the latest output.
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(TextLength()));
}

// --- Double-click ------------------------------------------------------------------------------------

void COutputView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The control selects the word first.
  CEditorCtrl::mouseDoubleClickEvent(event);
  GoToMessagePosition(event->position().toPoint());
}

int COutputView::LineOf(int position) const {
  return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

std::wstring COutputView::LineText(int line, int maxLength) const {
  const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
  const int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
  const int length = std::min(end - start, maxLength);
  std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, static_cast<long>(start), static_cast<long>(start + length), bytes.data());
  bytes.resize(static_cast<std::size_t>(length));
  return WidenLatin1(bytes);
}

void COutputView::GoToMessagePosition(const QPoint& point) {
  if (control_ == nullptr || host_ == nullptr) return;
  const long position = static_cast<long>(
      SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()), static_cast<long>(point.y())));
  MessagePosition message;
  if (!ParseMessagePosition(LineText(LineOf(static_cast<int>(position)), kMaxLineText), message)) return;
  // Positions in "Immediate" or "External" code name no file and lead nowhere.
  const std::wstring path = control_->ResolveScriptPath(message.fileName);
  if (path.empty()) return;
  const std::int32_t fileIndex = host_->GetFileIndex(path);
  host_->ShowChosenPosition(SourcePosition{message.line, message.column, fileIndex});
}
