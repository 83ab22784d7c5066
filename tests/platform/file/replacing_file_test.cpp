// A file is replaced only by whole new content: failed and abandoned writes leave the old file as
// it was and no temporary beside it.
#include "platform/file/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

std::string Content(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in the folder, to see that no temporary was left.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ReplacingFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("doc.txt", std::string("old content"));
    ::chmod(Target().c_str(), 0640);
  }
  std::string Target() const { return (folder_.Path() / "doc.txt").string(); }

  CTempFolder folder_;
};

TEST_F(ReplacingFileTest, CommitReplacesTheFileKeepingItsPermissions) {
  ReplacingFile file;
  ASSERT_EQ(file.Open(Target()), 0);
  ASSERT_EQ(file.Write("new", 3), 0);
  ASSERT_EQ(file.WriteAt(0, "N", 1), 0);
  ASSERT_EQ(file.Write(" text", 5), 0);
  EXPECT_EQ(Content(Target()), "old content") << "replaced before the commit";
  EXPECT_EQ(Names(folder_.Path()).size(), 2u) << "the temporary lies beside the file";
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Content(Target()), "New text");
  struct stat info {};
  ASSERT_EQ(::stat(Target().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"doc.txt"});
}

// A full disk halfway through, a write abandoned by the caller, a writer dropped unfinished.
TEST_F(ReplacingFileTest, AnUnfinishedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string target = Target();
  const int answer = RunUnderFileSizeLimit(4096, [&] {
    ReplacingFile file;
    if (file.Open(target) != 0) return 1;
    const std::string big(100000, 'x');
    return file.Write(big.data(), big.size()) == EFBIG ? 0 : 2;
  });
  EXPECT_EQ(answer, 0) << "the write past the limit did not fail with EFBIG";
  {
    ReplacingFile discarded;
    ASSERT_EQ(discarded.Open(Target()), 0);
    ASSERT_EQ(discarded.Write("new", 3), 0);
    discarded.Discard();
    EXPECT_EQ(discarded.Commit(), EBADF);
    ReplacingFile dropped;
    ASSERT_EQ(dropped.Open(Target()), 0);
    ASSERT_EQ(dropped.Write("new", 3), 0);
  }
  EXPECT_EQ(Content(Target()), "old content");
  EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"doc.txt"});
}

TEST_F(ReplacingFileTest, ALinkStaysAndTheFileItNamesIsReplaced) {
  const std::filesystem::path link = folder_.Path() / "link.txt";
  std::filesystem::create_symlink("doc.txt", link);
  ReplacingFile file;
  ASSERT_EQ(file.Open(link.string()), 0);
  ASSERT_EQ(file.Write("through the link", 16), 0);
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Content(Target()), "through the link");
}

// A device cannot be replaced by a file: it is written directly, and stays a device.
TEST_F(ReplacingFileTest, ADeviceIsWrittenDirectly) {
  ReplacingFile file;
  ASSERT_EQ(file.Open("/dev/null"), 0);
  EXPECT_EQ(file.WritingPath(), "/dev/null");
  ASSERT_EQ(file.Write("gone", 4), 0);
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(ReplacingFileTest, OpenFailuresReportTheirErrno) {
  ReplacingFile file;
  EXPECT_EQ(file.Open((folder_.Path() / "missing" / "doc.txt").string()), ENOENT);
  EXPECT_EQ(file.Open(""), ENOENT);
  EXPECT_FALSE(file.IsOpen());
  ASSERT_EQ(file.Open(Target()), 0);
  EXPECT_EQ(file.Open(Target()), EBUSY);
  EXPECT_EQ(Names(folder_.Path()).size(), 2u);
  // A folder of that name is not replaced by a file.
  const std::filesystem::path sub = folder_.Path() / "sub";
  std::filesystem::create_directory(sub);
  ReplacingFile onFolder;
  EXPECT_EQ(onFolder.Open(sub.string()), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(sub));
  file.Discard();
  EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"doc.txt", "sub"}));
}

}  // namespace
}  // namespace platform
