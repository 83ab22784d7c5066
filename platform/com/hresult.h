// Result codes of the automation layer: the HRESULT values the script side reports, their fixed
// texts, and how failures of the D-Bus transport underneath are mapped onto them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
// RPC_S_SERVER_UNAVAILABLE as an HRESULT.
inline constexpr HRESULT RPC_E_SERVER_UNAVAILABLE = static_cast<HRESULT>(0x800706BAu);
inline constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4u);

// Whether a result code reports a failure (the severity bit is set).
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

// A failure of the automation layer: its code and the system's text for it ("" when none).
struct ComError {
  HRESULT hr = S_OK;
  std::wstring text;
};

// A ComError with the fixed text of hr.
ComError MakeComError(HRESULT hr);

// "text (hex)" in lower-case hex without 0x, e.g. "Class not registered (80040154)"; "(hex)" when
// the text is empty.
std::wstring FormatHResultText(const ComError& error);

// The fixed text of the codes this layer produces; "" for any other code.
std::wstring SystemTextOf(HRESULT hr);

// Maps a D-Bus error (its name and message) onto a code and text: unknown services give "Class
// not registered", unknown members "Unknown name.", bad arguments "The parameter is incorrect.",
// unreachable peers "The RPC server is unavailable."; anything else is E_FAIL carrying the D-Bus
// message, which is the only text that says what went wrong.
ComError MapDBusError(const std::wstring& errorName, const std::wstring& message);

}  // namespace platform
