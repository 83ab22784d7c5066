// The editor font between its stored form (a LOGFONT) and Qt's QFont.
#pragma once

#include <QFont>

#include "platform/settings/log_font.h"

// The font a LOGFONT describes: a negative height is the character height in pixels, a positive
// one the cell height; a face the system lacks ("Courier New" without its metric twin) falls back
// to a monospace face when the record asks for a fixed-pitch or modern face.
QFont FontFromLogFont(const platform::LogFont& logFont);
// The LOGFONT of a font, its height as a negative pixel height.
platform::LogFont LogFontFromFont(const QFont& font);
