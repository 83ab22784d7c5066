#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image/image_decoder.h"
#include "tests/platform/image/image_fixtures.h"

namespace platform {
namespace {

using test::Bytes;
using test::MakeFlatJpeg;
using test::MakeJpeg;

std::optional<Image> Decode(const Bytes& file) { return DecodeImage(file.data(), file.size()); }

// Every pixel within 3 of `colour` (lossy compression) and fully opaque.
void ExpectFlat(const Image& image, const Bytes& colour) {
  for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      ASSERT_LE(std::abs(image.rgba[at + c] - colour[c]), 3)
          << "pixel " << at / 4 << " channel " << c;
    }
    ASSERT_EQ(image.rgba[at + 3], 255) << "pixel " << at / 4;
  }
}

// The offset of the first marker `code` after the start marker.
std::size_t FindMarker(const Bytes& file, std::uint8_t code) {
  for (std::size_t at = 2; at + 1 < file.size(); ++at) {
    if (file[at] == 0xFF && file[at + 1] == code) return at;
  }
  ADD_FAILURE() << "no marker " << int{code};
  return 0;
}

TEST(JpegDecoder, DecodesFlatColourAndGrey) {
  // 17x9 is not a whole number of 16x16 blocks: the edges must be cropped, not padded.
  const std::optional<Image> colour = Decode(MakeFlatJpeg(17, 9, {200, 100, 50}));
  ASSERT_TRUE(colour.has_value());
  EXPECT_EQ(colour->width, 17);
  EXPECT_EQ(colour->height, 9);
  ASSERT_EQ(colour->rgba.size(), 17u * 9 * 4);
  ExpectFlat(*colour, {200, 100, 50});

  const std::optional<Image> grey = Decode(MakeFlatJpeg(5, 3, {90}));
  ASSERT_TRUE(grey.has_value());
  EXPECT_EQ(grey->width, 5);
  ASSERT_EQ(grey->rgba.size(), 5u * 3 * 4);
  ExpectFlat(*grey, {90, 90, 90});
}

TEST(JpegDecoder, DecodesProgressiveButRefusesEndlessScans) {
  const Bytes file = MakeFlatJpeg(16, 16, {30, 60, 90}, /*progressive=*/true);
  const std::optional<Image> image = Decode(file);
  ASSERT_TRUE(image.has_value());
  ExpectFlat(*image, {30, 60, 90});

  // The first scan repeated a thousand times: libjpeg only warns about such a progression, and a
  // large hostile picture made this way keeps it busy for minutes.
  const std::size_t scan = FindMarker(file, 0xDA);
  std::size_t scan_end = scan + 2 + (file[scan + 2] << 8 | file[scan + 3]);
  while (!(file[scan_end] == 0xFF && file[scan_end + 1] != 0 &&
           (file[scan_end + 1] < 0xD0 || file[scan_end + 1] > 0xD7))) {
    ++scan_end;
  }
  Bytes endless(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(scan_end));
  for (int i = 0; i < 1000; ++i) {
    endless.insert(endless.end(), file.begin() + static_cast<std::ptrdiff_t>(scan),
                   file.begin() + static_cast<std::ptrdiff_t>(scan_end));
  }
  endless.insert(endless.end(), file.begin() + static_cast<std::ptrdiff_t>(scan_end), file.end());
  EXPECT_FALSE(Decode(endless).has_value());
}

TEST(JpegDecoder, KeepsWhereColoursAre) {
  // Left half red, right half blue: catches rows or channels written to the wrong place.
  Bytes samples;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Bytes pixel = x < 8 ? Bytes{255, 0, 0} : Bytes{0, 0, 255};
      samples.insert(samples.end(), pixel.begin(), pixel.end());
    }
  }
  const std::optional<Image> image = Decode(MakeJpeg(16, 16, 3, samples));
  ASSERT_TRUE(image.has_value());
  for (int y : {0, 15}) {
    EXPECT_GE(image->Pixel(2, y)[0], 240);
    EXPECT_LE(image->Pixel(2, y)[2], 15);
    EXPECT_LE(image->Pixel(13, y)[0], 15);
    EXPECT_GE(image->Pixel(13, y)[2], 240);
  }
}

TEST(JpegDecoder, RefusesCmykAndDamagedHeaders) {
  EXPECT_FALSE(Decode(MakeFlatJpeg(8, 8, {0, 255, 255, 0})).has_value()) << "CMYK";

  Bytes no_height = MakeFlatJpeg(8, 8, {1, 2, 3});
  const std::size_t frame = FindMarker(no_height, 0xC0);
  no_height[frame + 5] = no_height[frame + 6] = 0;
  EXPECT_FALSE(Decode(no_height).has_value()) << "zero height";

  Bytes ended_early = MakeFlatJpeg(32, 32, {1, 2, 3});
  const std::size_t scan = FindMarker(ended_early, 0xDA);
  ended_early.insert(ended_early.begin() + static_cast<std::ptrdiff_t>(scan + 20), {0xFF, 0xD9});
  EXPECT_FALSE(Decode(ended_early).has_value()) << "end marker inside the scan";
}

TEST(JpegDecoder, RefusesEveryTruncation) {
  const Bytes file = MakeFlatJpeg(16, 16, {10, 200, 30});
  ASSERT_TRUE(Decode(file).has_value());
  for (std::size_t size = 0; size < file.size(); ++size) {
    EXPECT_FALSE(DecodeImage(file.data(), size).has_value()) << size;
  }
}

}  // namespace
}  // namespace platform
