// Conversions of the walker that need no tree: literal texts to values, the named constants, and
// the line breaks of printed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
