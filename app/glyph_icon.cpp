#include "app/glyph_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>
#include <utility>

namespace {

// Shapes on the 16 x 16 grid; the painter scales the grid to the picture.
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

// The glyph on its grid: a disabled one is grey and faint, as the style greys a pixmap icon.
void DrawGlyph(QPainter& painter, GlyphShape shape, QColor fill, const QString& letter, QIcon::Mode mode) {
  if (mode == QIcon::Disabled) {
    const int grey = qGray(fill.rgb());
    fill = QColor(grey, grey, grey);
    painter.setOpacity(0.45);
  }
  painter.setPen(QPen(fill.darker(160), 1.0));
  painter.setBrush(fill);
  DrawShape(painter, shape);
  if (!letter.isEmpty()) {
    QFont font = painter.font();
    // A float size scales with the painter; an integer pixel size would round at small scales.
    font.setPointSizeF(7.5);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(fill.lightness() > 140 ? Qt::black : Qt::white);
    painter.drawText(QRectF(0, 0, kGlyphSize, kGlyphSize), Qt::AlignCenter, letter);
  }
}

// An icon engine that draws the picture for every size asked, instead of scaling one small
// pixmap: sharp at every display scale.
class CDrawnIconEngine : public QIconEngine {
public:
  CDrawnIconEngine(int gridSize, IconDrawing draw) : gridSize_(gridSize), draw_(std::move(draw)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // Square, centred in what it is given.
    const int edge = std::min(rect.width(), rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->translate(rect.x() + (rect.width() - edge) / 2.0, rect.y() + (rect.height() - edge) / 2.0);
    painter->scale(static_cast<double>(edge) / gridSize_, static_cast<double>(edge) / gridSize_);
    draw_(*painter, mode);
    painter->restore();
  }

  // QIcon asks for the size in device pixels and sets the pixel ratio itself.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QString key() const override { return QStringLiteral("orx-drawn"); }
  QIconEngine* clone() const override { return new CDrawnIconEngine(*this); }

private:
  int gridSize_;
  IconDrawing draw_;
};

}  // namespace

QIcon DrawnIcon(int gridSize, IconDrawing draw) { return QIcon(new CDrawnIconEngine(gridSize, std::move(draw))); }

QIcon GlyphIcon(GlyphShape shape, const QColor& fill, const QString& letter) {
  return DrawnIcon(kGlyphSize, [shape, fill, letter](QPainter& painter, QIcon::Mode mode) {
    DrawGlyph(painter, shape, fill, letter, mode);
  });
}

QIcon ThemedGlyphIcon(const char* themeName, GlyphShape shape, const QColor& fill, const QString& letter) {
  const QString name = QString::fromLatin1(themeName);
  if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  return GlyphIcon(shape, fill, letter);
}
