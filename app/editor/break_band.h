// The narrow margin at the left edge of a script view: it owns the document's breakpoints (lines
// from 0) and shows them as red discs, and shows the execution mark (the statement a run is
// paused at, or an error or message position) as a yellow arrow pointing at the text.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <set>

class CEditorCtrl;

class CBreakBand : public QWidget {
  Q_OBJECT

public:
  static constexpr int kWidth = 20;

  // A child of the editor; a click toggles the clicked line through onToggle, so that the
  // editor can pass the change on.
  CBreakBand(CEditorCtrl& editor, std::function<void(int line)> onToggle);

  // Removes the line's breakpoint when present, adds it otherwise; negative lines are ignored.
  // Returns whether the set changed.
  bool ToggleBreakpoint(int line);
  // Moves the breakpoints after an edit that turned oldCount lines into newCount, with the caret
  // on caretLine: the lines at and below the edit follow it, and edits on the last line move
  // none. Returns whether any breakpoint moved.
  bool AdjustBreakpoints(int newCount, int oldCount, int caretLine);
  void RemoveAll();
  const std::set<int>& Lines() const { return lines_; }

  void SetMark(int line, int kind);
  int MarkLine() const { return markLine_; }
  int MarkKind() const { return markKind_; }

  void SetLineHeight(int height);
  int LineHeight() const { return lineHeight_; }
  // The radius of a breakpoint's disc for a line height.
  static int DiscRadius(int lineHeight);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // The client y of the centre of a line, or nothing for a line past the end of the text.
  std::optional<int> LineCentre(int line) const;

  CEditorCtrl& editor_;
  std::function<void(int)> onToggle_;
  std::set<int> lines_;
  int lineHeight_ = 0;
  int markLine_ = -1;
  int markKind_ = 0;  // kept for the callers; every kind is drawn alike
};
