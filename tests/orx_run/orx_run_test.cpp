// The headless host as a program: exit statuses, which files it reads, output that arrives while
// the script still runs (bytes as printed), and a run that runs out of memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kPatience{30};

struct Outcome {
  std::string out;
  std::string err;
  std::optional<int> status;  // the exit status; empty when the program did not exit by itself
};

// Runs orx-run on the file. The child gets the address-space limit when one is given (and one
// malloc arena unless told otherwise). Reading stops, and the program is killed, when `enough`
// says the output so far suffices or after the patience is spent; otherwise it runs to its end.
Outcome RunOrxRun(const std::string& file, const std::function<bool(const std::string&)>& enough = nullptr,
                  rlim_t addressSpace = 0, bool oneArena = true) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &limit);
      // Every thread's own malloc arena reserves 128 MB of address space: with them, whether the
      // run thread's stack still fits under the limit would depend on which threads allocated
      // first. One arena keeps the budget the same from run to run.
      if (oneArena) setenv("MALLOC_ARENA_MAX", "1", 1);
    }
    execl(ORX_RUN_PATH, ORX_RUN_PATH, file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  const auto deadline = Clock::now() + kPatience;
  bool killed = false;
  for (int open = 2; open > 0;) {
    if (Clock::now() > deadline || (enough && enough(outcome.out))) {
      kill(child, SIGKILL);
      killed = true;
      break;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0 || fds[i].fd < 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        (i == 0 ? out[0] : err[0]) = -1;
        --open;
      }
    }
    if (out[0] < 0 && err[0] < 0) break;
  }
  if (out[0] >= 0) close(out[0]);
  if (err[0] >= 0) close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!killed && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

const std::string kBanner = "Orrikan version 1,5,0,3\n\n";
const std::string kReady = "Evaluation of script ready.\n";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class OrxRunTest : public ::testing::Test {
protected:
  std::string Script(const std::string& name, const std::string& bytes) {
    return platform::WideToUtf8(folder_.Write(name, bytes));
  }
  CTempFolder folder_;
};

TEST_F(OrxRunTest, TheExampleRunsToTheReadyLineAndExitsWithZero) {
  const Outcome run = RunOrxRun(ORX_EXAMPLE_PATH);
  EXPECT_EQ(run.out.rfind(kBanner, 0), 0u) << run.out;
  EXPECT_TRUE(EndsWith(run.out, kReady)) << run.out;
  EXPECT_EQ(run.status, 0);
}

TEST_F(OrxRunTest, AnErrorLineExitsWithOne) {
  const Outcome run = RunOrxRun(Script("error.orx", "var a = ;\n"));
  EXPECT_TRUE(EndsWith(run.out, "unexpected token: ;\n")) << run.out;
  EXPECT_EQ(run.status, 1);
}

// Only a regular file is a script: anything else is refused at once, as a missing file is.
TEST_F(OrxRunTest, WhatIsNotARegularFileIsRefusedWithExitTwo) {
  const std::string fifo = (folder_.Path() / "fifo.orx").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder_.Path() / "folder.orx");
  for (const std::string& name : {(folder_.Path() / "missing.orx").string(), (folder_.Path() / "folder.orx").string(),
                                  fifo, std::string("/dev/zero")}) {
    const Outcome run = RunOrxRun(name);
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.err, "orx-run: cannot open '" + name + "'\n") << name;
    EXPECT_EQ(run.out, "") << name;
  }
}

// A texture or mesh file far beyond any real one is refused at once, before it is read (the files
// are sparse: no room on the disk, but read whole they would take gigabytes and minutes); so is a
// texture that is not a picture, whatever its name says.
TEST_F(OrxRunTest, FilesBeyondTheSizeLimitOrNotPicturesAreRefusedBeforeTheyAreRead) {
  const auto sparse = [&](const std::string& name, const std::string& head) {
    const std::string path = (folder_.Path() / name).string();
    folder_.Write(name, head);
    EXPECT_EQ(truncate(path.c_str(), 3'000'000'000), 0) << name;
    return path;
  };
  const std::string png("\x89PNG\r\n\x1A\n", 8);
  const struct {
    std::string statement;
    std::string error;
  } cases[] = {
      {"Texture(\"big.png\");", "E201: Failed to open file 'big.png'"},
      {"Texture(\"words.png\");", "E201: Failed to open file 'words.png'"},
      {"Mesh(\"big.dxf\");", "E403: Error on loading mesh file: The file is larger than 1 GiB: " + sparse("big.dxf", "  0\nSECTION\n") + "."},
      {"Mesh(\"big.3ds\");", "E403: Error on loading mesh file: The file is larger than 1 GiB: " + sparse("big.3ds", "MM") + "."},
  };
  sparse("big.png", png);
  folder_.Write("words.png", std::string("not a picture\n"));
  for (const auto& c : cases) {
    const Outcome run = RunOrxRun(Script("big.orx", c.statement + "\n"));
    EXPECT_NE(run.out.find(c.error), std::string::npos) << c.statement << "\n" << run.out;
    EXPECT_EQ(run.status, 1) << c.statement;
  }
}

// Text without a line break is written while the script goes on, not kept until the run ends.
TEST_F(OrxRunTest, OutputIsWrittenAsItIsPrinted) {
  const std::string script = Script("endless.orx", "print(\"no line break\");\nwhile (1) { }\n");
  const Outcome run = RunOrxRun(script, [](const std::string& out) { return out.find("no line break") != std::string::npos; });
  EXPECT_EQ(run.out, kBanner + "no line break");
}

// Printed text is held back and written in large pieces, but every byte comes out in order before
// the error line that ends the run, however much of it there is.
TEST_F(OrxRunTest, EverythingPrintedBeforeAnErrorComesOutBeforeItsLine) {
  for (const int count : {3, 50000}) {
    const std::string script = Script("many.orx", "var i = 0;\nwhile (i < " + std::to_string(count) +
                                                      ") { print(i, newline); i = i + 1; }\n"
                                                      "print(\"half\");\nvar x = nosuch;\n");
    std::string expected = kBanner;
    for (int i = 0; i < count; ++i) expected += std::to_string(i) + "\n";
    expected += "half" + script + " (4, 9): E119: Unknown variable: 'nosuch'\n";
    const Outcome run = RunOrxRun(script);
    EXPECT_EQ(run.out, expected) << count;
    EXPECT_EQ(run.status, 1) << count;
  }
}

TEST_F(OrxRunTest, PrintedBytesAreWrittenAsTheyAreNulIncluded) {
  const Outcome run = RunOrxRun(Script("nul.orx", std::string("print(\"a\0b\", newline);\nprint(\"c\");\n", 35)));
  EXPECT_EQ(run.out, kBanner + std::string("a\0b\nc", 5) + kReady);
  EXPECT_EQ(run.status, 0);
}

// Each line break a script prints (CR LF, a lone CR, a lone LF, a CR that ends a print) is one line
// feed, and the rest is UTF-8: each byte of the script's text is one character, as the program
// reads scripts.
TEST_F(OrxRunTest, LineBreaksBecomeLineFeedsAndOtherTextUtf8) {
  const Outcome run = RunOrxRun(Script("breaks.orx", "print(\"x\\ry\\r\\nz\\n\", \"\xc3\xa9\", newline);\n"
                                                     "print(\"tail\\r\");\nprint(\"\\nend\", newline);\n"));
  EXPECT_EQ(run.out, kBanner + "x\ny\nz\n\xc3\x83\xc2\xa9\ntail\n\nend\n" + kReady);
  EXPECT_EQ(run.status, 0);
}

// A script that takes all the memory there is ends with a positioned error line and the program
// ends normally. The address space is limited so that the machine's memory is not spent; the
// sanitizers reserve more address space than any such limit allows.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(OrxRunTest, RunningOutOfMemoryEndsTheRunWithAPositionedError) {
  const std::string script = Script("memory.orx", "var s = \"0123456789\";\nwhile (1) { s = s + s; }\n");
  const Outcome run = RunOrxRun(script, nullptr, rlim_t{320} << 20);
  const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
  EXPECT_NE(last.find("memory.orx (2, "), std::string::npos) << last;
  EXPECT_TRUE(EndsWith(last, ": W200: Out of memory\n")) << last;
  EXPECT_EQ(run.status, 1);
}

// An array of numbers, kept as numbers, grows in place until the system gives no more room: the
// run ends with the same line.
TEST_F(OrxRunTest, RunningOutOfMemoryInAnArrayOfNumbersEndsTheRunWithAPositionedError) {
  const std::string script = Script("numbers.orx", "var a = {};\nwhile (1) a.append(a.count() * 0.5);\n");
  const Outcome run = RunOrxRun(script, nullptr, rlim_t{320} << 20);
  EXPECT_TRUE(EndsWith(run.out, "numbers.orx (2, 32): W200: Out of memory\n")) << run.out;
  EXPECT_EQ(run.status, 1);
}

// Many small blocks fill the memory up to the last byte, and the script still holds them all when
// the error line is made, written and shown: the line comes all the same, under limits as a user
// sets them (every thread with its own malloc arena).
TEST_F(OrxRunTest, RunningOutOfMemoryInSmallBlocksStillEndsWithTheErrorLine) {
  const struct {
    const char* name;
    const char* loop;
  } scripts[] = {
      {"bodies.orx", "while (1) a.append(Sphere(1, {0, 0, 0}));\n"},
      {"strings.orx", "while (1) a.append(\"text \" + a.count());\n"},
      {"numbers.orx", "while (1) a.append(a.count() * 0.5);\n"},
  };
  for (const rlim_t limit : {rlim_t{1536} << 20, rlim_t{2048} << 20}) {
    for (const auto& script : scripts) {
      // An array that starts with a value keeps its elements as values (an array of numbers alone
      // would hold twice as many before the memory ran out, and take as long again to get there).
      const std::string path = Script(script.name, std::string("var a = {0};\n") + script.loop);
      const Outcome run = RunOrxRun(path, nullptr, limit, false);
      const std::string where = std::string(script.name) + " under " + std::to_string(limit >> 20) + " MiB";
      EXPECT_EQ(run.err, "") << where;
      EXPECT_EQ(run.out.rfind(kBanner, 0), 0u) << where;
      EXPECT_NE(run.out.find(std::string(script.name) + " (2, "), std::string::npos) << where << ": " << run.out;
      EXPECT_TRUE(EndsWith(run.out, "): W200: Out of memory\n")) << where << ": " << run.out;
      EXPECT_EQ(run.status, 1) << where;
    }
  }
}
#endif

}  // namespace
