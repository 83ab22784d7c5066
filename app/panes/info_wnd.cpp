#include "app/panes/info_wnd.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

CInfoWnd::CInfoWnd(QWidget* parent) : QWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  // The tip explains what lies under the mouse; it must not take the mouse from its parent.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void CInfoWnd::ShowTip(const QString& text, const QRect& rect, int x, int y) {
  if (!hidden_ && anchor_ != QPoint(x, y)) HideTip();
  anchor_ = QPoint(x, y);
  hidden_ = false;
  pointerLeft_ = true;
  text_ = text;
  const QFontMetrics metrics(font());
  int width = metrics.horizontalAdvance(text) + 6;
  const int height = metrics.height() + 4;
  if (pointer_) width += height / 2;
  // No room on the right: the tip stands to the left of the anchor.
  if (x + width > rect.x() + rect.width()) {
    pointerLeft_ = false;
    x -= width;
  }
  setGeometry(x, y - height, width, height);
  update();
  show();
  raise();
}

void CInfoWnd::HideIfMoved(const QPoint& point) {
  if (!hidden_ && point != anchor_) HideTip();
}

void CInfoWnd::HideTip() {
  hidden_ = true;
  hide();
}

void CInfoWnd::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect r = rect();
  painter.fillRect(r, QColor(255, 255, 220));
  painter.setPen(Qt::black);
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  int textX = 3;
  if (pointer_) {
    const int h = (r.bottom() - r.top()) / 2;
    if (pointerLeft_) {
      painter.drawLine(r.left() + 2, r.bottom() - 2, r.left() + h, r.bottom() - h);
      textX = h + 3;
    } else {
      painter.drawLine(r.right() - 1, r.bottom() - 2, r.right() + 1 - h, r.bottom() - h);
    }
  }
  painter.drawText(textX, 2 + QFontMetrics(font()).ascent(), text_);
}
