/*
 * Converts text one character at a time, taking each wchar_t as a whole code point, so surrogate
 * pairs are not joined. Encoding and decoding share IsScalarValue as the test for a valid
 * character. Decoding never fails as a whole: at a malformed sequence it emits one replacement,
 * moves on a single byte and tries again from there.
 */
#include "platform/text/utf8.h"

#include <cstdint>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void Append(std::string& out, char32_t c) {
  // Done before the length is chosen, so the replacement takes the three-byte branch.
  if (!IsScalarValue(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC, for example, gives E2, then 82, then AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the sequence that a lead byte starts, 0 for a byte that cannot lead.
int SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, bytes from F5 up would exceed U+10FFFF, and 80 to
  // BF are continuation bytes; all of these get 0.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) Append(out, static_cast<char32_t>(static_cast<std::uint32_t>(c)));
  return out;
}

std::wstring Utf8ToWide(std::string_view bytes, MalformedUtf8 malformed) {
  std::wstring out;
  // Enough for any input, since each output character uses up at least one byte.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    const int length = SequenceLength(lead);
    const auto replacement = static_cast<wchar_t>(malformed == MalformedUtf8::kWiden ? lead : kReplacement);
    // The length test also keeps the continuation loop inside the input. A final E2 82 yields two
    // replacements, one per byte.
    if (length == 0 || i + length > bytes.size()) {
      out += replacement;
      ++i;
      continue;
    }
    // The mask strips the length marker from the lead byte, leaving 0x1F, 0x0F or 0x07 for lengths
    // 2, 3 and 4.
    char32_t c = length == 1 ? lead : (lead & (0x7F >> length));
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(bytes[i + k]);
      valid = valid && (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, below the three-byte minimum 0x800; ED A0 80 gives the surrogate
    // 0xD800.
    if (!valid || c < kMinimum[length] || !IsScalarValue(c)) {
      out += replacement;
      // Skipping only the lead keeps good text after it: E2 41 42 becomes a replacement followed
      // by "AB".
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += length;
  }
  return out;
}

}  // namespace platform
