#include "app/editor/editor_font.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace {

// LOGFONT's pitch and family bits that mark a typewriter face.
constexpr std::uint8_t kFixedPitch = 0x01;
constexpr std::uint8_t kFamilyMask = 0xF0;
constexpr std::uint8_t kFamilyModern = 0x30;

// Pixels of a point size at the 96 dots per inch the stored heights assume.
int PixelsOfPoints(double points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }
double PointsOfPixels(int pixels) { return pixels * 72.0 / 96.0; }

bool WantsMonospace(const platform::LogFont& logFont, const QString& face) {
  return (logFont.pitchAndFamily & kFixedPitch) != 0 || (logFont.pitchAndFamily & kFamilyMask) == kFamilyModern ||
         face.compare("Courier New", Qt::CaseInsensitive) == 0;
}

}  // namespace

QFont FontFromLogFont(const platform::LogFont& logFont) {
  const std::u16string face16 = logFont.Face();
  const QString face = QString::fromUtf16(face16.data(), static_cast<qsizetype>(face16.size()));
  QFont font(face);
  if (WantsMonospace(logFont, face)) {
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
  }
  // Height 0 keeps the default size; the int32 range is wider than any sensible pixel size. The
  // size is given in points: Scintilla takes a font's point size, which a pixel-sized QFont
  // reports as -1, and then draws its text a pixel high.
  const int pixels = static_cast<int>(std::min<std::int64_t>(std::abs(std::int64_t{logFont.height}), 1000));
  if (pixels > 0) font.setPointSizeF(PointsOfPixels(pixels));
  if (logFont.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(logFont.weight, 1, 1000)));
  font.setItalic(logFont.italic != 0);
  font.setUnderline(logFont.underline != 0);
  font.setStrikeOut(logFont.strikeOut != 0);
  return font;
}

platform::LogFont LogFontFromFont(const QFont& font) {
  platform::LogFont logFont;
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : PixelsOfPoints(font.pointSizeF());
  logFont.height = -pixels;
  logFont.weight = font.weight();
  logFont.italic = font.italic() ? 1 : 0;
  logFont.underline = font.underline() ? 1 : 0;
  logFont.strikeOut = font.strikeOut() ? 1 : 0;
  if (font.fixedPitch()) logFont.pitchAndFamily = kFixedPitch | kFamilyModern;
  logFont.SetFace(font.family().toStdU16String());
  return logFont;
}
