#include "app/glyph_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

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

// Draws the glyph into the rectangle at any size: a disabled one is grey and faint, as the
// style greys a pixmap icon.
void DrawGlyph(QPainter& painter, const QRectF& rect, GlyphShape shape, QColor fill, const QString& letter,
               QIcon::Mode mode) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(rect.topLeft());
  painter.scale(rect.width() / kGlyphSize, rect.height() / kGlyphSize);
  if (mode == QIcon::Disabled) {
    const int grey = qGray(fill.rgb());
    fill = QColor(grey, grey, grey);
    painter.setOpacity(0.45);
  }
  QPen outline(fill.darker(160), 1.0);
  painter.setPen(outline);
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
  painter.restore();
}

// An icon engine that draws the glyph for every size asked, instead of scaling one 16-pixel
// picture.
class CGlyphIconEngine : public QIconEngine {
public:
  CGlyphIconEngine(GlyphShape shape, const QColor& fill, const QString& letter)
      : shape_(shape), fill_(fill), letter_(letter) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // Square, centred in what it is given.
    const int edge = std::min(rect.width(), rect.height());
    const QRectF square(rect.x() + (rect.width() - edge) / 2.0, rect.y() + (rect.height() - edge) / 2.0, edge, edge);
    DrawGlyph(*painter, square, shape_, fill_, letter_, mode);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    QPixmap scaled = pixmap(size * scale, mode, state);
    scaled.setDevicePixelRatio(scale);
    return scaled;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QString key() const override { return QStringLiteral("orx-glyph"); }
  QIconEngine* clone() const override { return new CGlyphIconEngine(*this); }

private:
  GlyphShape shape_;
  QColor fill_;
  QString letter_;
};

}  // namespace

QIcon GlyphIcon(GlyphShape shape, const QColor& fill, const QString& letter) {
  return QIcon(new CGlyphIconEngine(shape, fill, letter));
}

QIcon ThemedGlyphIcon(const char* themeName, GlyphShape shape, const QColor& fill, const QString& letter) {
  const QString name = QString::fromLatin1(themeName);
  if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  return GlyphIcon(shape, fill, letter);
}
