#include "script/error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/main_frame.h"
#include "script/messages.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"

namespace {

// The prefix for a position read once by the caller; an index without a name gives "".
std::wstring FormatPosition(std::int32_t fileIndex, std::int32_t line, std::int32_t column) {
  const std::wstring name = g_mainFrame ? g_mainFrame->GetFileName(fileIndex) : std::wstring();
  return FormatText(L"%s (%d, %d): ", {name, std::max(line, 0), std::max(column, 0)});
}

// strerror_r comes in two flavours (GNU returns the text, XSI fills the buffer and returns a code).
[[maybe_unused]] std::string StrerrorResult(const char* result, const char*) { return result ? result : ""; }
[[maybe_unused]] std::string StrerrorResult(int result, const char* buffer) { return result == 0 ? buffer : ""; }

// The system's text for an errno code (UTF-8, as the program runs in a UTF-8 or the C locale).
std::string SystemErrorText(int code) {
  std::vector<char> buffer(256, '\0');
  return StrerrorResult(strerror_r(code, buffer.data(), buffer.size()), buffer.data());
}

}  // namespace

CError::~CError() = default;

CNeglectableError::~CNeglectableError() = default;

std::wstring CError::BuildMessage(int number, std::initializer_list<FormatArg> args) {
  // Read once, so the message names one consistent position even while the script thread moves on.
  const std::int32_t fileIndex = g_sourceFileIndex.load(std::memory_order_relaxed);
  const std::int32_t line = g_sourceLine.load(std::memory_order_relaxed);
  const std::int32_t column = g_sourceColumn.load(std::memory_order_relaxed);
  std::wstring message = FormatPosition(fileIndex, line, column);
  const wchar_t* text = GetMessageText(number);
  if (text && *text) {
    message += FormatText(text, args);
  } else {
    message += FormatText(L"error %d", {number});
  }
  return message;
}

void CError::WriteToOutput() const {
  if (g_mainFrame) g_mainFrame->WriteOutput(kOutputPane, *message_ + L"\r\n", false);
}

std::wstring FormatSourcePosition() {
  return FormatPosition(g_sourceFileIndex.load(std::memory_order_relaxed),
                        g_sourceLine.load(std::memory_order_relaxed), g_sourceColumn.load(std::memory_order_relaxed));
}

void ShowSaveFileError() {
  const int code = errno;  // before anything below can change it
  const std::wstring text =
      FormatText(L"%s failed: %s (%x)", {L"Save file", platform::Utf8ToWide(SystemErrorText(code)), code});
  if (g_mainFrame) {
    g_mainFrame->ShowMessageBox(L"Error", text);
  } else {
    std::fputs(("Error: " + platform::WideToUtf8(text) + "\n").c_str(), stderr);
  }
}
