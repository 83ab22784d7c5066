#include "app/panes/immediate_view.h"

#include <QKeyEvent>
#include <climits>

#include "interp/execution_control.h"

void CImmediateView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ExecuteCaretLine();
  // Every key, Enter included, then does what it does in any editor.
  COutputView::keyPressEvent(event);
}

void CImmediateView::ExecuteCaretLine() {
  if (Control() == nullptr) return;
  // The whole line the selection starts on, whatever part of it is selected.
  const std::wstring line = LineText(LineOf(Selection().first), INT_MAX);
  if (line.empty()) return;
  // Execution control appends the ";" and drops the line while a run goes on.
  Control()->ExecuteImmediate(line);
}
