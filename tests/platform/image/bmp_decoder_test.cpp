/*
 * Checks how DecodeImage reads BMP files that MakeBmp builds in memory from a BmpLayout. The first
 * tests compare size and pixels exactly, with the top row first and the bytes in R, G, B, A order.
 * The refusal tests start from a picture that decodes and change what the case names, either in
 * the layout through Valid2x2With or in the finished bytes through Patched, and expect no image
 * back. The last test cuts a good file at each shorter length.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/image/image_decoder.h"
#include "tests/platform/image/image_fixtures.h"

namespace platform {
namespace {

using test::BmpLayout;
using test::Bytes;
using test::MakeBmp;
using test::Rgba;

// Values of the header's compression field, the 32-bit number at file offset 30 that one refusal
// case overwrites with Patched.
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kBitfields = 3;

std::optional<Image> Decode(const Bytes& file) { return DecodeImage(file.data(), file.size()); }

// The base of the refusal cases: a valid 2x2 24-bit picture.
BmpLayout Valid2x2() {
  // Two 3-byte pixels take 6 bytes, padded to 8, so the two rows need exactly these 16 bytes.
  BmpLayout layout;
  layout.width = 2;
  layout.height = 2;
  layout.pixels = Bytes(16, 0x7F);
  return layout;
}

// Takes any callable that edits a BmpLayout in place. Since the unchanged layout decodes, a
// refusal can be put down to the edit.
template <typename Change>
BmpLayout Valid2x2With(Change change) {
  BmpLayout layout = Valid2x2();
  change(layout);
  return layout;
}

// A copy of `file` with a little-endian 32-bit value written at `offset`.
Bytes Patched(Bytes file, std::size_t offset, std::uint32_t value) {
  // Lowest byte first: 20 becomes 0x14, 0, 0, 0. The four bytes must already be in the file, as
  // nothing is appended.
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return file;
}

// The expected height is kept apart from the layout's because the layout may hold a negative one:
// -2 there means two rows stored from the top, and the image must report 2.
struct DecodeCase {
  std::string name;
  BmpLayout layout;
  int width;
  int height;
  Bytes expected;
};

// Stored pixels are B, G, R and, with a positive height, the bottom row comes first. In the first
// case a row is 9 bytes padded to 12, and the white, black and grey row stored first is therefore
// the last one expected. Packed indices start at the high bits: 0x12 with 4 bits per pixel is
// index 1, then index 2.
TEST(BmpDecoder, DecodesEachDepthAndLayoutToExactPixels) {
  // Narrow channels are scaled to 0..255 and rounded. In the 5-5-5 case blue 16 gives 16 * 255 /
  // 31 = 131.6, so 132 or 0x84; in the 5-6-5 case green 32 gives 32 * 255 / 63 = 129.5, so 130 or
  // 0x82.
  const DecodeCase cases[] = {
      {"24-bit bottom-up, 3-byte row padding",
       {.width = 3, .height = 2, .bits = 24,
        .pixels = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0, 0, 0,
                   0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0}},
       3, 2,
       Rgba({0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF, 0x000000FF, 0x808080FF})},
      {"32-bit top-down, uncompressed: the fourth byte is not alpha",
       {.width = 2, .height = -2, .bits = 32,
        .pixels = {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7F,
                   0x01, 0x02, 0x03, 0xFF, 0xAA, 0xBB, 0xCC, 0x00}},
       2, 2, Rgba({0x302010FF, 0x605040FF, 0x030201FF, 0xCCBBAAFF})},
      {"8-bit palette of 3 colours, an index past it is black",
       {.width = 2, .height = 2, .bits = 8, .palette = {0xFF0000, 0x00FF00, 0x0000FF},
        .colours_used = 3, .pixels = {2, 7, 0, 0, 1, 0, 0, 0}},
       2, 2, Rgba({0x00FF00FF, 0xFF0000FF, 0x0000FFFF, 0x000000FF})},
      {"4-bit palette",
       {.width = 3, .height = 1, .bits = 4, .palette = {0x000000, 0x112233, 0x445566},
        .colours_used = 3, .pixels = {0x12, 0x00, 0, 0}},
       3, 1, Rgba({0x112233FF, 0x445566FF, 0x000000FF})},
      {"1-bit palette, a row spanning two bytes",
       {.width = 10, .height = 1, .bits = 1, .palette = {0x000000, 0xFFFFFF},
        .pixels = {0b10100000, 0b01000000, 0, 0}},
       10, 1,
       Rgba({0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0x000000FF, 0x000000FF,
             0x000000FF, 0x000000FF, 0xFFFFFFFF})},
      {"16-bit 5-5-5, the top bit ignored, 5 bits widened with rounding",
       {.width = 3, .height = 1, .bits = 16, .pixels = {0x00, 0x7C, 0xE0, 0x83, 0x10, 0x00, 0, 0}},
       3, 1, Rgba({0xFF0000FF, 0x00FF00FF, 0x000084FF})},
      {"16-bit 5-6-5 bit fields after a 40-byte header",
       {.width = 2, .height = 1, .bits = 16, .compression = kBitfields,
        .masks = {0xF800, 0x07E0, 0x001F}, .pixels = {0x00, 0xF8, 0x00, 0x04}},
       2, 1, Rgba({0xFF0000FF, 0x008200FF})},
      {"32-bit bit fields with alpha in a V5 header",
       {.header_size = 124, .width = 2, .height = -1, .bits = 32, .compression = kBitfields,
        .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
        .pixels = {0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66, 0x00}},
       2, 1, Rgba({0x33221180, 0x66554400})},
      {"32-bit bit fields in R, G, B order without alpha in a V4 header",
       {.header_size = 108, .width = 1, .height = 1, .bits = 32, .compression = kBitfields,
        .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, .pixels = {0x11, 0x22, 0x33, 0x44}},
       1, 1, Rgba({0x112233FF})},
      {"24-bit with a colour count but no colour table",
       {.width = 1, .height = 1, .bits = 24, .colours_used = 0xFFFFFFFFu,
        .pixels = {0x01, 0x02, 0x03, 0}},
       1, 1, Rgba({0x030201FF})},
      {"8-bit palette of 3-byte entries under a 12-byte header",
       {.header_size = 12, .width = 1, .height = 1, .bits = 8, .palette = {0x000000, 0xABCDEF},
        .pixels = {1, 0, 0, 0}},
       1, 1, Rgba({0xABCDEFFF})},
  };
  for (const DecodeCase& c : cases) {
    // Puts the case's name into each failure message of this pass, which the checks below would
    // not show by themselves.
    SCOPED_TRACE(c.name);
    const std::optional<Image> image = Decode(MakeBmp(c.layout));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->rgba, c.expected);
  }
}

TEST(BmpDecoder, PixelCountsRowsFromTheTop) {
  const std::optional<Image> image = Decode(MakeBmp(
      {.width = 2, .height = 2, .bits = 24,
       .pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}}));
  ASSERT_TRUE(image.has_value());
  // The top right pixel is the last one stored: bytes 10, 11, 12 in B, G, R order come back as 12,
  // 11, 10.
  EXPECT_EQ(Bytes(image->Pixel(1, 0), image->Pixel(1, 0) + 4), Bytes({12, 11, 10, 255}));
  EXPECT_EQ(Bytes(image->Pixel(0, 1), image->Pixel(0, 1) + 4), Bytes({3, 2, 1, 255}));
}

TEST(BmpDecoder, AcceptsTheLongestSideAndRefusesOneMore) {
  // 1 bit per pixel keeps the files small while the pixel data really is present.
  auto line = [](std::int32_t width, std::int32_t height) {
    // A row is rounded up to whole 32-bit words: a width of 1 gives 4 bytes, a width of 33 gives
    // 8.
    const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const auto rows = static_cast<std::size_t>(std::abs(height));
    return MakeBmp({.width = width, .height = height, .bits = 1, .palette = {0, 0xFFFFFF},
                    .pixels = Bytes(stride * rows, 0xFF)});
  };
  EXPECT_TRUE(Decode(line(kMaxImageSide, 1)).has_value());
  // The sign of the height only tells the row order, so the limit applies to its absolute value.
  EXPECT_TRUE(Decode(line(1, -kMaxImageSide)).has_value());
  EXPECT_FALSE(Decode(line(kMaxImageSide + 1, 1)).has_value());
  EXPECT_FALSE(Decode(line(1, kMaxImageSide + 1)).has_value());
  EXPECT_FALSE(Decode(line(1, -kMaxImageSide - 1)).has_value());
}

TEST(BmpDecoder, RefusesHostileAndUnsupportedHeaders) {
  const Bytes valid = MakeBmp(Valid2x2());
  // If the base picture were refused too, the cases below would pass without testing anything.
  ASSERT_TRUE(Decode(valid).has_value());
  const struct {
    std::string name;
    Bytes file;
  } cases[] = {
      {"huge dimensions, pixels missing",
       MakeBmp(Valid2x2With([](BmpLayout& s) { s.width = s.height = kMaxImageSide; s.bits = 32; }))},
      {"lowest height", MakeBmp(Valid2x2With([](BmpLayout& s) {
         // -2147483648 has no positive counterpart in 32 bits, so negating it to get the row count
         // would overflow.
         s.height = std::numeric_limits<std::int32_t>::min();
       }))},
      {"negative width", MakeBmp(Valid2x2With([](BmpLayout& s) { s.width = -2; }))},
      {"zero height", MakeBmp(Valid2x2With([](BmpLayout& s) { s.height = 0; }))},
      {"pixel offset past the end", MakeBmp(Valid2x2With([](BmpLayout& s) {
         s.pixel_offset = 0xFFFFFFF0u;
       }))},
      {"pixel offset leaving the last row short", MakeBmp(Valid2x2With([](BmpLayout& s) {
         // The pixels start at 54; from 58 only 12 of their 16 bytes remain, which leaves the
         // second row 4 bytes for two pixels that take 6.
         s.pixel_offset = 14 + 40 + 4;
       }))},
      {"header size past the end", Patched(valid, 14, 0xFFFFFFFFu)},
      {"header size between the known ones", Patched(valid, 14, 20)},
      {"pixel offset inside the headers", MakeBmp(Valid2x2With([](BmpLayout& s) {
         s.pixel_offset = 14;
       }))},
      {"bit fields past the end", Patched(MakeBmp(Valid2x2With([](BmpLayout& s) {
         // The three masks would take 12 bytes after the 40-byte header, but only 8 bytes of
         // pixels follow it. The compression is patched in after the file is built, so that
         // MakeBmp still lays it out as an uncompressed one.
         s.bits = 16;
         s.pixels.resize(8);  // rows that fit, where the masks should have been
       })), 30, kBitfields)},
      {"run-length compression", MakeBmp(Valid2x2With([](BmpLayout& s) {
         s.bits = 8;
         s.compression = kRle8;
       }))},
      {"bit fields on 24 bits", MakeBmp(Valid2x2With([](BmpLayout& s) {
         s.compression = kBitfields;
         // The masks are well formed, which leaves the bit depth as the reason to refuse.
         s.masks = {0xFF0000, 0xFF00, 0xFF};
       }))},
      {"scattered mask bits", MakeBmp(Valid2x2With([](BmpLayout& s) {
         s.bits = 16;
         s.compression = kBitfields;
         // 0xF00F is two runs of four bits with a gap between them. The three masks share no bit,
         // so an overlap cannot be the reason for the refusal.
         s.masks = {0xF00F, 0x07E0, 0x0010};
       }))},
      {"2 bits per pixel", MakeBmp(Valid2x2With([](BmpLayout& s) { s.bits = 2; }))},
      {"0 bits per pixel", MakeBmp(Valid2x2With([](BmpLayout& s) { s.bits = 0; }))},
  };
  for (const auto& c : cases) EXPECT_FALSE(Decode(c.file).has_value()) << c.name;
}

TEST(BmpDecoder, RefusesEveryTruncation) {
  const Bytes file = MakeBmp({.width = 3, .height = 2, .bits = 8, .palette = {0xFF0000, 0x00FF00},
                              .pixels = Bytes(8, 1)});
  ASSERT_TRUE(Decode(file).has_value());
  // Starts at a size of 0 and stops one byte short of the whole file. That longest cut loses only
  // the padding byte of the last row, 3 pixels padded to 4, and must be refused as well.
  for (std::size_t size = 0; size < file.size(); ++size) {
    EXPECT_FALSE(DecodeImage(file.data(), size).has_value()) << size;
  }
}

}  // namespace
}  // namespace platform
