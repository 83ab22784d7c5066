// Text conversions at the plug-in boundary: wide names and messages, byte names from mesh files.
#pragma once

#include <string>
#include <string_view>

namespace meshin {

// Copies text into a caller's buffer of length characters: as much as fits, always zero-terminated.
// Nothing is written to a null buffer or one without room.
void CopyToBuffer(std::wstring_view text, wchar_t* buffer, int length);

// Widens each byte to the wide character of the same value, as mesh files' names are read.
std::wstring WidenBytes(std::string_view bytes);

}  // namespace meshin
