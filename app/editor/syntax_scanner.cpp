/*
 * Cuts text into look-up keys with two functions that keep no state between calls. The caller
 * alternates them: SkipToToken finds where a token starts, ReadToken names and measures it, and
 * the caller adds the length before skipping again. Both test for a comment first, and the helpers
 * that measure comments and strings stop before a line end.
 */
#include "app/editor/syntax_scanner.h"

namespace {

bool IsLetter(wchar_t ch) { return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z'); }
bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }
bool IsWordChar(wchar_t ch) { return IsLetter(ch) || IsDigit(ch) || ch == L'_'; }
bool IsLineEnd(wchar_t ch) { return ch == L'\r' || ch == L'\n'; }
bool IsQuote(wchar_t ch) { return ch == L'"' || ch == L'\''; }

// One character before the end, substr yields a single character, so a lone last slash starts no
// comment.
bool StartsComment(std::wstring_view text, std::size_t pos) {
  return text.substr(pos, 2) == kCommentKey;
}

std::size_t SkipWord(std::wstring_view text, std::size_t pos) {
  while (pos < text.size() && IsWordChar(text[pos])) ++pos;
  return pos;
}

std::size_t SkipToLineEnd(std::wstring_view text, std::size_t pos) {
  while (pos < text.size() && !IsLineEnd(text[pos])) ++pos;
  return pos;
}

// A string runs to the next unescaped copy of its opening quote; unclosed, to its line end.
std::size_t StringLength(std::wstring_view text, std::size_t pos) {
  const wchar_t quote = text[pos];
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    if (IsLineEnd(text[i])) return i - pos;
    if (text[i] == quote && text[i - 1] != L'\\') return i + 1 - pos;
  }
  return text.size() - pos;
}

}  // namespace

// From 0 in "2abs + x" this returns 7, the position of the x.
std::size_t SkipToToken(std::wstring_view text, std::size_t pos) {
  while (pos < text.size()) {
    const wchar_t ch = text[pos];
    if (StartsComment(text, pos) || IsQuote(ch)) return pos;
    if (IsLetter(ch) || ch == L'_' || ch == L'#') return pos;
    // A number, and any word glued to it ("2abs"), is never looked up.
    pos = IsDigit(ch) ? SkipWord(text, pos) : pos + 1;
  }
  return pos;
}

SyntaxToken ReadToken(std::wstring_view text, std::size_t pos) {
  if (pos >= text.size()) return {};
  if (StartsComment(text, pos)) return {std::wstring(kCommentKey), SkipToLineEnd(text, pos) - pos};
  if (IsQuote(text[pos])) return {std::wstring(kStringKey), StringLength(text, pos)};
  // The number sign stays part of the key: "#abc" gives "#abc" with length 4, while "# abc" gives
  // "#" with length 1, which still moves the caller forward.
  const std::size_t wordStart = text[pos] == L'#' ? pos + 1 : pos;
  const std::size_t end = SkipWord(text, wordStart);
  if (end == wordStart) return {std::wstring(L"#"), 1};
  return {std::wstring(text.substr(pos, end - pos)), end - pos};
}
