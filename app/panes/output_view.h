// The output pane: an editor control that shows, on the user-interface thread, the texts that any
// thread wrote for it (COutputRouter drains them into Show), and keeps itself under the text limit
// by dropping its oldest lines a quarter at a time. Double-clicking a line that starts with a
// source position ("a.orx (3, 5): ...") shows that position in the script editor.
#pragma once

#include <string>
#include <vector>

#include "app/editor/editor_ctrl.h"
#include "interp/output_queue.h"

class CExecutionControl;
class IExecutionHost;

// A message line's source position as "%[^(](%d, %d):" reads it: the file name (everything before
// the first "("), line and column.
struct MessagePosition {
  std::wstring fileName;
  int line = 0;
  int column = 0;
};
// The position a message line starts with; false unless the name, the line and the column read.
bool ParseMessagePosition(const std::wstring& lineText, MessagePosition& position);

class COutputView : public CEditorCtrl {
  Q_OBJECT

public:
  // The text limit the trimming keeps the pane under (characters).
  static constexpr int kTextLimit = 32767;
  // How much room a write leaves below the limit before the oldest lines go.
  static constexpr int kTrimMargin = 1000;

  explicit COutputView(QWidget* parent = nullptr);

  // Where the double-click (and the immediate line) reach the interpreter; both outlive the pane.
  void SetExecution(CExecutionControl* control, IExecutionHost* host);

  // User-interface thread: writes the entries in order (a clear-first entry empties the pane
  // first), trimming before each one that would come near the limit; the caret ends at the end.
  void Show(const std::vector<COutputQueue::Entry>& entries);
  // The double-click action at a point of the control (client coordinates): a line that starts
  // with the position of an existing script file shows that position with the error mark.
  void GoToMessagePosition(const QPoint& point);

signals:
  // After Show: the text is in the pane; errorLine when a line of it starts with a source
  // position, as error and warning lines do.
  void TextShown(bool errorLine);

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  CExecutionControl* Control() const { return control_; }
  // The text of a line without its line break, at most maxLength characters.
  std::wstring LineText(int line, int maxLength) const;
  // The line that holds a character position.
  int LineOf(int position) const;

private:
  // Drops the first quarter of the lines (all but the last of fewer than four; all of one) when
  // appending incomingLength characters would come within the margin of the limit.
  void TrimFor(int incomingLength);
  // Shows an entry that holds several texts, trimming before each as before an entry of its own.
  void ShowPieces(const COutputQueue::Entry& entry);
  void Append(const std::wstring& text);

  CExecutionControl* control_ = nullptr;
  IExecutionHost* host_ = nullptr;
};
