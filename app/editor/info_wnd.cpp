/*
 * Sizes, places and paints a small tip beside an anchor point. ShowTip measures the text, picks
 * the side and stores both the anchor and the side; paintEvent later draws from those stored
 * values. The margins and the pointer's room are worked out in both methods and have to agree.
 */
#include "app/editor/info_wnd.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace {

const QColor kTipBackground(255, 255, 220);
// The text's distance from the tip's left and top edges.
constexpr int kTextX = 3;
constexpr int kTextY = 2;

}  // namespace

CInfoWnd::CInfoWnd(QWidget* parent, bool pointer)
    : QWidget(parent), font_(QFontDatabase::systemFont(QFontDatabase::GeneralFont)), pointer_(pointer) {
  setObjectName(QStringLiteral("Info"));
  setAccessibleName(QStringLiteral("Tip"));
  // Qt does not clear the background under this attribute, so paintEvent must fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The tip only shows; the mouse keeps talking to the window below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void CInfoWnd::ShowTip(const std::wstring& text, const QRect& bounds, int x, int y) {
  // The anchor is stored before x is shifted below, so HideIfMoved compares with the caller's
  // point and not with the tip's corner.
  if (!hidden_ && (x != anchorX_ || y != anchorY_)) HideTip();
  anchorX_ = x;
  anchorY_ = y;
  hidden_ = false;
  pointerLeft_ = true;
  text_ = text;
  // What a screen reader reads: the tip is painted, not a label.
  setAccessibleDescription(QString::fromStdWString(text_));
  const QSize extent = QFontMetrics(font_).size(0, QString::fromStdWString(text_));
  // Twice the text margins: 3 pixels left and right, 2 above and below. The pointer takes another
  // half height of width.
  int width = extent.width() + 6;
  const int height = extent.height() + 4;
  if (pointer_) width += height / 2;
  // QRect::right() is the last pixel inside, hence the + 1. With bounds 200 wide from 0, a 60 wide
  // tip at x = 150 would end at 210, so it moves to x = 90.
  if (x + width > bounds.right() + 1) {
    pointerLeft_ = false;
    x -= width;
  }
  setGeometry(x, y - height, width, height);
  update();
  show();
  raise();
}

void CInfoWnd::HideIfMoved(const QPoint& point) {
  if (!hidden_ && point != QPoint(anchorX_, anchorY_)) HideTip();
}

void CInfoWnd::HideTip() {
  hidden_ = true;
  hide();
}

void CInfoWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kTipBackground);
  painter.setPen(Qt::black);
  // The one-pixel pen draws a rectangle one pixel wider and higher than its size, so the border is
  // pulled in to stay visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setFont(font_);
  int textX = kTextX;
  if (pointer_) {
    const QRect r = rect();
    // For a height of 20, h is 9: the left pointer runs from (2, 17) to (9, 10) and the text
    // starts at x = 12. A right pointer leaves the text at its usual margin.
    const int h = (r.bottom() - r.top()) / 2;
    if (pointerLeft_) {
      painter.drawLine(r.left() + 2, r.bottom() - 2, r.left() + h, r.bottom() - h);
      textX = h + kTextX;
    } else {
      painter.drawLine(r.right() - 1, r.bottom() - 2, r.right() + 1 - h, r.bottom() - h);
    }
  }
  painter.drawText(QRect(textX, kTextY, width() - textX, height() - kTextY), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdWString(text_));
}
