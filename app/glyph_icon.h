// The program's small pictures (inspect items, tool-bar buttons, render-frame bands), drawn at run
// time: a 16 x 16 transparent picture with a coloured shape and an optional letter on it.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

enum class GlyphShape { Square, Circle, Diamond, Triangle, Bar };

// The edge of every glyph, pixels.
inline constexpr int kGlyphSize = 16;

QPixmap GlyphIcon(GlyphShape shape, const QColor& fill, const QString& letter = {});
