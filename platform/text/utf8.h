// Conversions between the program's wide-character text and UTF-8 bytes (the terminal, file
// names, system messages), shared by the program and its plug-ins.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// What decoding makes of a byte that starts no well-formed sequence.
enum class MalformedUtf8 {
  kReplace,  // U+FFFD for each such byte
  kWiden,    // the byte as the character of the same value (Latin-1 names stay readable)
};

// Encodes wide characters as UTF-8; characters that are no Unicode scalar value become U+FFFD.
std::string WideToUtf8(std::wstring_view text);
// Decodes UTF-8; overlong forms and surrogates are malformed too.
std::wstring Utf8ToWide(std::string_view bytes, MalformedUtf8 malformed = MalformedUtf8::kReplace);

}  // namespace platform
