// Conversions of the walker that need no tree: literal texts to values, the named constants, and
// the line breaks of printed text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// A run of decimal digits as a 32-bit integer; values above 2147483647 give 2147483647.
std::int32_t DecimalLiteralValue(std::string_view digits);
// "0x" or "0X" and hexadecimal digits, saturating the same way (never negative).
std::int32_t HexLiteralValue(std::string_view text);
// Decimal text with a point or an exponent, as the nearest double, independent of the locale.
double FloatLiteralValue(std::string_view text);
// The integer of a named constant's token type; 0 for a type that names no constant.
std::int32_t NamedConstantValue(int tokenType);
// Every line break of the text (CR LF, a lone CR, a lone LF) as CR LF.
std::wstring WithCrLfLineBreaks(std::wstring_view text);
// The same, appended to result.
void AppendWithCrLfLineBreaks(std::wstring& result, std::wstring_view text);

// A text made in room that a thread keeps for it between uses, so that a script printing in a
// loop allocates no text per print. The text takes the room for its life: a use nested inside
// another (a print in a print's argument) finds it empty and grows a text of its own. The room is
// given back empty, unless it grew past kKeptLength.
class CPrintRoom {
public:
  explicit CPrintRoom(std::wstring& room) : room_(room), text_(std::move(room)) { text_.clear(); }
  ~CPrintRoom() {
    if (text_.capacity() > kKeptLength) return;
    text_.clear();
    room_ = std::move(text_);
  }
  CPrintRoom(const CPrintRoom&) = delete;
  CPrintRoom& operator=(const CPrintRoom&) = delete;
  std::wstring& Text() { return text_; }

private:
  static constexpr std::size_t kKeptLength = 4096;
  std::wstring& room_;
  std::wstring text_;
};
