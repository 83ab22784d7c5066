// The pending text of the panes: CR LF line breaks, order across threads, one drain for a batch;
// and the breakpoint set the statement hook reads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "interp/breakpoint_set.h"
#include "interp/output_queue.h"

namespace {

using Entry = COutputQueue::Entry;

// A line feed gains a carriage return only when none stands before it, so text that already holds
// CR LF is not doubled. In "\r\n\n" the first pair stays and only the second line feed is
// completed. A carriage return with nothing after it is kept as it is.
TEST(OutputQueueTest, LineBreaksBecomeCrLf) {
  const struct {
    std::wstring text;
    std::wstring expected;
  } cases[] = {
      {L"a\nb", L"a\r\nb"},
      {L"a\r\nb", L"a\r\nb"},
      {L"\n\n", L"\r\n\r\n"},
      {L"\r\n\n", L"\r\n\r\n"},
      {L"end\r", L"end\r"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithCrLf(c.text), c.expected) << testing::PrintToString(c.text);
}

// The queue has to remember how the pane's previous text ended. Converted on its own, "\nb\n"
// would start with a second carriage return, and the pane would receive "a\r\r\nb\r\n".
TEST(OutputQueueTest, ACarriageReturnEndingOneTextPairsWithTheLineFeedStartingTheNext) {
  COutputQueue queue;
  queue.Queue(0, L"a\r", false);
  queue.Queue(0, L"\nb\n", false);
  // A clear-first text starts afresh.
  queue.Queue(1, L"x\r", false);
  // Clearing the pane discards the "x\r" shown before, so this line feed has no partner left and
  // gets a carriage return of its own.
  queue.Queue(1, L"\n", true);
  EXPECT_EQ(queue.Drain(0), (std::vector<Entry>{{L"a\r", false}, {L"\nb\r\n", false}}));
  EXPECT_EQ(queue.Drain(1), (std::vector<Entry>{{L"x\r", false}, {L"\r\n", true}}));
}

// The return value of Queue tells the caller whether to request a drain: true only when the pane
// had nothing pending. Each pane answers for itself, so pane 1 asks although pane 0 is already
// waiting.
TEST(OutputQueueTest, OnlyTheFirstPendingTextAsksForADrainWhichTakesAllInOrder) {
  COutputQueue queue;
  EXPECT_TRUE(queue.Queue(0, L"banner", true));
  EXPECT_FALSE(queue.Queue(0, L"one", false));
  EXPECT_TRUE(queue.Queue(1, L"other pane", false));
  EXPECT_EQ(queue.Drain(0), (std::vector<Entry>{{L"banner", true}, {L"one", false}}));
  EXPECT_TRUE(queue.Drain(0).empty());
  // The drain emptied the pane, so the next text must ask again or it would stay pending with no
  // drain requested.
  EXPECT_TRUE(queue.Queue(0, L"two", false));
  EXPECT_FALSE(queue.Queue(2, L"no such pane", false));
  EXPECT_FALSE(queue.Queue(-1, L"no such pane", false));
  EXPECT_TRUE(queue.Drain(2).empty());
}

// Printed texts join the last pending text: the drained text is what separate entries would have
// held end to end, line breaks across their seams included, and each text's end is noted.
TEST(OutputQueueTest, AppendedTextsJoinTheLastPendingTextWithTheirEndsNoted) {
  // Two CR LF pairs are split across seams here, and one text is empty. The converted lengths are
  // 2, 4, 0, 1, 1 and 1, nine characters in all.
  const std::vector<std::wstring> texts = {L"a\r", L"\nb\n", L"", L"c", L"\r", L"\n"};
  COutputQueue separate;
  COutputQueue joined;
  std::size_t held = 0;
  for (const std::wstring& text : texts) {
    separate.Queue(0, text, false);
    // Append returns the length pending after the join; only the value from the last call is
    // compared below.
    held = joined.Append(0, text);
  }
  std::wstring expected;
  std::vector<std::size_t> ends;
  for (const Entry& entry : separate.Drain(0)) {
    expected += entry.text;
    ends.push_back(expected.size());
  }
  const std::vector<Entry> drained = joined.Drain(0);
  ASSERT_EQ(drained.size(), 1u);
  EXPECT_EQ(drained[0].text, expected);
  EXPECT_EQ(drained[0].ends, ends);
  EXPECT_EQ(held, expected.size());
  EXPECT_FALSE(joined.HasPending(0));
}

// A printed text joins whatever is pending, a written one starts an entry of its own.
TEST(OutputQueueTest, AnAppendedTextJoinsWhatIsPendingAndAQueuedTextStartsAnEntry) {
  COutputQueue queue;
  EXPECT_FALSE(queue.HasPending(0));
  queue.Queue(0, L"banner\n", true);
  queue.Append(0, L"one");
  queue.Append(0, L"two");
  queue.Queue(0, L"error\n", false);
  queue.Append(0, L"three");
  queue.Append(5, L"no such pane");
  EXPECT_TRUE(queue.HasPending(0));
  EXPECT_FALSE(queue.HasPending(1));
  const std::vector<Entry> drained = queue.Drain(0);
  ASSERT_EQ(drained.size(), 2u);
  EXPECT_EQ(drained[0].text, L"banner\r\nonetwo");
  EXPECT_TRUE(drained[0].clearFirst);
  // Ends are running offsets into the converted text: "banner\r\n" is 8 characters, "one" ends at
  // 11 and "two" at 14.
  EXPECT_EQ(drained[0].ends, (std::vector<std::size_t>{8, 11, 14}));
  EXPECT_EQ(drained[1].text, L"error\r\nthree");
  EXPECT_FALSE(drained[1].clearFirst);
  // Offsets start again from zero in each entry: 7 after "error\r\n", then 12.
  EXPECT_EQ(drained[1].ends, (std::vector<std::size_t>{7, 12}));
}

TEST(OutputQueueTest, TextsOfSeveralThreadsKeepEachThreadsOrderWhileBeingDrained) {
  COutputQueue queue;
  constexpr int kThreads = 4;
  constexpr int kTexts = 2000;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while earlier writers are
    // running.
    writers.emplace_back([&queue, t] {
      for (int i = 0; i < kTexts; ++i) queue.Queue(0, std::to_wstring(t) + L":" + std::to_wstring(i) + L"\n", false);
    });
  }
  std::vector<Entry> drained;
  const auto drain = [&] {
    for (Entry& entry : queue.Drain(0)) drained.push_back(std::move(entry));
  };
  while (drained.size() < static_cast<std::size_t>(kThreads * kTexts)) drain();
  for (std::thread& writer : writers) writer.join();
  // The loop above stops at 8000 entries, one for each queued text. This last drain would bring up
  // any surplus entry, which the size check then catches.
  drain();

  ASSERT_EQ(drained.size(), static_cast<std::size_t>(kThreads * kTexts));
  // Threads may interleave freely; only the numbers within one thread must rise without gaps, so
  // each has its own counter.
  std::vector<int> next(kThreads, 0);
  for (const Entry& entry : drained) {
    const std::size_t colon = entry.text.find(L':');
    const int thread = std::stoi(entry.text.substr(0, colon));
    // The number parse stops at the carriage return, so the line break need not be cut off first.
    EXPECT_EQ(std::stoi(entry.text.substr(colon + 1)), next[thread]++);
    EXPECT_EQ(entry.text.substr(entry.text.size() - 2), L"\r\n");
  }
}

TEST(BreakpointSetTest, LinesAreKeptPerFileWithWholeNumbers) {
  CBreakpointSet breakpoints;
  breakpoints.Set(10, 3, true);
  // Lines and file indexes beyond 16 bits stay apart from their truncated twins.
  breakpoints.Set(11, 70000, true);
  breakpoints.Set(70010, 3, true);
  EXPECT_TRUE(breakpoints.Has(10, 3));
  EXPECT_FALSE(breakpoints.Has(11, 3));
  EXPECT_TRUE(breakpoints.Has(11, 70000));
  EXPECT_FALSE(breakpoints.Has(11, 70000 - 65536));
  EXPECT_TRUE(breakpoints.Has(70010, 3));
  EXPECT_FALSE(breakpoints.Has(70010 - 65536, 3));

  breakpoints.Set(10, 3, false);
  EXPECT_FALSE(breakpoints.Has(10, 3));
  breakpoints.Set(11, 4, true);
  // Clearing a file drops all its lines at once, here 4 and 70000, and leaves other files alone.
  breakpoints.ClearFile(11);
  EXPECT_FALSE(breakpoints.Has(11, 4));
  EXPECT_FALSE(breakpoints.Has(11, 70000));
  EXPECT_TRUE(breakpoints.Has(70010, 3));
}

}  // namespace
