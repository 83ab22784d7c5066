#include "script/file_index_map.h"

#include <gtest/gtest.h>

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
  for (std::int32_t index : {-1, 0, 3, 9, 11}) EXPECT_EQ(map.GetFileName(index), L"") << index;
}

TEST(FileIndexMapTest, ClearForgetsDocumentsButKeepsTheReservedNames) {
  CFileIndexMap map;
  map.GetFileIndex(L"demo.orx");
  map.GetFileIndex(L"lib.orx");
  map.Clear();
  EXPECT_EQ(map.GetFileName(11), L"");
  EXPECT_EQ(map.GetFileName(kImmediateFileIndex), L"Immediate");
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
      for (int n = 0; n < kNames; ++n) seen[t].push_back(map.GetFileIndex(L"doc" + std::to_wstring(n) + L".orx"));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
  EXPECT_EQ(std::set<std::int32_t>(seen[0].begin(), seen[0].end()).size(), static_cast<std::size_t>(kNames));
  for (int n = 0; n < kNames; ++n) EXPECT_EQ(map.GetFileName(seen[0][n]), L"doc" + std::to_wstring(n) + L".orx");
}

}  // namespace
