// The program's small pictures (inspect items, tool-bar buttons, render-frame bands), drawn at run
// time: a coloured shape with an optional letter on it, on a 16 x 16 grid. The icons draw
// themselves at whatever size and device pixel ratio a widget asks for, so they stay sharp at
// every display scale.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <functional>

class QPainter;

enum class GlyphShape { Square, Circle, Diamond, Triangle, Bar };

// The logical edge of every glyph, pixels (the tool bars' icon size).
inline constexpr int kGlyphSize = 16;

// The drawn glyph as an icon of any size.
QIcon GlyphIcon(GlyphShape shape, const QColor& fill, const QString& letter = {});

// The desktop theme's icon of that freedesktop name when the theme has one, else the drawn glyph.
// A null name always gives the glyph.
QIcon ThemedGlyphIcon(const char* themeName, GlyphShape shape, const QColor& fill, const QString& letter = {});

// An icon drawn by the function on a square grid of that many units, which the painter scales to
// every size asked; the mode says whether to draw it disabled.
using IconDrawing = std::function<void(QPainter& painter, QIcon::Mode mode)>;
QIcon DrawnIcon(int gridSize, IconDrawing draw);
