/*
 * Paints the program's pictures with QPainter instead of loading image files. SplashPicture works
 * from back to front (sky, floor, emblem, box, texts), because later drawing covers earlier
 * drawing. DrawEmblem scales with its rectangle and so serves both the splash picture and the
 * small square pixmap, while the floor is laid out in the splash picture's own pixels. As QPixmap
 * needs a QGuiApplication, the application object must exist before a picture is asked for.
 */
#include "app/dialogs/splash_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr int kSplashWidth = 420;
constexpr int kSplashHeight = 320;

// A floor grid that recedes towards a horizon.
void DrawFloor(QPainter& painter) {
  painter.setPen(QPen(QColor(90, 130, 190, 140), 1));
  const double horizon = 200, bottom = kSplashHeight, centre = kSplashWidth / 2.0;
  // The lines stand 12 pixels apart at the horizon and 70 at the bottom, which gives the
  // perspective. For i = 8 the line runs from x 306 to x 770, and the part beyond the picture is
  // clipped.
  for (int i = -8; i <= 8; ++i) painter.drawLine(QPointF(centre + i * 12, horizon), QPointF(centre + i * 70, bottom));
  // Growing by a factor makes the gaps widen towards the viewer: the first lines fall at y 200,
  // 206.75 and about 216.5.
  for (double depth = 1; depth < 9; depth *= 1.45) {
    const double y = horizon + (bottom - horizon) * (depth - 1) / 8;
    painter.drawLine(QPointF(0, y), QPointF(kSplashWidth, y));
  }
}

// A box resting on the floor, three faces shaded as lit from the upper left.
void DrawBox(QPainter& painter, QPointF corner, double edge) {
  // The corner is the front face's upper left. Depth runs right and up, so the top and the right
  // side show: an edge of 60 gives an offset of 27 and -18.
  const QPointF depth(edge * 0.45, -edge * 0.3);
  const QPolygonF front({corner, corner + QPointF(edge, 0), corner + QPointF(edge, edge), corner + QPointF(0, edge)});
  const QPolygonF top({corner, corner + depth, corner + depth + QPointF(edge, 0), corner + QPointF(edge, 0)});
  const QPolygonF side({corner + QPointF(edge, 0), corner + depth + QPointF(edge, 0),
                        corner + depth + QPointF(edge, edge), corner + QPointF(edge, edge)});
  painter.setPen(QPen(QColor(30, 30, 40), 1));
  painter.setBrush(QColor(220, 150, 60));
  painter.drawPolygon(front);
  painter.setBrush(QColor(245, 190, 100));
  painter.drawPolygon(top);
  painter.setBrush(QColor(170, 105, 40));
  painter.drawPolygon(side);
}

}  // namespace

void DrawEmblem(QPainter& painter, const QRectF& bounds) {
  // Paired with the restore at the end, so the caller gets its pen, brush and render hints back.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = bounds.width(), h = bounds.height();
  // The bar's lower edge, 0.04 + 0.08 of the height, so the spring starts where the bar ends.
  const QPointF top(bounds.center().x(), bounds.top() + h * 0.12);
  // The bar the spring hangs from.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(120, 120, 130));
  painter.drawRect(QRectF(bounds.left() + w * 0.2, bounds.top() + h * 0.04, w * 0.6, h * 0.08));
  // The spring: a zigzag down to the sphere.
  QPainterPath spring(top);
  const int turns = 7;
  const double length = h * 0.42;
  for (int i = 1; i <= turns * 2; ++i) {
    // Odd steps swing right and even ones left; the last returns to the middle, so the spring
    // meets the sphere at its top.
    const double side = (i == turns * 2) ? 0 : ((i % 2) ? 1 : -1) * w * 0.09;
    spring.lineTo(top + QPointF(side, length * i / (turns * 2)));
  }
  painter.setPen(QPen(QColor(200, 200, 210), std::max(1.0, w * 0.025)));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(spring);
  // The sphere, lit from the upper left.
  const double radius = w * 0.2;
  const QPointF centre = top + QPointF(0, length + radius);
  QRadialGradient shade(centre - QPointF(radius * 0.4, radius * 0.4), radius * 1.3);
  shade.setColorAt(0, QColor(255, 255, 255));
  shade.setColorAt(0.3, QColor(80, 170, 240));
  shade.setColorAt(1, QColor(10, 40, 110));
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  painter.drawEllipse(centre, radius, radius);
  painter.restore();
}

QPixmap EmblemPixmap(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's pixels are undefined, so they are cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  DrawEmblem(painter, QRectF(0, 0, size, size));
  return pixmap;
}

QPixmap SplashPicture() {
  QPixmap picture(kSplashWidth, kSplashHeight);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kSplashHeight);
  sky.setColorAt(0, QColor(8, 16, 48));
  sky.setColorAt(1, QColor(24, 60, 120));
  painter.fillRect(picture.rect(), sky);
  DrawFloor(painter);
  DrawEmblem(painter, QRectF(250, 20, 140, 200));
  // The front face reaches from y 170 to 230, so its foot lies below the horizon at 200, on the
  // floor.
  DrawBox(painter, QPointF(60, 170), 60);
  // The name, large, over the scene.
  QFont title(QStringLiteral("Arial"));
  title.setPixelSize(48);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(240, 240, 250));
  // The point is the left end of the baseline, so the letters stand above y 90.
  painter.drawText(QPointF(40, 90), QStringLiteral("Orrikan"));
  title.setPixelSize(14);
  title.setBold(false);
  painter.setFont(title);
  painter.setPen(QColor(180, 200, 230));
  painter.drawText(QPointF(44, 116), QStringLiteral("bodies, mechanisms and motion"));
  return picture;
}
