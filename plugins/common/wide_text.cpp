/*
 * Clips wide text into caller buffers and widens bytes one to one.
 */
#include "plugins/common/wide_text.h"

#include <algorithm>
#include <cstddef>

namespace meshin {

void CopyToBuffer(std::wstring_view text, wchar_t* buffer, int length) {
  if (buffer == nullptr || length <= 0) return;
  // Length 4 copies at most 3 characters, leaving room for the terminator.
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(length) - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = L'\0';
}

std::wstring WidenBytes(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  // Without the unsigned step, byte 0xE9 in a signed char would sign-extend.
  for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

}  // namespace meshin
