// The program's command line: switches begin with "-" (or "/" when the rest holds no further "/",
// so that an absolute path stays a file name); the first plain argument is the script to open.
// Pure parsing: nothing here acts on what it reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the shell asked the program to do.
enum class ShellCommand { New = 0, Open = 1, Print = 2, PrintTo = 3, Dde = 4, Register = 5, Unregister = 6 };

class CCommandLine {
public:
  int showSplash = 1;    // 0 when the bus started the program
  int runEmbedded = 0;   // "Embedding"
  int runAutomated = 0;  // "Automation"
  int optionG1 = 0;      // "g1": software vertex processing only
  ShellCommand shellCommand = ShellCommand::New;
  std::string fileName;  // the first plain argument
  // Further plain arguments after "pt"; kept, never used.
  std::string printerName, driverName, portName;

  // Whether the program opens the file named: only a plain start with a file, never while a print
  // or DDE request from the shell is given.
  bool OpensFile() const { return shellCommand == ShellCommand::Open && !fileName.empty(); }

  // One argument (without its switch character when isFlag); isLast after the final one.
  void ParseParam(std::string_view text, bool isFlag, bool isLast);
  // One switch, first match wins; unknown switches are ignored.
  void ParseFlag(std::string_view flag);
  // One plain argument.
  void ParseParamNotFlag(std::string_view text);
};

// Parses the arguments after the program's name.
CCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
