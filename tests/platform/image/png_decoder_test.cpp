/*
 * Decodes small PNG files built in memory and compares them with exact RGBA bytes, since PNG is
 * lossless, or expects no image at all. The damaged files differ from valid ones in a chosen
 * detail, and the truncation test cuts a file that is first shown to decode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/image_decoder.h"
#include "tests/platform/image/image_fixtures.h"

namespace platform {
namespace {

using test::Bytes;
using test::MakePng;
using test::PngChunk;
using test::Rgba;

// The colour type codes of the PNG header; MakePng derives the samples per pixel from them.
constexpr int kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6;

std::optional<Image> Decode(const Bytes& file) { return DecodeImage(file.data(), file.size()); }

// Its four pixels have four different alphas, FF, 80, 00 and 40, so lost or premultiplied alpha
// would show.
Bytes TwoByTwoRgba() {
  return MakePng(2, 2, 8, kRgbAlpha,
                 {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x80,
                  0x00, 0x00, 0xFF, 0x00, 0x10, 0x20, 0x30, 0x40});
}

TEST(PngDecoder, ConvertsEveryColourTypeToRgba8) {
  // Packed samples start at the high bits: 0x01 0x20 holds the 4-bit indices 0, 1, 2 and padding,
  // and index 2 is opaque because tRNS has no entry for it. Samples of 16 bits come out as their
  // high byte here, 0x1234 as 0x12. The colour key must match exactly, so red 0x11 instead of 0x10
  // stays opaque.
  const struct {
    std::string name;
    Bytes file;
    int width;
    Bytes expected;
  } cases[] = {
      {"RGBA, alpha kept as is", TwoByTwoRgba(), 2,
       Rgba({0xFF0000FF, 0x00FF0080, 0x0000FF00, 0x10203040})},
      {"4-bit palette with tRNS for the first two entries",
       MakePng(3, 1, 4, kPalette, {0x01, 0x20},
               {{"PLTE", {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}}, {"tRNS", {0xFF, 0x80}}}),
       3, Rgba({0xFF0000FF, 0x00FF0080, 0x0000FFFF})},
      {"8-bit grey", MakePng(3, 1, 8, kGrey, {0x00, 0x80, 0xFF}), 3,
       Rgba({0x000000FF, 0x808080FF, 0xFFFFFFFF})},
      {"1-bit grey", MakePng(3, 1, 1, kGrey, {0b10100000}), 3,
       Rgba({0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF})},
      {"grey with alpha", MakePng(2, 1, 8, kGreyAlpha, {0x40, 0xFF, 0xC0, 0x20}), 2,
       Rgba({0x404040FF, 0xC0C0C020})},
      {"16-bit grey scaled to 8 bits, not brightened as linear light",
       MakePng(3, 1, 16, kGrey, {0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF}), 3,
       Rgba({0x000000FF, 0x808080FF, 0xFFFFFFFF})},
      {"16-bit RGB", MakePng(1, 1, 16, kRgb, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}), 1,
       Rgba({0x12569AFF})},
      {"RGB with a tRNS colour key",
       MakePng(2, 1, 8, kRgb, {0x10, 0x20, 0x30, 0x11, 0x20, 0x30},
               {{"tRNS", {0x00, 0x10, 0x00, 0x20, 0x00, 0x30}}}),
       2, Rgba({0x10203000, 0x112030FF})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Image> image = Decode(c.file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.width);
    // Height follows from the expected bytes: 16 bytes are 4 pixels, and at width 2 that is 2
    // rows.
    EXPECT_EQ(image->height, static_cast<int>(c.expected.size() / 4) / c.width);
    EXPECT_EQ(image->rgba, c.expected);
  }
}

TEST(PngDecoder, RefusesDamagedAndOversizedFiles) {
  Bytes bad_crc = TwoByTwoRgba();
  // IEND takes the last 12 bytes and the IDAT checksum the 4 before it, so 18 from the end is the
  // second-last data byte. The stored checksum is left as it was and no longer matches.
  bad_crc[bad_crc.size() - 12 - 6] ^= 0x01;  // inside the IDAT data
  // The oversized row has just enough bytes for its 1-bit pixels, so its width is the only thing
  // wrong with it.
  const struct {
    std::string name;
    Bytes file;
  } cases[] = {
      {"IDAT checksum mismatch", bad_crc},
      {"wider than the longest side", MakePng(kMaxImageSide + 1, 1, 1, kGrey,
                                              Bytes((kMaxImageSide + 8) / 8, 0xFF))},
      {"zero width", MakePng(0, 1, 8, kGrey, {})},
      {"bit depth 3", MakePng(1, 1, 3, kRgb, {0, 0})},
      {"palette colour type without PLTE", MakePng(1, 1, 8, kPalette, {0})},
      {"fewer rows than the header says", MakePng(2, 4, 8, kGrey, {1, 2, 3, 4})},
  };
  for (const auto& c : cases) EXPECT_FALSE(Decode(c.file).has_value()) << c.name;
}

TEST(PngDecoder, RefusesEveryTruncationOfTheImageData) {
  // A file cut only in its closing 12-byte IEND chunk still holds every pixel, and is accepted.
  const Bytes file = TwoByTwoRgba();
  ASSERT_TRUE(Decode(file).has_value());
  // The longest prefix tried lacks only the last byte of the IDAT checksum.
  for (std::size_t size = 0; size < file.size() - 12; ++size) {
    EXPECT_FALSE(DecodeImage(file.data(), size).has_value()) << size;
  }
}

}  // namespace
}  // namespace platform
