/*
 * Runs argument lists through ParseCommandLine and compares the result with a table, one row for
 * each test. The lists hold the arguments alone, without the program's name. Switches may begin
 * with "-" or "/", and the first argument that is no switch becomes the file. A separate test
 * covers the names that follow the file in a print-to request.
 */
#include "app/main_frame/command_line.h"

#include <gtest/gtest.h>

namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  ShellCommand shellCommand;
  std::string fileName;
  // Kept apart from fileName, because print and DDE requests store a name but must not open it.
  bool opensFile;
  int showSplash;
  // 1 when the row gives the matching switch, otherwise 0.
  int embedded, automated, g1;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ParsesSwitchesAndTheFileArgument) {
  const CommandLineCase& c = GetParam();
  const CCommandLine line = ParseCommandLine(c.arguments);
  EXPECT_EQ(line.shellCommand, c.shellCommand);
  EXPECT_EQ(line.fileName, c.fileName);
  EXPECT_EQ(line.OpensFile(), c.opensFile);
  EXPECT_EQ(line.showSplash, c.showSplash);
  EXPECT_EQ(line.runEmbedded, c.embedded);
  EXPECT_EQ(line.runAutomated, c.automated);
  EXPECT_EQ(line.optionG1, c.g1);
}

using S = ShellCommand;
// Only -Embedding and /automation turn the splash off. An unknown switch is skipped and does not
// swallow the argument after it.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(
        CommandLineCase{{}, S::New, "", false, 1, 0, 0, 0},
        // An absolute path is a file, not a switch.
        CommandLineCase{{"/docs/a.orx"}, S::Open, "/docs/a.orx", true, 1, 0, 0, 0},
        CommandLineCase{{"a.orx", "b.orx"}, S::Open, "a.orx", true, 1, 0, 0, 0},
        // Print requests start the program without opening the file.
        CommandLineCase{{"-p", "a.orx"}, S::Print, "a.orx", false, 1, 0, 0, 0},
        CommandLineCase{{"/pt", "a.orx", "prn", "drv", "port", "extra"}, S::PrintTo, "a.orx", false, 1, 0, 0, 0},
        CommandLineCase{{"-dde", "a.orx"}, S::Dde, "a.orx", false, 1, 0, 0, 0},
        // "p" is case-sensitive: "-P" is ignored and the file opens.
        CommandLineCase{{"-P", "a.orx"}, S::Open, "a.orx", true, 1, 0, 0, 0},
        CommandLineCase{{"/Register"}, S::Register, "", false, 1, 0, 0, 0},
        CommandLineCase{{"-regSERVER"}, S::Register, "", false, 1, 0, 0, 0},
        CommandLineCase{{"-UNREGSERVER"}, S::Unregister, "", false, 1, 0, 0, 0},
        // A later shell command overrides an earlier one.
        CommandLineCase{{"-Register", "/unregister"}, S::Unregister, "", false, 1, 0, 0, 0},
        CommandLineCase{{"-Embedding"}, S::New, "", false, 0, 1, 0, 0},
        CommandLineCase{{"/automation", "a.orx"}, S::Open, "a.orx", true, 0, 0, 1, 0},
        CommandLineCase{{"-G1", "-unknown", "a.orx"}, S::Open, "a.orx", true, 1, 0, 0, 1}));

// After "-pt a.orx" the names fill printer, driver and port in that order, and the fourth,
// "extra", is dropped.
TEST(CommandLinePrintToTest, KeepsThreeNamesAfterTheFileAndIgnoresMore) {
  const CCommandLine line = ParseCommandLine({"-pt", "a.orx", "prn", "drv", "port", "extra"});
  EXPECT_EQ(line.printerName, "prn");
  EXPECT_EQ(line.driverName, "drv");
  EXPECT_EQ(line.portName, "port");
}

}  // namespace
