#include "platform/video/frame_copy.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::video {
namespace {

// A picture whose every pixel tells its own place: red = x, green = y.
VideoFrame Gradient(int width, int height) {
  VideoFrame frame;
  frame.width = width;
  frame.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame.pixels.push_back(static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8);
    }
  }
  return frame;
}

TEST(FrameCopyTest, A1R5G5B5KeepsTheTopFiveBitsOfEachChannelAndSetsAlpha) {
  struct Case {
    std::uint32_t argb;
    std::uint16_t texel;
  };
  const Case cases[] = {
      {0xFF000000u, 0x8000},  // black is still opaque
      {0x00FFFFFFu, 0xFFFF},  // the source alpha plays no part
      {0xFFFF0000u, 0xFC00},  // red in bits 10-14
      {0xFF00FF00u, 0x83E0},  // green in bits 5-9
      {0xFF0000FFu, 0x801F},  // blue in bits 0-4
      {0xFF070707u, 0x8000},  // the low three bits are dropped
      {0xFF081018u, 0x8000 | 1 << 10 | 2 << 5 | 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToA1R5G5B5(c.argb), c.texel) << std::hex << c.argb;
  }
}

TEST(FrameCopyTest, SameSizeCopiesRowsTopFirstOpaqueAndHonoursThePitch) {
  const VideoFrame frame = Gradient(3, 2);
  // Four texels per row: the fourth is padding the copy must leave alone.
  std::vector<std::uint32_t> texels(8, 0xDEADBEEFu);
  CopyFrame(frame, TexelFormat::A8R8G8B8, 3, 2, texels.data(), 16);
  const std::vector<std::uint32_t> expected = {0xFF000000u, 0xFF010000u, 0xFF020000u, 0xDEADBEEFu,
                                               0xFF000100u, 0xFF010100u, 0xFF020100u, 0xDEADBEEFu};
  EXPECT_EQ(texels, expected);
}

TEST(FrameCopyTest, OtherSizesSampleTheNearestLowerSourcePixel) {
  const VideoFrame frame = Gradient(4, 4);
  // Halving takes every second pixel, doubling repeats each one.
  std::vector<std::uint32_t> half(4);
  CopyFrame(frame, TexelFormat::A8R8G8B8, 2, 2, half.data(), 8);
  EXPECT_EQ(half, (std::vector<std::uint32_t>{0xFF000000u, 0xFF020000u, 0xFF000200u, 0xFF020200u}));

  std::vector<std::uint32_t> wide(3 * 8);
  CopyFrame(frame, TexelFormat::A8R8G8B8, 8, 3, wide.data(), 32);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint32_t sourceX = x * 4 / 8;
      const std::uint32_t sourceY = y * 4 / 3;
      EXPECT_EQ(wide[y * 8 + x], 0xFF000000u | sourceX << 16 | sourceY << 8) << x << "," << y;
    }
  }
}

TEST(FrameCopyTest, SixteenBitTargetsGetConvertedTexels) {
  VideoFrame frame;
  frame.width = 2;
  frame.height = 2;
  frame.pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  // Rows three texels apart: the third texel of each row is padding.
  std::vector<std::uint16_t> texels(6, 0x1234);
  CopyFrame(frame, TexelFormat::A1R5G5B5, 2, 2, texels.data(), 6);
  EXPECT_EQ(texels, (std::vector<std::uint16_t>{0xFC00, 0x83E0, 0x1234, 0x801F, 0xFFFF, 0x1234}));
}

TEST(FrameCopyTest, EmptyTargetsOrPicturesCopyNothing) {
  const VideoFrame frame = Gradient(2, 2);
  std::vector<std::uint32_t> texels(4, 7);
  CopyFrame(frame, TexelFormat::A8R8G8B8, 0, 2, texels.data(), 8);
  CopyFrame(frame, TexelFormat::A8R8G8B8, 2, 0, texels.data(), 8);
  CopyFrame(VideoFrame{}, TexelFormat::A8R8G8B8, 2, 2, texels.data(), 8);
  EXPECT_EQ(texels, std::vector<std::uint32_t>(4, 7));
}

}  // namespace
}  // namespace platform::video
