// The runtime of the language front end keeps texts as bytes; script texts are wide. Every
// character the lexer accepts lies in U+0000..U+00FF, so one byte per character (Latin-1) carries
// them both ways without any locale.
#pragma once

#include <string>
#include <string_view>

// Each byte becomes the character of the same code.
std::wstring WidenLatin1(std::string_view bytes);
// Each character up to U+00FF becomes the byte of the same code; any other becomes '?'.
std::string NarrowLatin1(std::wstring_view text);
