#include "platform/avi/capture_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(CaptureFrameTest, HeaderIsA32BitBottomUpBitmapOfTheViewSize) {
  const BitmapInfoHeader header = MakeCaptureHeader(640, 480);
  EXPECT_EQ(header.size, 40u);
  EXPECT_EQ(header.width, 640);
  EXPECT_EQ(header.height, 480);
  EXPECT_EQ(header.planes, 1);
  EXPECT_EQ(header.bit_count, 32);
  EXPECT_EQ(header.compression, kBiRgb);
  EXPECT_EQ(header.size_image, 640u * 480u * 4u);
  // Ten such frames make 11 MiB and a bit: the title's figure.
  EXPECT_EQ((std::uint64_t{header.size_image} * 10) >> 20, 11u);

  EXPECT_EQ(MakeCaptureHeader(0, 480).size_image, 0u);
  EXPECT_EQ(MakeCaptureHeader(640, -1).size_image, 0u);
  EXPECT_EQ(MakeCaptureHeader(65536, 65536).size_image, 0u) << "past 32-bit sizes";
}

TEST(CaptureFrameTest, RowsAreRoundedUpToWholeWords) {
  struct Case {
    int width, bits;
    std::size_t stride;
  };
  for (const Case& c : {Case{1, 32, 4}, Case{3, 32, 12}, Case{1, 24, 4}, Case{3, 24, 12},
                        Case{5, 24, 16}, Case{4, 24, 12}, Case{3, 16, 8}}) {
    EXPECT_EQ(BitmapStride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
  }
}

// Three pixels across, two rows: the capture holds the bottom row first, each pixel B, G, R and
// an opaque 255, whatever the picture's own alpha.
TEST(CaptureFrameTest, CopiesRgbaRowsBottomFirstAsOpaqueBgraAndBack) {
  const std::vector<std::uint8_t> rgba = {
      1, 2, 3, 9,    4, 5, 6, 9,    7, 8, 9, 9,     // top
      10, 11, 12, 9, 13, 14, 15, 9, 16, 17, 18, 9,  // bottom
  };
  std::vector<std::uint8_t> capture(24, 0xEE);
  CopyRgbaToCapture(rgba.data(), 3, 2, capture.data());
  const std::vector<std::uint8_t> expected = {
      12, 11, 10, 255, 15, 14, 13, 255, 18, 17, 16, 255,
      3, 2, 1, 255,    6, 5, 4, 255,    9, 8, 7, 255,
  };
  EXPECT_EQ(capture, expected);

  std::vector<std::uint8_t> back(24, 0);
  CopyCaptureToRgba(capture.data(), 3, 2, back.data());
  std::vector<std::uint8_t> opaque = rgba;
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  EXPECT_EQ(back, opaque);
}

}  // namespace
}  // namespace platform
