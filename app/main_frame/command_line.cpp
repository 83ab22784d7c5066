/*
 * Turns the argument list into one CCommandLine in a single pass from left to right.
 * ParseCommandLine classifies each argument with IsSwitch, drops one switch character and hands
 * the rest to ParseParam, which passes it to the switch or the plain-argument parser. Choices that
 * depend on the whole line wait for the last argument.
 */
#include "app/main_frame/command_line.h"

#include <algorithm>
#include <cctype>

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts are needed because std::tolower is undefined for negative values other than
           // EOF.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "-x" is always a switch. "/x" is one only when x holds no further "/": a Linux path such as
// "/docs/a.orx" begins with "/" too and must stay a file name.
bool IsSwitch(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument.front() == '-') return true;
  return argument.front() == '/' && argument.find('/', 1) == std::string_view::npos;
}

}  // namespace

void CCommandLine::ParseParam(std::string_view text, bool isFlag, bool isLast) {
  if (isFlag) {
    ParseFlag(text);
  } else {
    ParseParamNotFlag(text);
  }
  if (!isLast) return;
  // A switch may follow the name, so "a.orx -p" must stay Print while "a.orx" alone becomes Open.
  // An empty argument list skips this step and keeps the defaults.
  if (shellCommand == ShellCommand::New && !fileName.empty()) shellCommand = ShellCommand::Open;
  showSplash = runEmbedded || runAutomated ? 0 : 1;
}

void CCommandLine::ParseFlag(std::string_view flag) {
  if (flag == "pt") {
    shellCommand = ShellCommand::PrintTo;
  } else if (flag == "p") {
    shellCommand = ShellCommand::Print;
  } else if (EqualsNoCase(flag, "Register") || EqualsNoCase(flag, "Regserver")) {
    shellCommand = ShellCommand::Register;
  } else if (EqualsNoCase(flag, "Unregister") || EqualsNoCase(flag, "Unregserver")) {
    shellCommand = ShellCommand::Unregister;
  } else if (flag == "dde") {
    shellCommand = ShellCommand::Dde;
  } else if (EqualsNoCase(flag, "Embedding")) {
    runEmbedded = 1;
    showSplash = 0;
  } else if (EqualsNoCase(flag, "Automation")) {
    runAutomated = 1;
    showSplash = 0;
  } else if (EqualsNoCase(flag, "g1")) {
    optionG1 = 1;
  }
}

void CCommandLine::ParseParamNotFlag(std::string_view text) {
  if (fileName.empty()) {
    fileName = text;
    return;
  }
  // Further names count only after "pt" has been read: "-pt a.orx X Y" sets printerName to X and
  // driverName to Y, but "a.orx X -pt" drops X.
  if (shellCommand != ShellCommand::PrintTo) return;
  for (std::string* name : {&printerName, &driverName, &portName}) {
    if (name->empty()) {
      *name = text;
      return;
    }
  }
}

CCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CCommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool isFlag = IsSwitch(argument);
    line.ParseParam(isFlag ? argument.substr(1) : argument, isFlag, i + 1 == arguments.size());
  }
  return line;
}
