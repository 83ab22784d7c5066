/*
 * Holds the shell pointer and sends numbered messages to its output pane.
 */
#include "script/main_frame.h"

#include "script/messages.h"

IMainFrame* g_mainFrame = nullptr;

void OutputMessage(int number, std::initializer_list<FormatArg> args) {
  if (!g_mainFrame) return;
  const wchar_t* format = GetMessageText(number);
  // Without a format, the two line ends are still written.
  const std::wstring text = format ? FormatText(format, args) : std::wstring();
  g_mainFrame->WriteOutput(kOutputPane, L"\r\n" + text + L"\r\n", false);
}
