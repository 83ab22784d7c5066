// Runs every script of the corpus (tests/scripts/<feature>/<case>.orx) through orx-run and
// compares the output pane's lines with the expectations written in the script:
//   `// expect: TEXT`        the next line the script prints is TEXT
//   `// expect error: TEXT`  the run ends with an error on this line whose message ends with TEXT
//   `// expect end: TEXT`    the run ends with the line TEXT as it stands (errors without position)
// A script without an error expectation must end with "Evaluation of script ready.".
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Expectations {
  std::vector<std::string> lines;
  std::optional<std::pair<int, std::string>> error;  // line number, message text
  std::optional<std::string> end;                     // the whole last line of a failed run
};

Expectations ReadExpectations(const fs::path& script) {
  static const std::regex kExpect(R"(//\s*expect:\s?(.*)$)");
  static const std::regex kError(R"(//\s*expect error:\s*(.*?)\s*$)");
  static const std::regex kEnd(R"(//\s*expect end:\s*(.*?)\s*$)");
  Expectations expectations;
  std::ifstream in(script);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch match;
    if (std::regex_search(line, match, kError))
      expectations.error = std::make_pair(number, match[1].str());
    else if (std::regex_search(line, match, kEnd))
      expectations.end = match[1].str();
    else if (std::regex_search(line, match, kExpect))
      expectations.lines.push_back(match[1].str());
  }
  return expectations;
}

struct RunResult {
  std::vector<std::string> lines;
  int status = -1;
};

RunResult RunScript(const fs::path& script) {
  RunResult result;
  const std::string command = std::string("'") + ORX_RUN_PATH + "' '" + script.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::string output;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    result.lines.push_back(output.substr(start, end - start));
  if (start < output.size()) result.lines.push_back(output.substr(start));
  return result;
}

std::vector<fs::path> CorpusScripts() {
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::recursive_directory_iterator(ORX_SCRIPT_CORPUS_DIR))
    if (entry.is_regular_file() && entry.path().extension() == ".orx") scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

class ScriptCorpus : public ::testing::TestWithParam<fs::path> {};

#ifdef ORX_CORPUS_SANITIZED
// Whether the script says it runs for minutes under the sanitizers (`// long under the
// sanitizers`): a physics law checked over many seconds of simulated time, which the plain build
// checks; the sanitizer builds look for memory faults, which shorter scripts of the same code find.
bool LongUnderTheSanitizers(const fs::path& script) {
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);)
    if (line.find("// long under the sanitizers") != std::string::npos) return true;
  return false;
}
#endif

TEST_P(ScriptCorpus, PrintsWhatItExpects) {
  const fs::path& script = GetParam();
#ifdef ORX_CORPUS_SANITIZED
  if (LongUnderTheSanitizers(script)) GTEST_SKIP() << "runs for minutes under the sanitizers";
#endif
  const Expectations expected = ReadExpectations(script);
  const RunResult run = RunScript(script);
  ASSERT_GE(run.lines.size(), 3u) << "no run output";
  EXPECT_EQ(run.lines[0], "Orrikan version 1,5,0,3");
  EXPECT_EQ(run.lines[1], "");
  const std::vector<std::string> printed(run.lines.begin() + 2, run.lines.end() - 1);
  EXPECT_EQ(printed, expected.lines);
  const std::string& last = run.lines.back();
  if (expected.error) {
    // Some messages end with a blank (3071); the expectation is written without it.
    const std::string lastTrimmed = last.substr(0, last.find_last_not_of(' ') + 1);
    const auto& [line, text] = *expected.error;
    const std::string position = " (" + std::to_string(line) + ", ";
    EXPECT_NE(last.find(position), std::string::npos) << last << "\nexpected an error on line " << line;
    EXPECT_TRUE(lastTrimmed.size() >= text.size() &&
                lastTrimmed.compare(lastTrimmed.size() - text.size(), text.size(), text) == 0)
        << last << "\nexpected to end with: " << text;
    EXPECT_EQ(run.status, 1);
  } else if (expected.end) {
    EXPECT_EQ(last, *expected.end);
    EXPECT_EQ(run.status, 1);
  } else {
    EXPECT_EQ(last, "Evaluation of script ready.");
    EXPECT_EQ(run.status, 0);
  }
}

std::string TestName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = fs::relative(info.param, ORX_SCRIPT_CORPUS_DIR).replace_extension().string();
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCorpus, ::testing::ValuesIn(CorpusScripts()), TestName);

}  // namespace
