// The output and immediate panes: trimming near the text limit, text from several threads, Enter
// in the immediate pane and double-clicks on positioned lines, with a real execution control.
#include <QTest>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "app/panes/immediate_view.h"
#include "app/panes/output_view.h"
#include "app_test_support.h"
#include "interp/execution_control.h"
#include "pane_test_host.h"
#include "platform/text/utf8.h"
#include "script/source_position.h"
#include "tests/support/fake_main_frame.h"

namespace {

constexpr platform::Milliseconds kLongMs = 30000;

std::wstring Repeated(wchar_t c, std::size_t count) { return std::wstring(count, c); }

// The pane's lines, split at CR LF; an empty last line when the text ends with a line break.
std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// --- Trimming -------------------------------------------------------------------------------------

struct TrimCase {
  const char* name;
  std::wstring before;
  std::wstring after;  // once "new\r\n" is written
};
// Test lists name the case, not its bytes.
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class OutputTrimTest : public AppTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(OutputTrimTest, WritingNearTheLimitDropsTheOldestLinesFirst) {
  COutputView pane;
  pane.SetWideText(GetParam().before);
  pane.Show({{L"new\r\n", false}});
  EXPECT_EQ(pane.WideText(), GetParam().after);
  EXPECT_EQ(pane.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), pane.TextLength());
}

// 100 lines of 320 characters with their breaks: 32,000 characters, 101 lines as the control counts.
std::wstring HundredLines() {
  std::wstring text;
  for (int i = 0; i < 100; ++i) text += Repeated(static_cast<wchar_t>(L'A' + i % 26), 318) + L"\r\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTrimTest,
    ::testing::Values(
        TrimCase{"FarFromTheLimit", L"abc\r\n", L"abc\r\nnew\r\n"},
        // 101 lines: the first 25 go.
        TrimCase{"AlmostFull", HundredLines(), HundredLines().substr(25 * 320) + L"new\r\n"},
        TrimCase{"ThreeLines",
                 Repeated(L'a', 16000) + L"\r\n" + Repeated(L'b', 16000) + L"\r\n" + Repeated(L'c', 10),
                 Repeated(L'c', 10) + L"new\r\n"},
        TrimCase{"OneLine", Repeated(L'x', 32000), L"new\r\n"}),
    [](const ::testing::TestParamInfo<TrimCase>& param) { return param.param.name; });

class OutputPaneTest : public AppTest {};

TEST_F(OutputPaneTest, AClearFirstEntryEmptiesThePaneBeforeItsText) {
  COutputView pane;
  pane.Show({{L"old\r\n", false}, {L"Orrikan version 1,5,0,3\r\n", true}, {L"more", false}});
  EXPECT_EQ(pane.WideText(), L"Orrikan version 1,5,0,3\r\nmore");
  // Appends leave nothing to undo.
  EXPECT_FALSE(pane.isUndoAvailable());
}

// An entry that holds several printed texts shows what the texts as entries of their own would
// have shown, trims included: near the limit, across several trims, with empty texts and after a
// clear.
TEST_F(OutputPaneTest, AnEntryOfSeveralTextsShowsWhatTheTextsOnTheirOwnWould) {
  const std::wstring start = HundredLines().substr(0, 30000);
  const struct {
    const char* name;
    std::wstring before;
    bool clearFirst;
    std::vector<std::wstring> texts;
  } cases[] = {
      {"FarFromTheLimit", L"abc\r\n", false, {L"one\r\n", L"two", L"\r\n"}},
      {"CrossingTheLimit", start, false, std::vector<std::wstring>(40, Repeated(L'p', 95) + L"\r\n")},
      {"EmptyTextsNearTheLimit", start + Repeated(L'q', 1500), false, {L"", L"x", L"", L"y\r\n"}},
      {"ManyTrims", L"", true, std::vector<std::wstring>(3000, L"line of output\r\n")},
      {"OneTextAboveTheLimit", start, false, {L"a\r\n", Repeated(L'z', 40000) + L"\r\n", L"b"}},
  };
  for (const auto& c : cases) {
    COutputView separate;
    COutputView joined;
    separate.SetWideText(c.before);
    joined.SetWideText(c.before);
    COutputQueue queue;
    std::vector<COutputQueue::Entry> entries;
    if (c.clearFirst) {
      queue.Queue(0, L"banner\r\n", true);
      entries.emplace_back(L"banner\r\n", true);
    }
    for (const std::wstring& text : c.texts) {
      queue.Append(0, text);
      entries.emplace_back(text);
    }
    separate.Show(entries);
    joined.Show(queue.Drain(0));
    EXPECT_EQ(joined.WideText(), separate.WideText()) << c.name;
    EXPECT_EQ(joined.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), joined.TextLength()) << c.name;
  }
}

TEST_F(OutputPaneTest, LinesFromFourThreadsArriveCompleteAndEachInItsOrder) {
  COutputView pane;
  CPaneTestHost host;
  host.Attach(&pane, nullptr);
  constexpr int kThreads = 4;
  constexpr int kLines = 500;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&host, t] {
      for (int i = 0; i < kLines; ++i)
        host.WriteOutput(0, L"t" + std::to_wstring(t) + L" " + std::to_wstring(i) + L"\n", false);
    });
  }
  for (std::thread& writer : writers) writer.join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return Lines(pane.WideText()).size() == kThreads * kLines + 1; }));

  int next[kThreads] = {};
  for (const std::wstring& line : Lines(pane.WideText())) {
    if (line.empty()) continue;
    const int t = line[1] - L'0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << "stray line";
    EXPECT_EQ(line.substr(3), std::to_wstring(next[t])) << "thread " << t;
    ++next[t];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

TEST(MessagePositionTest, ReadsTheNameLineAndColumnOfAPositionedLine) {
  struct Case {
    std::wstring line;
    bool reads;
    MessagePosition position;
  };
  const Case cases[] = {
      {L"a.orx (3, 5): E101: something", true, {L"a.orx ", 3, 5}},
      {L"/tmp/dir/b.orx (12,7): W202", true, {L"/tmp/dir/b.orx ", 12, 7}},
      {L"Immediate (1, 1): Unknown", true, {L"Immediate ", 1, 1}},
      {L"Evaluation of script ready.", false, {}},
      {L"(3, 5): no name", false, {}},
      {L"a.orx (x, 5): no line", false, {}},
      {L"a.orx (3): no column", false, {}},
  };
  for (const Case& c : cases) {
    MessagePosition position;
    EXPECT_EQ(ParseMessagePosition(c.line, position), c.reads) << platform::WideToUtf8(c.line);
    if (!c.reads) continue;
    EXPECT_EQ(position.fileName, c.position.fileName);
    EXPECT_EQ(position.line, c.position.line);
    EXPECT_EQ(position.column, c.position.column);
  }
}

// --- With a real execution control --------------------------------------------------------------

class PanesWithControlTest : public AppTest {
protected:
  PanesWithControlTest() {
    host_.Attach(&output_, &immediate_);
    output_.SetExecution(control_.get(), &host_);
    immediate_.SetExecution(control_.get(), &host_);
  }
  ~PanesWithControlTest() override {
    control_.reset();
    // Output posted by the last lines still reaches the panes while they exist.
    QApplication::processEvents();
    SetSourcePosition(-1, -1, -1);
  }

  std::int32_t Document(const std::string& name, const std::string& text) {
    return host_.GetFileIndex(folder_.Write(name, text));
  }

  void RunToEnd(std::int32_t fileIndex) {
    ASSERT_TRUE(control_->Start(fileIndex));
    ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
    ASSERT_TRUE(ProcessEventsUntil([&] { return output_.WideText().find(L"Evaluation of script ready.") != std::wstring::npos; }));
  }

  // Types a line into the immediate pane and presses Enter at its end.
  void EnterLine(const std::wstring& line) {
    immediate_.SetWideText(line);
    immediate_.SetSelection(immediate_.TextLength(), immediate_.TextLength());
    QTest::keyClick(&immediate_, Qt::Key_Return);
  }

  // Double-clicks the first character of the output pane's line.
  void DoubleClickLine(int line) {
    const auto position = output_.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const int x = static_cast<int>(output_.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(position)));
    const int y = static_cast<int>(output_.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(position)));
    QTest::mouseDClick(output_.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, y + 2));
  }

  CTempFolder folder_;
  COutputView output_;
  CImmediateView immediate_;
  CPaneTestHost host_;
  ScopedMainFrame frame_{host_};
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
};

TEST_F(PanesWithControlTest, EnterRunsTheCaretLineAndItsResultFollowsTheLineBreak) {
  RunToEnd(Document("x.orx", "var x = 1;\n"));
  EnterLine(L"x = 2");
  ASSERT_TRUE(control_->WaitForImmediateEnd(kLongMs));
  ASSERT_TRUE(ProcessEventsUntil([&] { return Lines(immediate_.WideText()).size() >= 3; }));
  EXPECT_EQ(Lines(immediate_.WideText()), (std::vector<std::wstring>{L"x = 2", L"2", L""}));
}

TEST_F(PanesWithControlTest, EnterOnAnEmptyLineOnlyBreaksTheLine) {
  EnterLine(L"");
  EXPECT_TRUE(control_->WaitForImmediateEnd(kLongMs));
  QApplication::processEvents();
  EXPECT_EQ(immediate_.WideText(), L"\r\n");
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
}

TEST_F(PanesWithControlTest, WhileARunGoesOnEnterOnlyBreaksTheLine) {
  const std::int32_t document = Document("loop.orx", "print(\"looping\", newline);\nwhile (1) { }\n");
  ASSERT_TRUE(control_->Start(document));
  // The run's start empties the immediate pane: type only after that has been shown. Its drain
  // was posted before the script printed, so it has run once the events pending now have.
  ASSERT_TRUE(ProcessEventsUntil([&] { return output_.WideText().find(L"looping") != std::wstring::npos; }));
  QApplication::processEvents();
  EnterLine(L"x = 2");
  EXPECT_EQ(control_->GetRunState(), kRunRunning);
  EXPECT_TRUE(control_->OnStop());
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  QApplication::processEvents();
  EXPECT_EQ(immediate_.WideText(), L"x = 2\r\n");
}

// Printed text is held back for a while, but a break shows it: the pane holds every line printed
// before the break once the events posted until then have run, without waiting for the print timer.
TEST_F(PanesWithControlTest, WhatWasPrintedBeforeABreakIsShownWithIt) {
  const std::int32_t document =
      Document("pause.orx", "var i = 0;\nwhile (i < 3) { print(\"line \", i, newline); i = i + 1; }\nvar stop = 1;\n");
  host_.breakpoints.Set(document, 1, true);
  host_.breakpoints.Set(document, 3, true);
  ASSERT_TRUE(control_->Start(document));
  // At the first break the banner is shown, and nothing waits to be drained.
  ASSERT_TRUE(host_.WaitUntil([&] { return host_.Breaks().size() == 1; }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return output_.WideText().find(L"Orrikan") != std::wstring::npos; }));
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(host_.WaitUntil([&] { return host_.Breaks().size() == 2; }));
  QApplication::processEvents();
  EXPECT_EQ(Lines(output_.WideText()),
            (std::vector<std::wstring>{L"Orrikan version 1,5,0,3", L"", L"line 0", L"line 1", L"line 2", L""}));
  EXPECT_TRUE(control_->OnStop());
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
}

// A run that prints in a loop and then fails, or is stopped while it prints, shows the lines up to
// its end line in order, and the end line last (the pane is trimmed from the top).
TEST_F(PanesWithControlTest, TheEndLineFollowsTheLastPrintedLine) {
  const struct {
    const char* name;
    std::string script;
    const wchar_t* endLine;
    bool stop;
  } cases[] = {
      {"Error", "var i = 0;\nwhile (i < 5000) { print(i, newline); i = i + 1; }\nvar x = nosuch;\n", L"nosuch", false},
      {"Stop", "var i = 0;\nwhile (1) { print(i, newline); i = i + 1; }\n", L"User stop", true},
  };
  for (const auto& c : cases) {
    const std::int32_t document = Document(std::string(c.name) + ".orx", c.script);
    // The last case's lines go: what the pane shows next is this run's.
    output_.SetWideText(L"");
    ASSERT_TRUE(control_->Start(document)) << c.name;
    // Stopped once the pane shows the printing under way.
    if (c.stop) {
      ASSERT_TRUE(ProcessEventsUntil([&] { return Lines(output_.WideText()).size() > 100; })) << c.name;
      EXPECT_TRUE(control_->OnStop()) << c.name;
    }
    ASSERT_TRUE(control_->WaitForRunEnd(kLongMs)) << c.name;
    ASSERT_TRUE(ProcessEventsUntil([&] { return output_.WideText().find(c.endLine) != std::wstring::npos; })) << c.name;
    QApplication::processEvents();
    const std::vector<std::wstring> lines = Lines(output_.WideText());
    ASSERT_GE(lines.size(), 100u) << c.name;
    const std::wstring& endLine = lines[lines.size() - 2];
    EXPECT_NE(endLine.find(c.endLine), std::wstring::npos) << platform::WideToUtf8(endLine);
    EXPECT_EQ(lines.back(), L"") << c.name;
    if (!c.stop) {
      EXPECT_EQ(lines[lines.size() - 3], L"4999");
    }
    // What is left of the numbers, after the banner unless it was trimmed, counts up without a gap.
    std::size_t first = 0;
    while (first < lines.size() && (lines[first].empty() || !std::iswdigit(lines[first][0]))) ++first;
    for (std::size_t i = first; i + 3 < lines.size(); ++i)
      ASSERT_EQ(std::stoi(lines[i]) + 1, std::stoi(lines[i + 1])) << c.name << " line " << i;
  }
}

TEST_F(PanesWithControlTest, DoubleClickShowsOnlyPositionsOfScriptsThatExist) {
  // The run makes a.orx's folder the one names are looked up in.
  const std::int32_t document = Document("a.orx", "var a = 1;\n");
  RunToEnd(document);
  output_.SetWideText(
      L"a.orx (3, 5): E101: something\r\n"
      L"nosuch.orx (3, 5): E101: something\r\n"
      L"Immediate (1, 1): E101: something\r\n"
      L"Evaluation of script ready.\r\n");
  const std::size_t before = host_.Markers().size();
  for (int line = 1; line < 4; ++line) DoubleClickLine(line);
  EXPECT_EQ(host_.Markers().size(), before) << "a line that names no script shows nothing";

  DoubleClickLine(0);
  const std::vector<CTestExecutionHost::Marker> markers = host_.Markers();
  ASSERT_EQ(markers.size(), before + 1);
  EXPECT_EQ(markers.back().position, (SourcePosition{3, 5, document}));
  EXPECT_EQ(markers.back().kind, kIndicatorError);
}

}  // namespace
