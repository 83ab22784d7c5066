// The small light-yellow tip window of data tips and of the graph read-out: a hidden child of the
// window it explains, shown with its bottom edge on an anchor point and only ever hidden and shown
// again. With its pointer on it draws a short line down to the anchor, and near the parent's right
// edge it opens to the left of the anchor instead.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class CInfoWnd : public QWidget {
  Q_OBJECT

public:
  explicit CInfoWnd(QWidget* parent);

  // Draws the line to the anchor (the graph read-out does, the data tip does not).
  void SetPointer(bool on) { pointer_ = on; }
  // Shows the text anchored at (x, y) of the parent, rect being the parent's client rectangle; a
  // tip shown elsewhere is hidden first.
  void ShowTip(const QString& text, const QRect& rect, int x, int y);
  // Hides a shown tip when the point is not its anchor.
  void HideIfMoved(const QPoint& point);

  // --- For tests ---
  bool IsTipShown() const { return !hidden_; }
  QString Text() const { return text_; }
  QPoint Anchor() const { return anchor_; }
  bool PointerLeft() const { return pointerLeft_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void HideTip();

  QString text_;
  bool hidden_ = true;
  bool pointer_ = false;
  bool pointerLeft_ = true;  // the anchor is the bottom-left corner (else bottom-right)
  QPoint anchor_;
};
