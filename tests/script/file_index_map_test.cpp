/*
 * Checks the map between document names and integer file indexes, and the views tied to those
 * indexes. Asking for an unknown name maps it at the next index, from 10 upward, and an empty name
 * asks for a new numbered Untitled name. RegisterView ties a view to an index and UnregisterView
 * closes it. PurgeFileIndexes then forgets documents that no view shows without giving their
 * indexes out again, whereas Clear starts again at 10.
 */
#include "script/file_index_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "script/main_frame.h"

namespace {

TEST(FileIndexMapTest, ReservedIndexesHaveTheirNames) {
  CFileIndexMap map;
  EXPECT_EQ(map.GetFileName(kImmediateFileIndex), L"Immediate");
  EXPECT_EQ(map.GetFileName(kExternalFileIndex), L"External");
  EXPECT_EQ(map.GetFileIndex(L"Immediate"), kImmediateFileIndex);
  EXPECT_EQ(map.GetFileIndex(L"External"), kExternalFileIndex);
}

TEST(FileIndexMapTest, DocumentsGetIndexesFromTenOnAndKeepThem) {
  CFileIndexMap map;
  EXPECT_EQ(map.GetFileIndex(L"demo.orx"), 10);
  EXPECT_EQ(map.GetFileIndex(L"lib.orx"), 11);
  EXPECT_EQ(map.GetFileIndex(L"demo.orx"), 10);
  EXPECT_EQ(map.GetFileIndex(L"Demo.orx"), 12);  // names match case-sensitively
  EXPECT_EQ(map.GetFileName(11), L"lib.orx");
  EXPECT_EQ(map.GetFileName(12), L"Demo.orx");
}

TEST(FileIndexMapTest, UnmappedIndexesHaveNoName) {
  CFileIndexMap map;
  map.GetFileIndex(L"demo.orx");
  // demo.orx took 10, so 11 is the next free index. Asking for a name by index adds no entry.
  for (std::int32_t index : {-1, 0, 3, 9, 11}) EXPECT_EQ(map.GetFileName(index), L"") << index;
}

TEST(FileIndexMapTest, ClearForgetsDocumentsButKeepsTheReservedNames) {
  CFileIndexMap map;
  map.GetFileIndex(L"demo.orx");
  map.GetFileIndex(L"lib.orx");
  map.Clear();
  EXPECT_EQ(map.GetFileName(11), L"");
  EXPECT_EQ(map.GetFileName(kImmediateFileIndex), L"Immediate");
  // lib.orx had 11 before Clear and gets 10 now, so an index kept across a Clear may stand for
  // another document.
  EXPECT_EQ(map.GetFileIndex(L"lib.orx"), 10);
}

TEST(FileIndexMapTest, ConcurrentMappingGivesEachNameOneIndex) {
  CFileIndexMap map;
  constexpr int kThreads = 4;
  constexpr int kNames = 50;
  std::vector<std::vector<std::int32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&map, &seen, t] {
      // Each thread appends to its own list in seen, so the map is the one object they change
      // together.
      for (int n = 0; n < kNames; ++n) seen[t].push_back(map.GetFileIndex(L"doc" + std::to_wstring(n) + L".orx"));
    });
  }
  for (auto& thread : threads) thread.join();
  // Equal lists mean the threads got the same index for the same name; the set size of 50 below
  // means no two names share one.
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
  EXPECT_EQ(std::set<std::int32_t>(seen[0].begin(), seen[0].end()).size(), static_cast<std::size_t>(kNames));
  for (int n = 0; n < kNames; ++n) EXPECT_EQ(map.GetFileName(seen[0][n]), L"doc" + std::to_wstring(n) + L".orx");
}

// Views are opaque to the map: any distinct addresses stand for them.
CScriptView* View(int n) { return reinterpret_cast<CScriptView*>(static_cast<std::uintptr_t>(0x1000 * n)); }

TEST(FileIndexMapTest, UntitledNamesCountOnUntilAPurgeFreesTheClosedOnes) {
  CFileIndexMap map;
  // The last argument is the index the view had before, with -1 for none.
  const std::int32_t first = map.RegisterView(L"", View(1), -1);
  const std::int32_t second = map.RegisterView(L"", View(2), -1);
  EXPECT_EQ(map.GetFileName(first), L"Untitled_1");
  EXPECT_EQ(map.GetFileName(second), L"Untitled_2");
  map.UnregisterView(View(1));
  map.UnregisterView(View(2));
  // Closing a view does not forget its name, so 1 and 2 still count and the next number is 3.
  const std::int32_t third = map.RegisterView(L"", View(3), -1);
  EXPECT_EQ(map.GetFileName(third), L"Untitled_3");
  map.UnregisterView(View(3));
  map.PurgeFileIndexes();
  const std::int32_t again = map.RegisterView(L"", View(4), -1);
  EXPECT_EQ(map.GetFileName(again), L"Untitled_1");
  // Indexes are never given twice, even for a name that was forgotten.
  EXPECT_GT(again, third);
  EXPECT_EQ(map.GetFileName(first), L"");
}

TEST(FileIndexMapTest, TheUntitledNumberFollowsTheLargestOneMapped) {
  struct Case {
    std::vector<std::wstring> names;
    std::wstring next;
  };
  // Digits right after the prefix count even with text behind them, so Untitled_12x gives 12 and
  // the next is 13; the 40 behind a folder is ignored. A missing number, a lower-case prefix and a
  // minus sign do not count, so the last row starts at 1.
  const Case cases[] = {
      {{}, L"Untitled_1"},
      {{L"Untitled_7"}, L"Untitled_8"},
      {{L"Untitled_3", L"Untitled_12x", L"/home/u/Untitled_40.orx"}, L"Untitled_13"},
      {{L"Untitled_", L"untitled_5", L"Untitled_-4"}, L"Untitled_1"},
  };
  for (const Case& c : cases) {
    CFileIndexMap map;
    for (const std::wstring& name : c.names) map.GetFileIndex(name);
    EXPECT_EQ(map.GetFileName(map.GetFileIndex(L"")), c.next) << c.names.size();
  }
}

TEST(FileIndexMapTest, APurgeKeepsTheReservedNamesAndTheDocumentsThatViewsShow) {
  CFileIndexMap map;
  const std::int32_t open = map.RegisterView(L"/s/open.orx", View(1), -1);
  // Mapped by name alone, as no view ever shows it. ViewClosed is therefore false for it, but the
  // purge still forgets it.
  const std::int32_t included = map.GetFileIndex(L"/s/lib.orx");
  const std::int32_t closed = map.RegisterView(L"/s/closed.orx", View(2), -1);
  map.UnregisterView(View(2));
  EXPECT_TRUE(map.ViewClosed(closed));
  EXPECT_FALSE(map.ViewClosed(included));
  map.PurgeFileIndexes();
  EXPECT_EQ(map.GetFileName(open), L"/s/open.orx");
  EXPECT_EQ(map.FindView(open), View(1));
  EXPECT_EQ(map.GetFileName(included), L"");
  EXPECT_EQ(map.GetFileName(closed), L"");
  EXPECT_FALSE(map.ViewClosed(closed));
  EXPECT_EQ(map.GetFileName(kImmediateFileIndex), L"Immediate");
  EXPECT_EQ(map.GetFileName(kExternalFileIndex), L"External");
  // An included file that is not open gets a new index at the next run.
  EXPECT_GT(map.GetFileIndex(L"/s/lib.orx"), closed);
}

TEST(FileIndexMapTest, ANewPathMovesTheViewToItsIndex) {
  CFileIndexMap map;
  const std::int32_t untitled = map.RegisterView(L"", View(1), -1);
  // Passing the old index releases the view from it, so FindView finds the view under the new
  // index and nothing under the old one.
  const std::int32_t saved = map.RegisterView(L"/s/a.orx", View(1), untitled);
  EXPECT_NE(saved, untitled);
  EXPECT_EQ(map.FindView(untitled), nullptr);
  EXPECT_EQ(map.FindView(saved), View(1));
  // The same path again keeps the index.
  EXPECT_EQ(map.RegisterView(L"/s/a.orx", View(1), saved), saved);
  map.UnregisterView(View(1));
  EXPECT_EQ(map.FindView(saved), nullptr);
}

}  // namespace
