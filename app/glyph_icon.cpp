#include "app/glyph_icon.h"

#include <QPainter>
#include <QPolygonF>

namespace {

void DrawShape(QPainter& painter, GlyphShape shape) {
  const QRectF box(1.5, 1.5, kGlyphSize - 3, kGlyphSize - 3);
  switch (shape) {
    case GlyphShape::Square:
      painter.drawRoundedRect(box, 2, 2);
      break;
    case GlyphShape::Circle:
      painter.drawEllipse(box);
      break;
    case GlyphShape::Diamond:
      painter.drawPolygon(QPolygonF({{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}}));
      break;
    case GlyphShape::Triangle:
      painter.drawPolygon(QPolygonF({{8, 1.5}, {14.5, 14.5}, {1.5, 14.5}}));
      break;
    case GlyphShape::Bar:
      painter.drawRect(QRectF(1.5, 5.5, kGlyphSize - 3, 5));
      break;
  }
}

}  // namespace

QPixmap GlyphIcon(GlyphShape shape, const QColor& fill, const QString& letter) {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(fill.darker(160));
  painter.setBrush(fill);
  DrawShape(painter, shape);
  if (!letter.isEmpty()) {
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(fill.lightness() > 140 ? Qt::black : Qt::white);
    painter.drawText(QRect(0, 0, kGlyphSize, kGlyphSize), Qt::AlignCenter, letter);
  }
  return pixmap;
}
