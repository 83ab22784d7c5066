/*
 * Converts a LogFont to and from one fixed record: five 32-bit integers at offsets 0 to 19, eight
 * single bytes at 20 to 27, then 32 UTF-16 units at 28 to 91. Encoding appends the fields in that
 * order and decoding picks them up by offset, so the two must change together. Bytes are split and
 * joined by shifts, so the record depends on neither struct padding nor the machine's byte order.
 */
#include "platform/settings/log_font.h"

#include <algorithm>

namespace platform {

namespace {

void PutInt32(std::string& out, std::int32_t value) {
  // A height of -13 becomes 0xFFFFFFF3 and is stored as F3 FF FF FF.
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

std::int32_t GetInt32(const std::uint8_t* bytes) {
  std::uint32_t bits = 0;
  // Starts at the last byte so that the first ends up lowest; the caller must provide four
  // readable bytes.
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes[i];
  return static_cast<std::int32_t>(bits);
}

}  // namespace

std::u16string LogFont::Face() const {
  // Without a zero, end is the array's end and all 32 units are returned.
  const auto end = std::find(faceName.begin(), faceName.end(), u'\0');
  return std::u16string(faceName.begin(), end);
}

void LogFont::SetFace(std::u16string_view face) {
  // Clears the tail of a longer earlier name, which would otherwise still count in comparisons and
  // in the encoded bytes.
  faceName.fill(u'\0');
  const std::size_t count = std::min(face.size(), faceName.size() - 1);
  std::copy_n(face.begin(), count, faceName.begin());
}

LogFont DefaultEditorLogFont() {
  LogFont font;
  font.height = -13;
  font.SetFace(u"Courier New");
  return font;
}

std::string EncodeLogFont(const LogFont& font) {
  std::string out;
  out.reserve(kLogFontBytes);
  for (std::int32_t value : {font.height, font.width, font.escapement, font.orientation, font.weight})
    PutInt32(out, value);
  for (std::uint8_t value : {font.italic, font.underline, font.strikeOut, font.charSet, font.outPrecision,
                             font.clipPrecision, font.quality, font.pitchAndFamily})
    out.push_back(static_cast<char>(value));
  for (char16_t ch : font.faceName) {
    out.push_back(static_cast<char>(ch & 0xFF));
    out.push_back(static_cast<char>(ch >> 8));
  }
  return out;
}

std::optional<LogFont> DecodeLogFont(std::string_view bytes) {
  // Must precede the copy below, which writes as many bytes as it is given.
  if (bytes.size() > kLogFontBytes) return std::nullopt;
  // A short value is read into a zeroed buffer of full size.
  std::array<std::uint8_t, kLogFontBytes> buffer{};
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  LogFont font;
  std::int32_t* ints[] = {&font.height, &font.width, &font.escapement, &font.orientation, &font.weight};
  for (int i = 0; i < 5; ++i) *ints[i] = GetInt32(&buffer[4 * i]);
  std::uint8_t* flags[] = {&font.italic,       &font.underline,     &font.strikeOut, &font.charSet,
                           &font.outPrecision, &font.clipPrecision, &font.quality,   &font.pitchAndFamily};
  for (int i = 0; i < 8; ++i) *flags[i] = buffer[20 + i];
  // Each unit is stored low byte first; the last one, i = 31, reads bytes 90 and 91.
  for (std::size_t i = 0; i < font.faceName.size(); ++i)
    font.faceName[i] = static_cast<char16_t>(buffer[28 + 2 * i] | (buffer[29 + 2 * i] << 8));
  // The face must end inside the record, whatever the stored bytes say.
  font.faceName.back() = u'\0';
  return font;
}

}  // namespace platform
