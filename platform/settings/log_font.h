// The editor font as the settings store it: the 92-byte binary LOGFONT of the Windows program, so a
// value written by one version reads back in any other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The fields of a wide-character LOGFONT, in their stored order.
struct LogFont {
  std::int32_t height = 0;  // negative: character height in pixels; positive: cell height
  std::int32_t width = 0;
  std::int32_t escapement = 0;
  std::int32_t orientation = 0;
  std::int32_t weight = 0;  // 0 default, 400 normal, 700 bold
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strikeOut = 0;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  std::array<char16_t, 32> faceName{};  // zero-terminated

  // The face as text (up to the first zero).
  std::u16string Face() const;
  // Sets the face, cut to 31 characters so the terminating zero always fits.
  void SetFace(std::u16string_view face);

  bool operator==(const LogFont&) const = default;
};

// Size of the stored form in bytes.
inline constexpr std::size_t kLogFontBytes = 92;

// The editors' font when none is stored: "Courier New", 13 pixels high, every other field 0.
LogFont DefaultEditorLogFont();
// The stored form: little-endian 32-bit numbers, then the bytes, then 32 UTF-16 characters.
std::string EncodeLogFont(const LogFont& font);
// Reads the stored form; nothing when the value is longer than 92 bytes. A shorter value fills the
// leading fields and leaves the rest zero, as reading it into a zeroed buffer did.
std::optional<LogFont> DecodeLogFont(std::string_view bytes);

}  // namespace platform
