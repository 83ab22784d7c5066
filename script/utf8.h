// Conversions between the program's wide-character text and UTF-8 bytes (the terminal, file
// names, system messages).
#pragma once

#include <string>
#include <string_view>

// Encodes wide characters as UTF-8; characters that are no Unicode scalar value become U+FFFD.
std::string WideToUtf8(std::wstring_view text);
// Decodes UTF-8; each byte of a malformed sequence becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view bytes);
