/*
 * Checks conversion between wide strings and UTF-8 in both directions, including what malformed
 * input turns into under each policy.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, RoundTripsEveryPlane) {
  // One character for each UTF-8 length from one to four bytes; the last is a surrogate pair where
  // wchar_t has 16 bits.
  const std::wstring text = L"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(platform::WideToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(platform::Utf8ToWide(platform::WideToUtf8(text)), text);
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  // In these cases each malformed byte gives its own replacement, and decoding resumes at the next
  // valid byte, as with the final z.
  const struct {
    const char* bytes;
    const wchar_t* text;
  } cases[] = {
      {"\xFF", L"\uFFFD"},                   // never a lead byte
      {"\xC3", L"\uFFFD"},                   // cut short
      {"\xC0\xAF", L"\uFFFD\uFFFD"},         // overlong form
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"a\xE2\x82z", L"a\uFFFD\uFFFDz"},     // bad continuation
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Utf8ToWide(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(platform::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf8, MalformedBytesCanStandForThemselves) {
  // Latin-1 names in messages stay readable; well-formed sequences still decode.
  EXPECT_EQ(platform::Utf8ToWide("caf\xE9 \xC3\xA9", platform::MalformedUtf8::kWiden), L"caf\u00e9 \u00e9");
  // Each byte becomes the character with the same value.
  EXPECT_EQ(platform::Utf8ToWide("\xC0\xAF", platform::MalformedUtf8::kWiden), L"\u00c0\u00af");
}

}  // namespace
