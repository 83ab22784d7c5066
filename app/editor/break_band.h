// The narrow margin at the left edge of a script view: it shows the document's breakpoints as
// red discs and the execution mark (the statement a run is paused at, or an error or message
// position) as a yellow arrow pointing at the text. The breakpoints themselves are markers of the
// editor's symbol margin, which the editor moves with every change of the text.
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

  // The editor's marker that a breakpoint line carries.
  static constexpr int kBreakpointMarker = 1;

  // A child of the editor; a click toggles the clicked line through onToggle, so that the
  // editor can pass the change on.
  CBreakBand(CEditorCtrl& editor, std::function<void(int line)> onToggle);

  // Whether a line (from 0) carries a breakpoint marker.
  bool HasBreakpoint(int line) const;
  // The lines (from 0) that carry a breakpoint marker, read from the editor.
  std::set<int> Lines() const;
  // Clears the execution mark and repaints; the caller removes the markers.
  void RemoveAll();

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
  int lineHeight_ = 0;
  int markLine_ = -1;
  int markKind_ = 0;  // kept for the callers; every kind is drawn alike
};
