#include "script/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <vector>

namespace {

// Widths and precisions beyond this are clamped: such a field is a mistake in a format, not a
// request for gigabytes of padding.
constexpr int kMaxField = 1'000'000;

// Room that any number needs besides its width and precision (a %f of 1e308 has 309 digits).
constexpr std::size_t kNumberSlack = 400;

// A '*' in place of a width or precision.
constexpr int kFromArgument = -2;
// No width or precision given.
constexpr int kNone = -1;

// What a conversion character asks for.
enum class Category { Signed, Unsigned, Floating, Character, Text, Unknown };

// One parsed directive: %[flags][width][.precision][length]conversion.
struct Directive {
  std::wstring flags;
  int width = kNone;
  int precision = kNone;
  bool is64 = false;  // ll, q or j: integers print with 64 bits
  wchar_t conversion = 0;
  std::size_t end = 0;  // index just past the directive in the format
};

Category CategoryOf(wchar_t c) {
  switch (c) {
    case L'd': case L'i':
      return Category::Signed;
    case L'u': case L'o': case L'x': case L'X':
      return Category::Unsigned;
    case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A':
      return Category::Floating;
    case L'c': case L'C':
      return Category::Character;
    case L's': case L'S':
      return Category::Text;
    default:
      return Category::Unknown;
  }
}

// Hands out the arguments in order; a missing one is nullptr and reads as zero or empty.
class ArgReader {
public:
  explicit ArgReader(std::span<const FormatArg> args) : args_(args) {}
  const FormatArg* Next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

private:
  std::span<const FormatArg> args_;
  std::size_t next_ = 0;
};

// Doubles reach integer conversions rounded as the script rounds them, floor(x + 0.5), and
// saturated to the printed type's range (NaN gives 0), so that a double never prints as the
// garbage of an out-of-range cast.
template <class Int>
Int RoundSaturated(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::floor(x + 0.5);
  if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(r);
}

// Reads digits at pos as a field size, clamped to kMaxField.
int ReadNumber(std::wstring_view format, std::size_t& pos) {
  int n = 0;
  while (pos < format.size() && format[pos] >= L'0' && format[pos] <= L'9') {
    n = std::min(kMaxField, n * 10 + (format[pos] - L'0'));
    ++pos;
  }
  return n;
}

// Parses the directive whose '%' is at start. False when the format ends inside it.
bool ParseDirective(std::wstring_view format, std::size_t start, Directive& dir) {
  std::size_t pos = start + 1;
  while (pos < format.size() && std::wstring_view(L"-+ #0").find(format[pos]) != std::wstring_view::npos) {
    dir.flags += format[pos++];
  }
  if (pos < format.size() && format[pos] == L'*') {
    dir.width = kFromArgument;
    ++pos;
  } else if (pos < format.size() && format[pos] >= L'0' && format[pos] <= L'9') {
    dir.width = ReadNumber(format, pos);
  }
  if (pos < format.size() && format[pos] == L'.') {
    ++pos;
    if (pos < format.size() && format[pos] == L'*') {
      dir.precision = kFromArgument;
      ++pos;
    } else {
      dir.precision = ReadNumber(format, pos);  // "." alone means 0
    }
  }
  int ls = 0;
  while (pos < format.size() && std::wstring_view(L"hlLqjzt").find(format[pos]) != std::wstring_view::npos) {
    const wchar_t m = format[pos++];
    if (m == L'l') ++ls;
    if (m == L'q' || m == L'j' || ls >= 2) dir.is64 = true;
  }
  if (pos >= format.size()) return false;
  dir.conversion = format[pos];
  dir.end = pos + 1;
  return true;
}

// An integer taken from the arguments for '*'; a missing one is 0.
int StarValue(const FormatArg* arg) {
  if (!arg) return 0;
  if (arg->kind() == FormatArg::Kind::Integer) {
    const std::int64_t v = arg->integer();
    return static_cast<int>(std::clamp<std::int64_t>(v, -kMaxField, kMaxField));
  }
  if (arg->kind() == FormatArg::Kind::Double) return std::clamp(RoundSaturated<int>(arg->number()), -kMaxField, kMaxField);
  return 0;
}

// Replaces '*' by the next arguments: a negative width left-justifies, a negative precision is
// as if none were given.
void ResolveStars(Directive& dir, ArgReader& reader) {
  if (dir.width == kFromArgument) {
    const int w = StarValue(reader.Next());
    if (w < 0) dir.flags += L'-';
    dir.width = w < 0 ? -w : w;
  }
  if (dir.precision == kFromArgument) {
    const int p = StarValue(reader.Next());
    dir.precision = p < 0 ? kNone : p;
  }
}

bool LeftJustified(const Directive& dir) { return dir.flags.find(L'-') != std::wstring::npos; }

// The directive as swprintf takes it, with the given length modifier and conversion.
std::wstring BuildPrintfFormat(const Directive& dir, const wchar_t* length, wchar_t conversion) {
  std::wstring s = L"%" + dir.flags;
  if (dir.width >= 0) s += std::to_wstring(dir.width);
  if (dir.precision >= 0) s += L"." + std::to_wstring(dir.precision);
  s += length;
  s += conversion;
  return s;
}

// Runs swprintf into a buffer that grows until the output fits (swprintf only reports failure
// when the buffer is too small, not the size it needs).
template <class T>
void AppendNumber(std::wstring& out, const Directive& dir, const wchar_t* length, wchar_t conversion, T number) {
  const std::wstring printfFormat = BuildPrintfFormat(dir, length, conversion);
  std::vector<wchar_t> buffer(static_cast<std::size_t>(std::max(dir.width, 0)) +
                              static_cast<std::size_t>(std::max(dir.precision, 0)) + kNumberSlack);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int n = std::swprintf(buffer.data(), buffer.size(), printfFormat.c_str(), number);
    if (n >= 0) {
      out.append(buffer.data(), static_cast<std::size_t>(n));
      return;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Appends text padded with blanks to the width.
void AppendPadded(std::wstring& out, std::wstring_view text, const Directive& dir) {
  const std::size_t width = static_cast<std::size_t>(std::max(dir.width, 0));
  const std::size_t pad = width > text.size() ? width - text.size() : 0;
  if (!LeftJustified(dir)) out.append(pad, L' ');
  out.append(text);
  if (LeftJustified(dir)) out.append(pad, L' ');
}

// An integer conversion of a 64-bit signed value, cut to 32 bits unless the directive says 64.
void AppendInteger(std::wstring& out, const Directive& dir, std::int64_t v, bool isSigned) {
  if (dir.is64) {
    if (isSigned) {
      AppendNumber(out, dir, L"ll", dir.conversion, static_cast<long long>(v));
    } else {
      AppendNumber(out, dir, L"ll", dir.conversion, static_cast<unsigned long long>(v));
    }
  } else if (isSigned) {
    AppendNumber(out, dir, L"", dir.conversion, static_cast<std::int32_t>(v));
  } else {
    AppendNumber(out, dir, L"", dir.conversion, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
  }
}

// The integer an integer conversion prints for a numeric argument (0 when missing).
std::int64_t IntegerOf(const FormatArg* arg, bool is64) {
  if (!arg) return 0;
  if (arg->kind() == FormatArg::Kind::Double) {
    return is64 ? RoundSaturated<std::int64_t>(arg->number()) : RoundSaturated<std::int32_t>(arg->number());
  }
  return arg->integer();
}

// %s: the text itself (precision limits the characters); a number prints as with %d or %g.
void AppendText(std::wstring& out, const Directive& dir, const FormatArg* arg) {
  if (arg && arg->kind() == FormatArg::Kind::Integer) {
    // The argument carries its full width here, as %s gives no hint of a 32-bit type.
    AppendNumber(out, dir, L"ll", L'd', static_cast<long long>(arg->integer()));
    return;
  }
  if (arg && arg->kind() == FormatArg::Kind::Double) {
    AppendNumber(out, dir, L"", L'g', arg->number());
    return;
  }
  std::wstring_view text = arg ? arg->text() : std::wstring_view();
  if (dir.precision >= 0 && text.size() > static_cast<std::size_t>(dir.precision)) {
    text = text.substr(0, static_cast<std::size_t>(dir.precision));
  }
  AppendPadded(out, text, dir);
}

// %c: one character of the given code; a code of 0 adds nothing but padding (a wide string must
// not carry a terminator in its middle).
void AppendCharacter(std::wstring& out, const Directive& dir, const FormatArg* arg) {
  const auto code = static_cast<std::uint32_t>(IntegerOf(arg, false));
  const wchar_t ch = static_cast<wchar_t>(code);
  AppendPadded(out, ch == 0 ? std::wstring_view() : std::wstring_view(&ch, 1), dir);
}

// Formats one conversion with its argument.
void AppendConversion(std::wstring& out, const Directive& dir, Category category, const FormatArg* arg) {
  if (category == Category::Text) {
    AppendText(out, dir, arg);
    return;
  }
  // A text where a number is expected prints as the text (padded, not cut by the precision,
  // which means digits here).
  if (arg && arg->kind() == FormatArg::Kind::Text) {
    AppendPadded(out, arg->text(), dir);
    return;
  }
  switch (category) {
    case Category::Signed:
      AppendInteger(out, dir, IntegerOf(arg, dir.is64), true);
      break;
    case Category::Unsigned:
      AppendInteger(out, dir, IntegerOf(arg, dir.is64), false);
      break;
    case Category::Floating: {
      double d = 0.0;
      if (arg) d = arg->kind() == FormatArg::Kind::Double ? arg->number() : static_cast<double>(arg->integer());
      AppendNumber(out, dir, L"", dir.conversion, d);
      break;
    }
    case Category::Character:
      AppendCharacter(out, dir, arg);
      break;
    default:
      break;
  }
}

}  // namespace

std::wstring FormatText(std::wstring_view format, std::span<const FormatArg> args) {
  std::wstring out;
  out.reserve(format.size());
  ArgReader reader(args);
  std::size_t pos = 0;
  while (pos < format.size()) {
    const std::size_t percent = format.find(L'%', pos);
    if (percent == std::wstring_view::npos) {
      out.append(format.substr(pos));
      break;
    }
    out.append(format.substr(pos, percent - pos));
    if (percent + 1 < format.size() && format[percent + 1] == L'%') {
      out += L'%';
      pos = percent + 2;
      continue;
    }
    Directive dir;
    if (!ParseDirective(format, percent, dir)) {
      out.append(format.substr(percent));  // the format ends inside the directive
      break;
    }
    const Category category = CategoryOf(dir.conversion);
    if (category == Category::Unknown) {
      // Copied as written, consuming no arguments, so the following directives keep theirs.
      out.append(format.substr(percent, dir.end - percent));
    } else {
      ResolveStars(dir, reader);
      AppendConversion(out, dir, category, reader.Next());
    }
    pos = dir.end;
  }
  return out;
}
