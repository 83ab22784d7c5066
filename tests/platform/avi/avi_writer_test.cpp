#include "platform/avi/avi_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/avi/capture_frame.h"
#include "tests/platform/avi/riff_reader.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using test::RiffChunk;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A capture of one flat colour in the capture layout.
std::vector<std::uint8_t> FlatCapture(int width, int height, std::uint8_t r, std::uint8_t g,
                                      std::uint8_t b) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
  std::vector<std::uint8_t> capture(MakeCaptureHeader(width, height).size_image);
  CopyRgbaToCapture(rgba.data(), width, height, capture.data());
  return capture;
}

// Opens, creates the stream and sets the format as a capture does; 0 or the first errno.
int StartCapture(AviWriter* writer, const std::string& path, std::uint32_t rate, int width,
                 int height) {
  if (int error = writer->Open(path)) return error;
  if (int error = writer->CreateStream({rate, width, height})) return error;
  return writer->SetFormat(MakeCaptureHeader(width, height));
}

// The AVI at path read back; fails the test when its structure does not hold.
RiffChunk ReadAvi(const std::string& path) {
  std::string error;
  std::optional<RiffChunk> riff = test::ReadRiff(test::ReadFileBytes(path), &error);
  EXPECT_TRUE(riff.has_value()) << error;
  return riff.value_or(RiffChunk{});
}

class AviWriterTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (folder_.Path() / name).string(); }

  // Writes `frames` red frames of 64 x 48 at 15 frames per second and closes the file.
  std::string WriteRedCapture(int frames) {
    const std::string path = PathOf("red.avi");
    AviWriter writer;
    EXPECT_EQ(StartCapture(&writer, path, 15, kWidth, kHeight), 0);
    const std::vector<std::uint8_t> red = FlatCapture(kWidth, kHeight, 255, 0, 0);
    for (int i = 0; i < frames; ++i) EXPECT_EQ(writer.WriteFrame(red.data(), red.size()), 0);
    EXPECT_EQ(writer.Close(), 0);
    return path;
  }

  CTempFolder folder_;
};

TEST_F(AviWriterTest, HeadersDescribeOneUncompressedVideoStream) {
  const RiffChunk riff = ReadAvi(WriteRedCapture(10));
  EXPECT_EQ(riff.type, "AVI ");
  const RiffChunk* hdrl = riff.Find("hdrl");
  ASSERT_NE(hdrl, nullptr);
  EXPECT_EQ(riff.children.front().type, "hdrl");

  const RiffChunk* avih = hdrl->Find("avih");
  ASSERT_NE(avih, nullptr);
  ASSERT_EQ(avih->data.size(), 56u);
  EXPECT_EQ(avih->U32(0), 66667u);  // microseconds per frame at 15 fps
  EXPECT_EQ(avih->U32(12) & 0x10, 0x10u) << "has an index";
  EXPECT_EQ(avih->U32(16), 10u) << "total frames";
  EXPECT_EQ(avih->U32(24), 1u) << "streams";
  EXPECT_EQ(avih->U32(32), 64u);
  EXPECT_EQ(avih->U32(36), 48u);

  const RiffChunk* strl = hdrl->Find("strl");
  ASSERT_NE(strl, nullptr);
  const RiffChunk* strh = strl->Find("strh");
  ASSERT_NE(strh, nullptr);
  ASSERT_EQ(strh->data.size(), 56u);
  EXPECT_EQ(std::string(strh->data.begin(), strh->data.begin() + 8), "vidsDIB ");
  EXPECT_EQ(strh->U32(8), 0u) << "flags";
  EXPECT_EQ(strh->U32(20), 1u) << "scale";
  EXPECT_EQ(strh->U32(24), 15u) << "rate";
  EXPECT_EQ(strh->U32(28), 0u) << "start";
  EXPECT_EQ(strh->U32(32), 10u) << "length";
  EXPECT_EQ(strh->U32(40), 0xFFFFFFFFu) << "quality";
  EXPECT_EQ(strh->U32(44), 0u) << "sample size";
  EXPECT_EQ(strh->U16(48), 0u);
  EXPECT_EQ(strh->U16(50), 0u);
  EXPECT_EQ(strh->U16(52), 64u);
  EXPECT_EQ(strh->U16(54), 48u);

  const RiffChunk* strf = strl->Find("strf");
  ASSERT_NE(strf, nullptr);
  ASSERT_EQ(strf->data.size(), 40u);
  EXPECT_EQ(strf->U32(0), 40u);
  EXPECT_EQ(strf->U32(4), 64u);
  EXPECT_EQ(strf->U32(8), 48u) << "positive: bottom row first";
  EXPECT_EQ(strf->U16(12), 1u);
  EXPECT_EQ(strf->U16(14), 32u);
  EXPECT_EQ(strf->U32(16), 0u) << "BI_RGB";
  EXPECT_EQ(strf->U32(20), 64u * 48u * 4u);
  for (std::size_t at = 24; at < 40; at += 4) EXPECT_EQ(strf->U32(at), 0u) << at;

  const RiffChunk* strn = strl->Find("strn");
  ASSERT_NE(strn, nullptr);
  EXPECT_EQ(std::string(strn->data.begin(), strn->data.end()), std::string("Orrikan", 8));
}

TEST_F(AviWriterTest, FramesAreRedKeyFramesListedInTheIndex) {
  const std::string path = WriteRedCapture(10);
  const std::vector<std::uint8_t> file = test::ReadFileBytes(path);
  const RiffChunk riff = ReadAvi(path);
  const RiffChunk* movi = riff.Find("movi");
  ASSERT_NE(movi, nullptr);
  ASSERT_EQ(movi->children.size(), 10u);
  for (const RiffChunk& frame : movi->children) {
    EXPECT_EQ(frame.id, "00db");
    ASSERT_EQ(frame.data.size(), 64u * 48u * 4u);
    for (std::size_t i = 0; i < frame.data.size(); i += 4) {
      ASSERT_EQ(frame.data[i], 0) << "blue at " << i;
      ASSERT_EQ(frame.data[i + 1], 0) << "green at " << i;
      ASSERT_EQ(frame.data[i + 2], 255) << "red at " << i;
    }
  }

  // The index follows the frames; each entry points at its frame, counted from "movi".
  ASSERT_EQ(riff.children.back().id, "idx1");
  const RiffChunk& idx1 = riff.children.back();
  ASSERT_EQ(idx1.data.size(), 10u * 16u);
  const std::size_t movi_type_at = movi->offset + 8;
  for (std::size_t i = 0; i < 10; ++i) {
    const std::size_t entry = i * 16;
    EXPECT_EQ(std::string(idx1.data.begin() + entry, idx1.data.begin() + entry + 4), "00db");
    EXPECT_EQ(idx1.U32(entry + 4), 0x10u) << "key frame";
    EXPECT_EQ(movi_type_at + idx1.U32(entry + 8), movi->children[i].offset) << "entry " << i;
    EXPECT_EQ(idx1.U32(entry + 12), 64u * 48u * 4u);
  }
}

TEST_F(AviWriterTest, FfprobeReadsEveryFrameWithoutComplaint) {
  if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
  const std::string path = WriteRedCapture(10);
  const std::string errors = PathOf("ffprobe.err");
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames,width,height -of default=noprint_wrappers=1 '" + path + "' 2>'" +
      errors + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  ASSERT_EQ(pclose(pipe), 0) << output;
  const std::vector<std::uint8_t> complaints = test::ReadFileBytes(errors);
  EXPECT_EQ(std::string(complaints.begin(), complaints.end()), "");
  EXPECT_EQ(output, "width=64\nheight=48\nnb_read_frames=10\n");
}

TEST_F(AviWriterTest, ACaptureWithoutFramesIsStillAWholeFile) {
  const RiffChunk riff = ReadAvi(WriteRedCapture(0));
  ASSERT_NE(riff.Find("movi"), nullptr);
  EXPECT_TRUE(riff.Find("movi")->children.empty());
  ASSERT_NE(riff.Find("idx1"), nullptr);
  EXPECT_TRUE(riff.Find("idx1")->data.empty());
  EXPECT_EQ(riff.Find("hdrl")->Find("avih")->U32(16), 0u);
}

TEST_F(AviWriterTest, OnlyKeyFramesAreFlaggedInTheIndex) {
  const std::string path = PathOf("mixed.avi");
  AviWriter writer;
  ASSERT_EQ(StartCapture(&writer, path, 25, 2, 2), 0);
  const std::vector<std::uint8_t> frame = FlatCapture(2, 2, 1, 2, 3);
  ASSERT_EQ(writer.WriteFrame(frame.data(), frame.size(), true), 0);
  ASSERT_EQ(writer.WriteFrame(frame.data(), frame.size(), false), 0);
  ASSERT_EQ(writer.Close(), 0);
  const RiffChunk riff = ReadAvi(path);
  const RiffChunk* idx1 = riff.Find("idx1");
  ASSERT_NE(idx1, nullptr);
  EXPECT_EQ(idx1->U32(4), 0x10u);
  EXPECT_EQ(idx1->U32(16 + 4), 0u);
}

// A frame that would take the file past the limit is refused before anything is written, and
// the file closed after that holds every frame before it.
TEST_F(AviWriterTest, TheSizeLimitRefusesAFrameAndKeepsTheFilePlayable) {
  const std::string path = PathOf("limited.avi");
  const BitmapInfoHeader format = MakeCaptureHeader(kWidth, kHeight);
  // Room for the headers (well under 1 KiB) and three frames with their index entries, not for
  // a fourth.
  const std::uint64_t limit = 1024 + 3 * (8 + format.size_image + 16) + 8;
  AviWriter writer(limit);
  ASSERT_EQ(StartCapture(&writer, path, 15, kWidth, kHeight), 0);
  const std::vector<std::uint8_t> red = FlatCapture(kWidth, kHeight, 255, 0, 0);
  int written = 0;
  while (writer.FitsFrame(red.size())) {
    ASSERT_EQ(writer.WriteFrame(red.data(), red.size()), 0);
    ++written;
  }
  EXPECT_EQ(written, 3);
  EXPECT_EQ(writer.WriteFrame(red.data(), red.size()), EFBIG);
  ASSERT_EQ(writer.Close(), 0);

  EXPECT_LE(std::filesystem::file_size(path), limit);
  const RiffChunk riff = ReadAvi(path);
  ASSERT_NE(riff.Find("movi"), nullptr);
  EXPECT_EQ(riff.Find("movi")->children.size(), 3u);
  EXPECT_EQ(riff.Find("hdrl")->Find("avih")->U32(16), 3u);
  EXPECT_EQ(riff.Find("idx1")->data.size(), 3u * 16u);
}

TEST_F(AviWriterTest, TheDefaultLimitStaysBelowTwoGibibytes) {
  AviWriter writer;
  ASSERT_EQ(StartCapture(&writer, PathOf("big.avi"), 15, kWidth, kHeight), 0);
  EXPECT_TRUE(writer.FitsFrame(kWidth * kHeight * 4));
  EXPECT_FALSE(writer.FitsFrame(std::size_t{1} << 31));
}

// Each step reports the errno of what went wrong, so the caller can name the step and the code.
TEST_F(AviWriterTest, FailedStepsReportTheirErrno) {
  const std::vector<std::uint8_t> red = FlatCapture(kWidth, kHeight, 255, 0, 0);
  {
    AviWriter writer;
    EXPECT_EQ(writer.Open(PathOf("missing/folder/x.avi")), ENOENT);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.CreateStream({15, kWidth, kHeight}), EBADF);
    EXPECT_EQ(writer.WriteFrame(red.data(), red.size()), EBADF);
    EXPECT_EQ(writer.Close(), 0);
  }
  {
    AviWriter writer;
    ASSERT_EQ(writer.Open(PathOf("a.avi")), 0);
    EXPECT_EQ(writer.Open(PathOf("b.avi")), EBUSY);
    EXPECT_EQ(writer.SetFormat(MakeCaptureHeader(kWidth, kHeight)), EINVAL) << "no stream yet";
    EXPECT_EQ(writer.CreateStream({0, kWidth, kHeight}), EINVAL) << "0 frames per second";
    EXPECT_EQ(writer.CreateStream({15, 0, kHeight}), EINVAL);
    EXPECT_EQ(writer.CreateStream({15, 40000, kHeight}), EINVAL);
    ASSERT_EQ(writer.CreateStream({15, kWidth, kHeight}), 0);
    EXPECT_EQ(writer.CreateStream({15, kWidth, kHeight}), EINVAL) << "a second stream";
    EXPECT_EQ(writer.WriteFrame(red.data(), red.size()), EINVAL) << "no format yet";
    EXPECT_EQ(writer.SetFormat(MakeCaptureHeader(kWidth + 1, kHeight)), EINVAL);
    BitmapInfoHeader bitfields = MakeCaptureHeader(kWidth, kHeight);
    bitfields.compression = 3;
    EXPECT_EQ(writer.SetFormat(bitfields), EINVAL);
    ASSERT_EQ(writer.SetFormat(MakeCaptureHeader(kWidth, kHeight)), 0);
    EXPECT_EQ(writer.WriteFrame(red.data(), red.size() - 4), EINVAL);
    EXPECT_EQ(writer.Close(), 0);
  }
}

// A write that fails halfway through a frame (here the file size limit of the process, as a
// full disk would) leaves no partial chunk behind: the closed file holds the whole frames.
TEST_F(AviWriterTest, AFrameThatFailsHalfwayIsCutAwayBeforeClosing) {
  const std::string path = PathOf("cut.avi");
  const std::vector<std::uint8_t> red = FlatCapture(kWidth, kHeight, 255, 0, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // In the child only: the limit and the ignored signal must not reach the test program.
    std::signal(SIGXFSZ, SIG_IGN);
    AviWriter writer;
    if (StartCapture(&writer, path, 15, kWidth, kHeight) != 0) _exit(10);
    if (writer.WriteFrame(red.data(), red.size()) != 0) _exit(11);
    if (writer.WriteFrame(red.data(), red.size()) != 0) _exit(12);
    // Room for half a frame more, which leaves room for the index at close.
    const rlim_t limit = writer.Size() + red.size() / 2;
    const rlimit fsize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(13);
    if (writer.WriteFrame(red.data(), red.size()) != EFBIG) _exit(14);
    _exit(writer.Close() == 0 ? 0 : 15);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const RiffChunk riff = ReadAvi(path);
  ASSERT_NE(riff.Find("movi"), nullptr);
  EXPECT_EQ(riff.Find("movi")->children.size(), 2u);
  EXPECT_EQ(riff.Find("hdrl")->Find("avih")->U32(16), 2u);
}

// A capture whose index no longer fits on the disk would not play: an earlier capture of that
// name stays as it was, and no part of the new one is left beside it.
TEST_F(AviWriterTest, ACaptureThatCannotBeFinishedLeavesTheEarlierFile) {
  const std::string path = WriteRedCapture(1);
  const std::vector<std::uint8_t> earlier = test::ReadFileBytes(path);
  const std::vector<std::uint8_t> red = FlatCapture(kWidth, kHeight, 255, 0, 0);
  const int answer = RunUnderFileSizeLimit(RLIM_INFINITY, [&] {
    AviWriter writer;
    if (StartCapture(&writer, path, 15, kWidth, kHeight) != 0) return 10;
    if (writer.WriteFrame(red.data(), red.size()) != 0) return 11;
    if (writer.WriteFrame(red.data(), red.size()) != 0) return 12;
    // The frames fit; the index written at close does not.
    const rlimit fsize{writer.Size(), writer.Size()};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) return 13;
    return writer.Close() == EFBIG ? 0 : 14;
  });
  ASSERT_EQ(answer, 0);
  EXPECT_EQ(test::ReadFileBytes(path), earlier);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1) << "a temporary was left";
}

TEST_F(AviWriterTest, AFullDiskReportsNoSpaceWhenTheHeadersAreWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  AviWriter writer;
  ASSERT_EQ(writer.Open("/dev/full"), 0);
  ASSERT_EQ(writer.CreateStream({15, kWidth, kHeight}), 0);
  EXPECT_EQ(writer.SetFormat(MakeCaptureHeader(kWidth, kHeight)), ENOSPC);
  EXPECT_EQ(writer.Close(), 0);
}

// A longer file left at the name is replaced, not overwritten in part; and a writer that was
// closed starts a new capture as a fresh one does.
TEST_F(AviWriterTest, ACaptureReplacesAnEarlierFileAndTheWriterCanStartAgain) {
  const std::string first = PathOf("first.avi");
  const std::string second = PathOf("second.avi");
  std::ofstream(second) << std::string(100000, 'x');
  const std::vector<std::uint8_t> red = FlatCapture(4, 4, 255, 0, 0);
  AviWriter writer;
  ASSERT_EQ(StartCapture(&writer, first, 15, 4, 4), 0);
  ASSERT_EQ(writer.WriteFrame(red.data(), red.size()), 0);
  ASSERT_EQ(writer.WriteFrame(red.data(), red.size()), 0);
  ASSERT_EQ(writer.Close(), 0);
  ASSERT_EQ(StartCapture(&writer, second, 30, 4, 4), 0);
  ASSERT_EQ(writer.WriteFrame(red.data(), red.size()), 0);
  ASSERT_EQ(writer.Close(), 0);

  EXPECT_EQ(ReadAvi(first).Find("movi")->children.size(), 2u);
  const RiffChunk riff = ReadAvi(second);  // fails on the old file's bytes after the RIFF
  EXPECT_EQ(riff.Find("movi")->children.size(), 1u);
  EXPECT_EQ(riff.Find("hdrl")->Find("strl")->Find("strh")->U32(24), 30u);
}

}  // namespace
}  // namespace platform
