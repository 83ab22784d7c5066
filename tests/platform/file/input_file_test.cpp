// The look at a file before it is read: its kind and its size, without reading it. The large
// files are sparse, so they take no room on the disk.
#include "platform/file/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

// Makes a sparse file of `size` bytes.
std::string Sparse(const CTempFolder& folder, const std::string& name, std::uint64_t size) {
  const std::string path = (folder.Path() / name).string();
  folder.Write(name, std::string());
  EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
  return path;
}

TEST(CheckInputFile, RefusesWhatIsNotAFileOrIsBeyondTheLimit) {
  CTempFolder folder;
  const std::string fifo = (folder.Path() / "pipe.dxf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    InputFileCheck expected;
  } cases[] = {
      {"missing", (folder.Path() / "missing.png").string(), InputFileCheck::Missing},
      {"folder", folder.Path().string(), InputFileCheck::NotAFile},
      {"fifo", fifo, InputFileCheck::NotAFile},
      {"device", "/dev/zero", InputFileCheck::NotAFile},
      {"empty", Sparse(folder, "empty.png", 0), InputFileCheck::Ok},
      {"at the limit", Sparse(folder, "limit.dxf", kMaxInputFileBytes), InputFileCheck::Ok},
      {"a byte beyond", Sparse(folder, "beyond.dxf", kMaxInputFileBytes + 1), InputFileCheck::TooLarge},
      {"3 GB", Sparse(folder, "big.3ds", 3'000'000'000), InputFileCheck::TooLarge},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckInputFile(c.path), c.expected) << c.name;
}

}  // namespace
}  // namespace platform
