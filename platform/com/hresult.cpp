/*
 * Turns result codes into fixed texts and D-Bus error names into codes, using small constant
 * tables searched from front to back. MapDBusError first strips a standard prefix from the name,
 * then looks up the rest, and takes the text for a hit from the other table through MakeComError.
 * Nothing here keeps state between calls, so they may come in any order.
 */
#include "platform/com/hresult.h"

#include <array>
#include <cwchar>
#include <string_view>

namespace platform {

namespace {

struct FixedText {
  HRESULT hr;
  const wchar_t* text;
};

constexpr std::array<FixedText, 9> kFixedTexts = {{
    {REGDB_E_CLASSNOTREG, L"Class not registered"},
    {DISP_E_UNKNOWNNAME, L"Unknown name."},
    {DISP_E_MEMBERNOTFOUND, L"Member not found."},
    {E_INVALIDARG, L"The parameter is incorrect."},
    {RPC_E_SERVER_UNAVAILABLE, L"The RPC server is unavailable."},
    {E_FAIL, L"Unspecified error"},
    {MK_E_SYNTAX, L"Invalid syntax"},
    {E_POINTER, L"Invalid pointer"},
    {E_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation."},
}};

struct ErrorMapping {
  std::wstring_view name;  // the last part of the error name
  HRESULT hr;
};

// The array size must equal the number of entries: a spare one would have an empty name and so
// match the empty short name of every non-standard error. Each code used here needs a text in
// kFixedTexts, or the mapped error has none.
constexpr std::array<ErrorMapping, 14> kErrorMappings = {{
    {L"ServiceUnknown", REGDB_E_CLASSNOTREG},
    {L"NameHasNoOwner", REGDB_E_CLASSNOTREG},
    {L"UnknownMethod", DISP_E_UNKNOWNNAME},
    {L"UnknownProperty", DISP_E_UNKNOWNNAME},
    {L"UnknownInterface", DISP_E_UNKNOWNNAME},
    {L"UnknownObject", DISP_E_UNKNOWNNAME},
    {L"InvalidArgs", E_INVALIDARG},
    {L"InvalidSignature", E_INVALIDARG},
    {L"NoReply", RPC_E_SERVER_UNAVAILABLE},
    {L"Timeout", RPC_E_SERVER_UNAVAILABLE},
    {L"TimedOut", RPC_E_SERVER_UNAVAILABLE},
    {L"Disconnected", RPC_E_SERVER_UNAVAILABLE},
    {L"NoServer", RPC_E_SERVER_UNAVAILABLE},
    {L"NoMemory", E_OUTOFMEMORY},
}};

// The standard error names of the bus and of QtDBus itself; application errors that happen to
// end in the same word keep their own message.
constexpr std::array<std::wstring_view, 2> kStandardErrorPrefixes = {
    L"org.freedesktop.DBus.Error.", L"org.qtproject.QtDBus.Error."};

// The short name of a standard error ("UnknownMethod"), or empty for any other error.
std::wstring_view StandardErrorName(std::wstring_view name) {
  for (std::wstring_view prefix : kStandardErrorPrefixes) {
    if (name.substr(0, prefix.size()) == prefix) return name.substr(prefix.size());
  }
  return {};
}

}  // namespace

ComError MakeComError(HRESULT hr) { return ComError{hr, SystemTextOf(hr)}; }

std::wstring FormatHResultText(const ComError& error) {
  wchar_t hex[16];
  // The unsigned cast makes %x print the bit pattern, so E_FAIL gives "(80004005)".
  std::swprintf(hex, 16, L"(%x)", static_cast<std::uint32_t>(error.hr));
  if (error.text.empty()) return hex;
  return error.text + L" " + hex;
}

std::wstring SystemTextOf(HRESULT hr) {
  for (const FixedText& entry : kFixedTexts) {
    if (entry.hr == hr) return entry.text;
  }
  return {};
}

ComError MapDBusError(const std::wstring& errorName, const std::wstring& message) {
  // "org.freedesktop.DBus.Error.NoReply" becomes "NoReply"; a foreign name becomes empty, matches
  // no entry and falls through to E_FAIL. The view points into errorName.
  const std::wstring_view shortName = StandardErrorName(errorName);
  for (const ErrorMapping& mapping : kErrorMappings) {
    if (shortName == mapping.name) return MakeComError(mapping.hr);
  }
  return ComError{E_FAIL, message.empty() ? SystemTextOf(E_FAIL) : message};
}

}  // namespace platform
