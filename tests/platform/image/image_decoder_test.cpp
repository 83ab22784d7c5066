/*
 * Checks the steps before a picture's own format matters: recognising the format from the first
 * bytes, refusing what is unknown, and loading or checking a file by its path. The fixture gives
 * each file test a fresh folder; Write puts bytes there and hands back the UTF-8 path that
 * LoadImageFile and CheckImageFile take. File names often contradict the contents on purpose,
 * since the contents must decide.
 */
#include "platform/image/image_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file/input_file.h"
#include "tests/platform/image/image_fixtures.h"

namespace platform {
namespace {

using test::Bytes;

// A BMP needs two matching bytes, a JPEG three and a PNG all eight, and bytes after them do not
// matter. The near misses change or drop one byte: a PNG signature of seven bytes, or one with its
// carriage return replaced, is Unknown.
TEST(DetectImageFormat, ReadsTheSignatureOnly) {
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const struct {
    std::string name;
    Bytes bytes;
    ImageFormat expected;
  } cases[] = {
      {"BM", {'B', 'M'}, ImageFormat::Bmp},
      {"BM and more", {'B', 'M', 0, 0, 0}, ImageFormat::Bmp},
      {"PNG signature", png, ImageFormat::Png},
      {"JPEG start and marker", {0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::Jpeg},
      {"empty", {}, ImageFormat::Unknown},
      {"B alone", {'B'}, ImageFormat::Unknown},
      {"OS/2 array", {'B', 'A'}, ImageFormat::Unknown},
      {"PNG signature cut short", Bytes(png.begin(), png.end() - 1), ImageFormat::Unknown},
      {"PNG signature with a Unix line end", {0x89, 'P', 'N', 'G', '\n', '\n', 0x1A, '\n'},
       ImageFormat::Unknown},
      {"JPEG start without a marker", {0xFF, 0xD8, 0x00}, ImageFormat::Unknown},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::Unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectImageFormat(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
  }
  EXPECT_EQ(DetectImageFormat(nullptr, 0), ImageFormat::Unknown);
}

TEST(DecodeImage, RefusesUnknownFormatsAndNoData) {
  // A true GIF signature, so the refusal shows that the format is not supported rather than that
  // the bytes are noise.
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(DecodeImage(gif.data(), gif.size()).has_value());
  EXPECT_FALSE(DecodeImage(nullptr, 0).has_value());
}

class LoadImageFileTest : public testing::Test {
 protected:
  // The process id in the folder name keeps test programs running at the same time out of each
  // other's files.
  void SetUp() override {
    // A UTF-8 folder name checks that the path is taken as UTF-8.
    dir_ = std::filesystem::temp_directory_path() /
           std::filesystem::path(u8"orx_image_tests_\u00e9t\u00e9_" +
                                 std::u8string(reinterpret_cast<const char8_t*>(
                                     std::to_string(getpid()).c_str())));
    std::filesystem::create_directories(dir_);
  }
  // Removes the folder with everything in it, so a test need not delete what it wrote.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes `bytes` to a file in the test folder and returns its path as UTF-8.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = dir_ / name;
    // The stream closes when the function returns, so the bytes are in the file before the caller
    // opens the path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return Utf8(path);
  }

  static std::string Utf8(const std::filesystem::path& path) {
    // u8string gives char8_t text, which does not convert to std::string by itself; the bytes are
    // copied one by one, unchanged.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }

  std::filesystem::path dir_;
};

TEST_F(LoadImageFileTest, DecodesByContentNotByExtension) {
  const std::string path = Write("texture.bmp", test::MakePng(1, 1, 8, 0, {0x42}));
  const std::optional<Image> image = LoadImageFile(path);
  ASSERT_TRUE(image.has_value());
  // The PNG holds one 8-bit grey sample, 0x42, which is repeated in R, G and B with an opaque
  // alpha.
  EXPECT_EQ(image->rgba, Bytes({0x42, 0x42, 0x42, 0xFF}));
}

TEST_F(LoadImageFileTest, RefusesWhatCannotBeReadOrDecoded) {
  EXPECT_FALSE(LoadImageFile(Utf8(dir_ / "missing.png")).has_value()) << "missing";
  EXPECT_FALSE(LoadImageFile(Utf8(dir_)).has_value()) << "folder";
  EXPECT_FALSE(LoadImageFile(Write("empty.png", {})).has_value()) << "empty";
  EXPECT_FALSE(LoadImageFile(Write("text.png", {'h', 'i'})).has_value()) << "not an image";
}

// The first bytes and the size decide before the file is read whole. The large files are sparse
// (no room on the disk) and start with a real PNG; read whole, they would take gigabytes and
// many seconds.
TEST_F(LoadImageFileTest, TheCheckLooksAtTheSizeAndTheSignatureOnly) {
  const Bytes png = test::MakePng(1, 1, 8, 0, {0x42});
  const auto sparse = [&](const std::string& name, std::uint64_t size) {
    const std::string path = Write(name, png);
    // Here truncate lengthens the file and leaves the PNG signature at its start, so only the size
    // can speak against it.
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << name;
    return path;
  };
  // Ok promises a known signature and an allowed size, not a picture that decodes: the JPEG here
  // is four bytes long and the BMP two. The files are written while this array is built, before
  // the first check runs.
  const struct {
    const char* name;
    std::string path;
    ImageFileCheck expected;
  } cases[] = {
      {"PNG", Write("a.png", png), ImageFileCheck::Ok},
      {"JPEG named .png", Write("b.png", {0xFF, 0xD8, 0xFF, 0xE0}), ImageFileCheck::Ok},
      {"BMP", Write("c.bmp", {'B', 'M'}), ImageFileCheck::Ok},
      {"GIF, which the reader does not read", Write("d.gif", {'G', 'I', 'F', '8', '9', 'a'}),
       ImageFileCheck::NotAnImage},
      {"text named .png", Write("e.png", {'h', 'i'}), ImageFileCheck::NotAnImage},
      {"empty", Write("f.png", {}), ImageFileCheck::NotAnImage},
      {"missing", Utf8(dir_ / "missing.png"), ImageFileCheck::Missing},
      {"folder", Utf8(dir_), ImageFileCheck::NotAFile},
      {"device", "/dev/zero", ImageFileCheck::NotAFile},
      {"3 GB PNG", sparse("big.png", 3'000'000'000), ImageFileCheck::TooLarge},
      {"a byte beyond the limit", sparse("limit.png", kMaxInputFileBytes + 1), ImageFileCheck::TooLarge},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckImageFile(c.path), c.expected) << c.name;
  // The load must refuse by size as the check does. 3,000,000,000 is also above 2,147,483,647, the
  // most a signed 32-bit size could hold.
  EXPECT_FALSE(LoadImageFile(sparse("huge.png", 3'000'000'000)).has_value());
}

}  // namespace
}  // namespace platform
