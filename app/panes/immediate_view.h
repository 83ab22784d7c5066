// The immediate pane: an output pane in which Enter first hands the caret line, as typed, to the
// interpreter (which runs it only while the script is idle or paused) and then inserts the line
// break as any editor does. The line's results come back as the pane's own output.
#pragma once

#include "app/panes/output_view.h"

class CImmediateView : public COutputView {
  Q_OBJECT

public:
  explicit CImmediateView(QWidget* parent = nullptr) : COutputView(parent) {}

  // The Enter action: executes the line of the selection start; an empty line executes nothing.
  void ExecuteCaretLine();

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
