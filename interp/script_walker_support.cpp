#include "interp/script_walker_support.h"

#include <locale.h>
#include <stdlib.h>

#include <limits>
#include <string>

#include "CScriptWalkerTokenTypes.hpp"

namespace {

constexpr std::int64_t kMaxInt = std::numeric_limits<std::int32_t>::max();

// The value of one hexadecimal digit (the lexer lets no other character through).
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The "C" numeric conventions, whatever locale the program runs under.
locale_t ClassicNumericLocale() {
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::int32_t DecimalLiteralValue(std::string_view digits) {
  std::int64_t result = 0;
  for (const char c : digits) {
    result = result * 10 + (c - '0');
    if (result > kMaxInt) return static_cast<std::int32_t>(kMaxInt);
  }
  return static_cast<std::int32_t>(result);
}

std::int32_t HexLiteralValue(std::string_view text) {
  std::int64_t result = 0;
  for (const char c : text.substr(2)) {
    result = result * 16 + HexDigitValue(c);
    if (result > kMaxInt) return static_cast<std::int32_t>(kMaxInt);
  }
  return static_cast<std::int32_t>(result);
}

double FloatLiteralValue(std::string_view text) {
  // strtod_l: the nearest double, infinity on overflow, and a decimal point whatever the locale.
  const std::string terminated(text);
  return strtod_l(terminated.c_str(), nullptr, ClassicNumericLocale());
}

std::int32_t NamedConstantValue(int tokenType) {
  using T = CScriptWalkerTokenTypes;
  switch (tokenType) {
    case T::LITERAL_GRAPH_MIN_Y: return 1;
    case T::LITERAL_GRAPH_MAX_Y: return 2;
    case T::LITERAL_GRAPH_ON_SIM: return 0x1000;
    case T::LITERAL_GRAPH_ON_WAITFRAME: return 0x2000;
    case T::LITERAL_GRAPH_ON_UPDATE: return 0x4000;
    case T::LITERAL_FACE_TOP: return 0x4;
    case T::LITERAL_FACE_BOTTOM: return 0x8;
    case T::LITERAL_FACE_LEFT: return 0x2;
    case T::LITERAL_FACE_RIGHT: return 0x1;
    case T::LITERAL_FACE_FRONT: return 0x10;
    case T::LITERAL_FACE_BACK: return 0x20;
    case T::LITERAL_FACE_SIDE: return 0x1;
    case T::LITERAL_FACE_INNER_SIDE: return 0x2;
    case T::LITERAL_LIGHT_POINT: return 0;
    case T::LITERAL_LIGHT_SPOT: return 1;
    case T::LITERAL_LIGHT_DIRECTIONAL: return 2;
    case T::LITERAL_VT_STOP: return 0;
    case T::LITERAL_VT_PLAY: return 1;
    case T::LITERAL_VT_PAUSE: return 2;
    case T::LITERAL_VT_NEXT: return 3;
    case T::LITERAL_VT_PREV: return 4;
    case T::LITERAL_VT_REWIND: return 5;
    case T::LITERAL_VT_LOOP: return 0x100;
    case T::LITERAL_FLIP_HORZ: return 0x1000;
    case T::LITERAL_FLIP_VERT: return 0x2000;
    case T::LITERAL_WRAP_MIRRORED: return 0x4000;
    // The generator names no keyword that holds a digit: "SIM_RK1" to "SIM_RK4A" are 52 to 56.
    case 52: return 1;
    case 53: return 2;
    case 54: return 3;
    case 55: return 4;
    case 56: return 5;
    case T::LITERAL_SOLVE_MIN: return 1;
    case T::LITERAL_SOLVE_MAX: return 2;
    case T::LITERAL_SOLVE_EQ: return 4;
    case T::LITERAL_DETECT_COLLISION_ALL: return 0xFFFF;
    case T::LITERAL_SYNC_NONE: return 0;
    case T::LITERAL_SYNC_ONCE: return 1;
    case T::LITERAL_SYNC_ALWAYS: return 2;
    default: return 0;
  }
}

std::wstring WithCrLfLineBreaks(std::wstring_view text) {
  std::wstring result;
  result.reserve(text.size() + 2);
  AppendWithCrLfLineBreaks(result, text);
  return result;
}

void AppendWithCrLfLineBreaks(std::wstring& result, std::wstring_view text) {
  // Whole stretches between breaks at a time: printed text has few.
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != L'\r' && text[at] != L'\n') continue;
    result.append(text.substr(start, at - start));
    // CR LF, a lone CR and a lone LF are each one line break.
    if (text[at] == L'\r' && at + 1 < text.size() && text[at + 1] == L'\n') ++at;
    result += L"\r\n";
    start = at + 1;
  }
  result.append(text.substr(start));
}
