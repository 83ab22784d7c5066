// printf-style formatting of wide texts from typed arguments. Message formats come from the
// program's own tables and from callers, so a missing or mistyped argument must never read
// garbage: a missing %s gives the empty text, a missing number 0.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of a format: an integer, a floating-point number or a wide text.
class FormatArg {
public:
  enum class Kind { Integer, Double, Text };

  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  FormatArg(T v) : kind_(Kind::Integer), integer_(static_cast<std::int64_t>(v)) {}
  FormatArg(bool v) : kind_(Kind::Integer), integer_(v ? 1 : 0) {}
  FormatArg(double v) : kind_(Kind::Double), double_(v) {}
  FormatArg(float v) : kind_(Kind::Double), double_(v) {}
  FormatArg(const wchar_t* v) : kind_(Kind::Text), text_(v ? v : L"") {}
  FormatArg(std::wstring_view v) : kind_(Kind::Text), text_(v) {}
  FormatArg(const std::wstring& v) : kind_(Kind::Text), text_(v) {}

  Kind kind() const { return kind_; }
  std::int64_t integer() const { return integer_; }
  double number() const { return double_; }
  std::wstring_view text() const { return text_; }

private:
  Kind kind_;
  std::int64_t integer_ = 0;
  double double_ = 0.0;
  std::wstring_view text_;  // the argument outlives the formatting call
};

// Formats like swprintf with the conversions d i u o x X c s S f F e E g G a A and %%, flags,
// width, precision ('*' taken from the arguments) and length modifiers. Integers are 32-bit unless
// the conversion says ll or j (as the messages were written for a 32-bit long). An argument of
// another kind than its conversion asks for is converted: a number for %s prints as with %d or
// %g, a text for a number conversion prints as text.
std::wstring FormatText(std::wstring_view format, std::span<const FormatArg> args);

inline std::wstring FormatText(std::wstring_view format, std::initializer_list<FormatArg> args) {
  return FormatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

// Variadic form: FormatTextOf(L"%s = %ld", name, 5).
template <class... Args>
std::wstring FormatTextOf(std::wstring_view format, const Args&... args) {
  return FormatText(format, {FormatArg(args)...});
}
