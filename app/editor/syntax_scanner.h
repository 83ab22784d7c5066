// The light-weight scanner behind syntax colouring. It knows nothing of the grammar: it cuts a
// text into comments, strings and words and names each piece by the key it is looked up with.
// Every token ends at a line end (CR, LF or CR LF), so a line is always scanned the same way
// whatever stands before it: colouring can start at any line. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A token's look-up key and its length in characters. An empty key means the end of the text.
struct SyntaxToken {
  std::wstring key;
  std::size_t length = 0;
};

// The key of every string token, single- or double-quoted.
inline constexpr std::wstring_view kStringKey = L"@@STR";
// The key of every line comment.
inline constexpr std::wstring_view kCommentKey = L"//";

// Advances from pos over the characters that start no token (blanks, operators, numbers and words
// that begin with a digit); returns the position of the next token or the end of the text.
std::size_t SkipToToken(std::wstring_view text, std::size_t pos);
// Reads the token at pos, which SkipToToken returned. A number sign not followed by a word
// character gives the key "#" of length 1, which names nothing.
SyntaxToken ReadToken(std::wstring_view text, std::size_t pos);
