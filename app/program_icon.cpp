/*
 * Paints the program's picture from fixed coordinates on a square grid of kGrid units. The tile,
 * the spring and the ball are painted in that order, each over the one before, so the ball hides
 * the lower end of the coil.
 */
#include "app/program_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "app/glyph_icon.h"

namespace {

// The picture's grid, units.
constexpr int kGrid = 64;

void DrawTile(QPainter& painter) {
  QLinearGradient blue(0, 0, 0, kGrid);
  blue.setColorAt(0, QColor(70, 130, 210));
  blue.setColorAt(1, QColor(25, 60, 130));
  painter.setPen(QPen(QColor(20, 45, 100), 1.5));
  painter.setBrush(blue);
  painter.drawRoundedRect(QRectF(2, 2, kGrid - 4, kGrid - 4), 12, 12);
}

// The ceiling bar and a zigzag spring from it down to the ball.
void DrawSpring(QPainter& painter) {
  painter.setPen(QPen(QColor(235, 240, 250), 4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(16, 10), QPointF(48, 10));
  QPainterPath coil(QPointF(32, 10));
  coil.lineTo(32, 15);
  // The corners swing 9 units to either side of x = 32: turn 0 goes to (41, 17.25), turn 3 to (23,
  // 30.75).
  for (int turn = 0; turn < 4; ++turn) {
    const double y = 15 + turn * 4.5;
    coil.lineTo(turn % 2 == 0 ? 41 : 23, y + 2.25);
  }
  coil.lineTo(32, 35);
  painter.setPen(QPen(QColor(235, 240, 250), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Without this the tile's gradient brush, still set on the painter, would fill the zigzag.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(coil);
}

void DrawBall(QPainter& painter) {
  QRadialGradient orange(QPointF(28, 40), 16);
  orange.setColorAt(0, QColor(255, 210, 120));
  orange.setColorAt(1, QColor(220, 100, 20));
  painter.setPen(QPen(QColor(120, 50, 10), 1.5));
  painter.setBrush(orange);
  painter.drawEllipse(QPointF(32, 45), 12, 12);
}

}  // namespace

QIcon ProgramIcon() {
  return DrawnIcon(kGrid, [](QPainter& painter, QIcon::Mode mode) {
    if (mode == QIcon::Disabled) painter.setOpacity(0.45);
    DrawTile(painter);
    DrawSpring(painter);
    DrawBall(painter);
  });
}
