#include "platform/video/video_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/platform/video/test_video_writer.h"
#include "tests/platform/video/video_test_files.h"

namespace platform::video {
namespace {

using testing::FrameColour;
using testing::ScratchFolder;
using testing::TestCodec;
using testing::TestVideo;

// One frame period of a 15 fps video truncated to 100 ns units, as the script steps it.
constexpr std::int64_t kStep = kUnitsPerSecond / 15;

::testing::AssertionResult ColourNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
  }
  if ((actual >> 24) != 0xFF) return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not opaque";
  return ::testing::AssertionSuccess();
}

// Whether every pixel of the frame is close to the colour.
::testing::AssertionResult AllNear(const VideoFrame& frame, std::uint32_t expected, int tolerance) {
  for (std::uint32_t pixel : frame.pixels) {
    auto result = ColourNear(pixel, expected, tolerance);
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Name(TestCodec codec) {
  switch (codec) {
    case TestCodec::Dib: return "Dib";
    case TestCodec::Raw: return "Raw";
    case TestCodec::Mpeg4: return "Mpeg4";
  }
  return "";
}

class VideoDecoderTest : public ::testing::Test {
protected:
  // Writes a video of ten solid frames at 15 fps and opens it.
  void OpenSolid(TestCodec codec) {
    TestVideo video;
    video.codec = codec;
    path_ = files_.Path(Name(codec) + ".avi");
    ASSERT_TRUE(testing::WriteTestVideo(path_, video));
    std::string error;
    ASSERT_TRUE(decoder_.Open(path_, &error)) << error;
  }
  // The tolerance of the colours of a codec: uncompressed frames are exact, MPEG-4 ones close.
  static int Tolerance(TestCodec codec) { return codec == TestCodec::Mpeg4 ? 12 : 0; }

  ScratchFolder files_;
  std::string path_;
  VideoDecoder decoder_;
};

TEST_F(VideoDecoderTest, OpenReportsSizeRateAndDuration) {
  OpenSolid(TestCodec::Dib);
  EXPECT_TRUE(decoder_.IsOpen());
  EXPECT_EQ(decoder_.Width(), 16);
  EXPECT_EQ(decoder_.Height(), 8);
  EXPECT_DOUBLE_EQ(decoder_.FrameRate(), 15.0);
  // Ten frames of 1/15 s.
  EXPECT_NEAR(static_cast<double>(decoder_.Duration()), 10 * kUnitsPerSecond / 15.0, 1.0);
}

class VideoDecoderCodecTest : public VideoDecoderTest, public ::testing::WithParamInterface<TestCodec> {};

TEST_P(VideoDecoderCodecTest, FramesComeInOrderWithTheirPositions) {
  OpenSolid(GetParam());
  VideoFrame frame;
  for (int k = 0; k < 10; ++k) {
    ASSERT_TRUE(decoder_.DecodeNext(frame)) << k;
    EXPECT_EQ(frame.width, 16);
    EXPECT_EQ(frame.height, 8);
    EXPECT_EQ(frame.pixels.size(), 16u * 8u);
    // Positions are the frames' times rounded down to 100 ns: never after the truncated step.
    EXPECT_GE(frame.position, k * kStep) << k;
    EXPECT_LT(frame.position, k * kStep + 10) << k;
    EXPECT_TRUE(AllNear(frame, FrameColour(k), Tolerance(GetParam()))) << k;
  }
  EXPECT_FALSE(decoder_.DecodeNext(frame));
  EXPECT_FALSE(decoder_.DecodeNext(frame));
}

TEST_P(VideoDecoderCodecTest, SeekShowsTheFirstFrameAtOrAfterTheTarget) {
  // MPEG-4 has a key frame every five frames, so most targets decode forward from an earlier one.
  OpenSolid(GetParam());
  struct Case {
    std::int64_t target;
    int frame;
  };
  const Case cases[] = {
      {0, 0},
      {kStep, 1},                            // one truncated step lands on the next frame
      {7 * kStep, 7},                        // and so do seven
      {3 * kUnitsPerSecond / 15 + 1, 4},     // just after a frame's time: the next frame
      {3 * kUnitsPerSecond / 15 - 100, 3},   // just before it: that frame
      {6 * kStep, 6},                        // backwards from a later frame
      {9 * kStep + 1, 9},                    // after the last frame's time: the last frame
      {20 * kUnitsPerSecond, 9},             // far past the end: still the last frame
      {-5, 0},
  };
  VideoFrame frame;
  for (const Case& c : cases) {
    ASSERT_TRUE(decoder_.SeekTo(c.target, frame)) << c.target;
    EXPECT_TRUE(AllNear(frame, FrameColour(c.frame), Tolerance(GetParam()))) << c.target;
    EXPECT_GE(frame.position, c.frame * kStep) << c.target;
    EXPECT_LT(frame.position, (c.frame + 1) * kStep) << c.target;
  }
}

TEST_P(VideoDecoderCodecTest, DecodingGoesOnAfterTheFrameSoughtTo) {
  OpenSolid(GetParam());
  VideoFrame frame;
  ASSERT_TRUE(decoder_.SeekTo(2 * kStep, frame));
  ASSERT_TRUE(decoder_.DecodeNext(frame));
  EXPECT_TRUE(AllNear(frame, FrameColour(3), Tolerance(GetParam())));
  // After the end a seek brings the stream back.
  while (decoder_.DecodeNext(frame)) {
  }
  ASSERT_TRUE(decoder_.SeekTo(0, frame));
  EXPECT_TRUE(AllNear(frame, FrameColour(0), Tolerance(GetParam())));
  ASSERT_TRUE(decoder_.DecodeNext(frame));
  EXPECT_TRUE(AllNear(frame, FrameColour(1), Tolerance(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoDecoderCodecTest,
                         ::testing::Values(TestCodec::Dib, TestCodec::Raw, TestCodec::Mpeg4),
                         [](const auto& param) { return Name(param.param); });

// Our AVI writer stores rows bottom-up, FFmpeg's raw AVI top-down (a negative height): either way
// the top of the picture comes out as the first row.
TEST_F(VideoDecoderTest, TheTopOfThePictureIsTheFirstRow) {
  for (TestCodec codec : {TestCodec::Dib, TestCodec::Raw}) {
    TestVideo video;
    video.codec = codec;
    video.frames = 2;
    video.paint = [](int) {
      VideoFrame frame = testing::SolidFrame(16, 8, 0xFF00FF00u);
      std::fill(frame.pixels.begin(), frame.pixels.begin() + 16 * 4, 0xFFFF0000u);
      return frame;
    };
    const std::string path = files_.Path("halves_" + Name(codec) + ".avi");
    ASSERT_TRUE(testing::WriteTestVideo(path, video));
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(path));
    VideoFrame frame;
    ASSERT_TRUE(decoder.DecodeNext(frame));
    EXPECT_EQ(frame.Row(0)[0], 0xFFFF0000u) << Name(codec);
    EXPECT_EQ(frame.Row(3)[15], 0xFFFF0000u) << Name(codec);
    EXPECT_EQ(frame.Row(4)[0], 0xFF00FF00u) << Name(codec);
    EXPECT_EQ(frame.Row(7)[15], 0xFF00FF00u) << Name(codec);
  }
}

TEST_F(VideoDecoderTest, FilesThatAreNoVideoFailToOpen) {
  const std::string text = files_.Path("text.avi");
  WriteBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'v', 'i', 'd', 'e', 'o', '\n'});
  const std::string empty = files_.Path("empty.avi");
  WriteBytes(empty, {});
  for (const std::string& path : {files_.Path("missing.avi"), text, empty}) {
    std::string error;
    EXPECT_FALSE(decoder_.Open(path, &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
    EXPECT_FALSE(decoder_.IsOpen());
    VideoFrame frame;
    EXPECT_FALSE(decoder_.DecodeNext(frame));
    EXPECT_FALSE(decoder_.SeekTo(0, frame));
    EXPECT_EQ(decoder_.Width(), 0);
  }
}

// Damaged copies of a good file either fail to open or decode to an end; they never crash or
// hang, and what they give stays within the picture's size.
TEST_F(VideoDecoderTest, DamagedFilesFailCleanly) {
  for (TestCodec codec : {TestCodec::Dib, TestCodec::Mpeg4}) {
    TestVideo video;
    video.codec = codec;
    const std::string good = files_.Path("good_" + Name(codec) + ".avi");
    ASSERT_TRUE(testing::WriteTestVideo(good, video));
    const std::vector<char> bytes = ReadBytes(good);
    const std::string damaged = files_.Path("damaged_" + Name(codec) + ".avi");

    auto exercise = [&](const std::vector<char>& content, const std::string& what) {
      WriteBytes(damaged, content);
      VideoDecoder decoder;
      if (!decoder.Open(damaged)) return;
      VideoFrame frame;
      for (int n = 0; n < 100 && decoder.DecodeNext(frame); ++n) {
        ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(decoder.Width()) * decoder.Height()) << what;
      }
      if (decoder.SeekTo(3 * kStep, frame)) {
        ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(decoder.Width()) * decoder.Height()) << what;
      }
    };
    // Cut at many lengths, most of them inside the headers.
    for (std::size_t size = 0; size < bytes.size(); size += size < 512 ? 7 : 97) {
      exercise(std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)),
               "cut at " + std::to_string(size));
    }
    // Flip bits, a few at a time, at places a fixed seed picks.
    std::srand(34);
    for (int round = 0; round < 150; ++round) {
      std::vector<char> flipped = bytes;
      const std::size_t reach = round % 2 == 0 ? std::min<std::size_t>(bytes.size(), 600) : bytes.size();
      for (int n = 0; n < 1 + round % 4; ++n) {
        flipped[static_cast<std::size_t>(std::rand()) % reach] ^= static_cast<char>(1 << (std::rand() % 8));
      }
      exercise(flipped, "round " + std::to_string(round));
    }
  }
}

}  // namespace
}  // namespace platform::video
