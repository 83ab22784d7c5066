/*
 * Checks a list of recently used documents against the platform settings. The fixture clears the
 * settings key or fills it with a count and numbered values; the tests then read the list from
 * there, or build it with Add and write it back. Stored numbers start at 1 with the newest
 * document, while positions in the list start at 0.
 */
#include "app/main_frame/recent_file_list.h"

#include "platform/settings/settings.h"
#include "tests/app/app_test_support.h"

namespace {

class RecentFileListTest : public AppTest {
protected:
  static void RemoveAll() { platform::RemoveSetting(platform::kRecentDocumentsKey); }
  // The count is written as given, whether or not it agrees with the documents, so a test can
  // store gaps and counts that are too large.
  static void Store(int count, const std::vector<std::pair<int, std::wstring>>& documents) {
    platform::WriteSettingDword(platform::kRecentDocumentsKey, platform::kDocumentCountValue, count);
    for (const auto& [i, path] : documents) {
      platform::WriteSettingString(platform::kRecentDocumentsKey, "Document" + std::to_string(i), path);
    }
  }
};

TEST_F(RecentFileListTest, ReadingKeepsTheStoredOrderWithinTheClampedCountAndSkipsMissingValues) {
  struct Case {
    int count;
    std::vector<std::wstring> expected;
  };
  // Documents 1, 2, 4 and 17 are stored; 3 is missing.
  for (const Case& c : {Case{1, {L"/a", L"/b"}}, Case{4, {L"/a", L"/b", L"/d"}}, Case{100, {L"/a", L"/b", L"/d"}}}) {
    RemoveAll();
    Store(c.count, {{1, L"/a"}, {2, L"/b"}, {4, L"/d"}, {17, L"/q"}});
    CRecentFileList list;
    list.Read();
    EXPECT_EQ(list.Entries(), c.expected) << c.count;
  }
  RemoveAll();
  CRecentFileList empty;
  empty.Read();
  EXPECT_TRUE(empty.Entries().empty());
}

TEST_F(RecentFileListTest, AddingMovesAnEqualPathUpKeepsOtherCasesAndDropsTheOldest) {
  CRecentFileList list;
  // Each path goes to the front, so the list runs from 9 down to 0. Adding 3 again only reorders
  // it, and 0 stays last at position 9.
  for (int i = 0; i < 10; ++i) list.Add(L"/s/" + std::to_wstring(i) + L".orx");
  list.Add(L"/s/3.orx");
  EXPECT_EQ(list.Entries().size(), 10u);
  EXPECT_EQ(list.Entries().front(), L"/s/3.orx");
  EXPECT_EQ(list.Find(L"/s/0.orx"), 9);
  list.Add(L"/s/A.orx");
  list.Add(L"/s/a.orx");
  EXPECT_EQ(list.Entries().size(), 10u);
  EXPECT_EQ(list.Entries()[0], L"/s/a.orx");
  EXPECT_EQ(list.Entries()[1], L"/s/A.orx");
  EXPECT_EQ(list.Find(L"/s/0.orx"), -1);
  EXPECT_EQ(list.Find(L"/s/1.orx"), -1);
}

TEST_F(RecentFileListTest, WritingStoresTheCountAndRemovesStaleValues) {
  // Number 16 lies beyond the ten values counted below, so Write must also clear numbers above its
  // own range.
  Store(16, {{1, L"/old1"}, {2, L"/old2"}, {3, L"/old3"}, {16, L"/old16"}});
  CRecentFileList list;
  list.Add(L"/older");
  list.Add(L"/newest");
  list.Write();
  EXPECT_EQ(platform::ReadSettingDword(platform::kRecentDocumentsKey, platform::kDocumentCountValue, 0), 10);
  EXPECT_EQ(platform::ReadSettingString(platform::kRecentDocumentsKey, "Document1"), L"/newest");
  EXPECT_EQ(platform::ReadSettingString(platform::kRecentDocumentsKey, "Document2"), L"/older");
  EXPECT_EQ(platform::ReadSettingString(platform::kRecentDocumentsKey, "Document3"), L"");
  EXPECT_EQ(platform::ReadSettingString(platform::kRecentDocumentsKey, "Document16"), L"");
}

}  // namespace
