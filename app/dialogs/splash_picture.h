// The program's pictures, drawn in code: the splash picture and the emblem the about box shows.
#pragma once

#include <QPixmap>

class QPainter;
class QRectF;

// The splash window's picture (its size is the window's), without the version line.
QPixmap SplashPicture();
// The emblem, a sphere on a spring under a bar, drawn into the rectangle.
void DrawEmblem(QPainter& painter, const QRectF& bounds);
// The emblem as a pixmap of size × size pixels.
QPixmap EmblemPixmap(int size);
