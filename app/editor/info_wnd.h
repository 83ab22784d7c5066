// The light-yellow tip window of the data tips and of the graph read-outs: a hidden child of the
// window it explains, shown with its bottom edge on an anchor point (to the right of it, or to its
// left near the right edge), optionally with a short pointer line down to the anchor.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>
#include <string>

class CInfoWnd : public QWidget {
  Q_OBJECT

public:
  // pointer: draw a line from the tip's corner towards the anchor.
  explicit CInfoWnd(QWidget* parent, bool pointer = false);

  // Shows text with its anchor at (x, y) in the parent's coordinates; bounds is the area the
  // tip should stay inside on the right.
  void ShowTip(const std::wstring& text, const QRect& bounds, int x, int y);
  // Hides a shown tip when point is not its anchor.
  void HideIfMoved(const QPoint& point);
  void HideTip();

  const std::wstring& Text() const { return text_; }
  bool IsHidden() const { return hidden_; }
  QPoint Anchor() const { return {anchorX_, anchorY_}; }
  // Whether the anchor lies at the tip's bottom-left corner (the tip opened to its right).
  bool PointerLeft() const { return pointerLeft_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::wstring text_;
  QFont font_;
  bool hidden_ = true;
  bool pointer_ = false;
  bool pointerLeft_ = true;
  int anchorX_ = 0;
  int anchorY_ = 0;
};
