/*
 * Checks the text forms D-Bus prescribes for bus names, object paths and type signatures, and
 * derives a bus name and an object path from one piece of text. Names and paths are scanned
 * character by character, while signatures go through a recursive reader that moves a shared
 * position past one complete type at a time. Splitting a signature repeats that reader until the
 * text is used up, and splitting an object name ends by running the name and path checks on its
 * two results.
 */
#include "platform/com/dbus_names.h"

#include <cstddef>
#include <string_view>

namespace platform {

namespace {

constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxSignatureLength = 255;
// Arrays and structures may each nest 32 deep.
constexpr int kMaxNesting = 32;

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// One dot-separated element of a bus name: a unique name's elements may start with a digit.
bool IsValidBusNameElement(std::wstring_view element, bool unique) {
  if (element.empty()) return false;
  if (!unique && IsAsciiDigit(element.front())) return false;
  for (wchar_t c : element) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != L'_' && c != L'-') return false;
  }
  return true;
}

bool IsBasicTypeCode(char c) { return std::string_view("ybnqiuxtdsogh").find(c) != std::string_view::npos; }

// Reads one complete type at pos; pos moves past it. False on a malformed type.
bool ReadCompleteType(const std::string& s, std::size_t& pos, int arrayDepth, int structDepth) {
  // Running out of text here is also what refuses an array without an element type, such as "a" or
  // "aa".
  if (pos >= s.size()) return false;
  const char c = s[pos++];
  if (IsBasicTypeCode(c) || c == 'v') return true;
  if (c == 'a') {
    if (arrayDepth >= kMaxNesting) return false;
    if (pos < s.size() && s[pos] == '{') {
      ++pos;
      if (pos >= s.size() || !IsBasicTypeCode(s[pos])) return false;  // dictionary keys are basic
      ++pos;
      // A dictionary adds one to both depths, as an array whose entries nest like structures. For
      // "a{sv}" pos stands at 'v' before this call and must stand at '}' after it.
      if (!ReadCompleteType(s, pos, arrayDepth + 1, structDepth + 1)) return false;
      if (pos >= s.size() || s[pos] != '}') return false;
      ++pos;
      return true;
    }
    return ReadCompleteType(s, pos, arrayDepth + 1, structDepth);
  }
  if (c == '(') {
    if (structDepth >= kMaxNesting) return false;
    if (pos < s.size() && s[pos] == ')') return false;  // a structure has at least one field
    while (pos < s.size() && s[pos] != ')') {
      if (!ReadCompleteType(s, pos, arrayDepth, structDepth + 1)) return false;
    }
    if (pos >= s.size()) return false;
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

bool IsValidBusName(const std::wstring& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  const bool unique = name.front() == L':';
  std::wstring_view rest(name);
  if (unique) rest.remove_prefix(1);
  int elements = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = rest.find(L'.', start);
    const std::wstring_view element = rest.substr(start, dot == std::wstring_view::npos ? std::wstring_view::npos : dot - start);
    // An empty element fails, so leading, trailing and doubled dots are refused: "org." leaves an
    // empty view after its last dot.
    if (!IsValidBusNameElement(element, unique)) return false;
    ++elements;
    if (dot == std::wstring_view::npos) break;
    start = dot + 1;
  }
  return elements >= 2;
}

bool IsValidObjectPath(const std::wstring& path) {
  if (path.empty() || path.front() != L'/') return false;
  if (path.size() == 1) return true;
  if (path.back() == L'/') return false;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const wchar_t c = path[i];
    if (c == L'/') {
      if (path[i - 1] == L'/') return false;
    } else if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != L'_') {
      return false;
    }
  }
  return true;
}

// An empty signature is valid and gives no types. After a failure, types may still hold the ones
// read before the malformed one.
bool SplitSignature(const std::string& signature, std::vector<std::string>& types) {
  types.clear();
  if (signature.size() > kMaxSignatureLength) return false;
  std::size_t pos = 0;
  while (pos < signature.size()) {
    const std::size_t start = pos;
    if (!ReadCompleteType(signature, pos, 0, 0)) return false;
    types.push_back(signature.substr(start, pos - start));
  }
  return true;
}

bool IsSingleCompleteType(const std::string& signature) {
  std::vector<std::string> types;
  return SplitSignature(signature, types) && types.size() == 1;
}

bool SplitObjectName(const std::wstring& text, std::wstring& busName, std::wstring& objectPath) {
  const std::size_t separator = text.find(L":/");
  if (separator != std::wstring::npos) {
    busName = text.substr(0, separator);
    // Skips the colon but keeps the slash, so ":1.42:/a/b" gives ":1.42" and "/a/b".
    objectPath = text.substr(separator + 1);
  } else {
    busName = text;
    // A unique name needs an explicit path: ":1.42" would become "/:1/42", and the path check
    // refuses the colon.
    objectPath = L"/" + text;
    for (wchar_t& c : objectPath) {
      if (c == L'.') c = L'/';
      if (c == L'-') c = L'_';
    }
  }
  return IsValidBusName(busName) && IsValidObjectPath(objectPath);
}

}  // namespace platform
