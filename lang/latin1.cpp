/*
 * Converts between bytes and wide characters one for one, so lengths and positions match.
 */
#include "lang/latin1.h"

std::wstring WidenLatin1(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  // Where char is signed, byte 0xE9 would otherwise widen to a negative value.
  for (const char byte : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
  return text;
}

std::string NarrowLatin1(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const wchar_t ch : text) {
    // Where wchar_t is signed, a negative value must also become '?'.
    const bool fits = ch >= 0 && ch <= 0xFF;
    bytes.push_back(fits ? static_cast<char>(static_cast<unsigned char>(ch)) : '?');
  }
  return bytes;
}
