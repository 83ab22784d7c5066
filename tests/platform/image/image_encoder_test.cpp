/*
 * Checks that pictures written as BMP, PNG, JPEG and GIF read back as they should, and that
 * failures give a reason. Gradient and Flat make the input and Encode runs the encoder. BMP, PNG
 * and JPEG come back through DecodeImage or LoadImageFile and are measured with LargestDifference,
 * while GIF, which that decoder does not read, goes through DecodeGif and giflib. The later tests
 * cover how a file name settles the type, and what a failed save leaves on the disk.
 */
#include "platform/image/image_encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/image_decoder.h"
#include "platform/image/standard_palette.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture of odd width (BMP rows need padding) whose channels change smoothly, each pixel
// with a different alpha that every encoder must drop.
Image Gradient(int width = 37, int height = 23) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // At the default size no channel wraps: red ends at 40 + 4 * 36 = 184, green at 30 + 6 * 22
      // = 162, and blue falls to 200 - 72 - 66 = 62. Larger sizes do wrap in the cast to 8 bits,
      // which puts sharp edges into the picture, so a test with a small JPEG tolerance should keep
      // to the default.
      image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(40 + 4 * x),
                                           static_cast<std::uint8_t>(30 + 6 * y),
                                           static_cast<std::uint8_t>(200 - 2 * x - 3 * y),
                                           static_cast<std::uint8_t>(x * 7)});
    }
  }
  return image;
}

Image Flat(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Image image{width, height, {}};
  for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
  return image;
}

// A failed encode is recorded with its reason, yet the test goes on with an empty vector. A caller
// that indexes the result must therefore check its size first.
Bytes Encode(const Image& image, ImageFileType type, int jpeg_quality = 99) {
  std::string error;
  std::optional<Bytes> bytes = EncodeImage(image, type, {jpeg_quality}, &error);
  EXPECT_TRUE(bytes.has_value()) << error;
  return bytes.value_or(Bytes{});
}

// The largest difference of a colour channel between two pictures of the same size; the
// decoded alpha must be opaque.
int LargestDifference(const Image& expected, const Image& actual) {
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  // 256 is more than two 8-bit values can differ, so it exceeds any tolerance; returning here also
  // keeps the loop from reading past the shorter picture.
  if (actual.rgba.size() != expected.rgba.size()) return 256;
  int largest = 0;
  for (std::size_t i = 0; i < expected.rgba.size(); ++i) {
    // Alpha is compared with 255 instead of the expected picture's value, because Gradient's
    // varying alpha must not survive the encoding.
    if (i % 4 == 3) {
      EXPECT_EQ(actual.rgba[i], 255) << "alpha at pixel " << i / 4;
      continue;
    }
    // Both bytes are promoted to int before the subtraction, so a negative difference is kept and
    // abs sees it: 10 - 12 gives 2, not 254.
    largest = std::max(largest, std::abs(expected.rgba[i] - actual.rgba[i]));
  }
  return largest;
}

// A GIF read back with giflib: its size, its palette and one index per pixel.
struct DecodedGif {
  int width = 0, height = 0;
  std::vector<GifColorType> palette;
  Bytes indices;

  // The pixel's colour through the palette.
  PaletteColour At(int x, int y) const {
    // Indices are stored row by row from the top. Both lookups use at(), so a bad index throws and
    // fails the test instead of reading stray memory.
    const GifColorType& c = palette.at(indices.at(static_cast<std::size_t>(y * width + x)));
    return {c.Red, c.Green, c.Blue};
  }
};

// The read callback for giflib. UserData is the pointer given to DGifOpen, here a pair of the
// bytes and the position reached, which each call moves on. Near the end it returns fewer bytes
// than asked for, and 0 when none are left, which giflib takes as a failed read.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<std::pair<const Bytes*, std::size_t>*>(gif->UserData);
  const std::size_t left = source->first->size() - source->second;
  const std::size_t n = std::min(left, static_cast<std::size_t>(count));
  std::memcpy(out, source->first->data() + source->second, n);
  source->second += n;
  return static_cast<int>(n);
}

std::optional<DecodedGif> DecodeGif(const Bytes& bytes) {
  // Holds only a pointer to the caller's bytes. It must live until DGifCloseFile, since giflib
  // keeps its address.
  std::pair<const Bytes*, std::size_t> source{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
  if (gif == nullptr) return std::nullopt;
  std::optional<DecodedGif> decoded;
  // DGifSlurp reads the whole file at once. A file with several images counts as undecodable,
  // since the encoder is meant to write a single picture.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
    const SavedImage& image = gif->SavedImages[0];
    // An image's own palette goes before the one shared by the whole file, as the GIF format lays
    // down.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    // The palette and the indices are copied, because closing the file frees giflib's memory.
    decoded = DecodedGif{image.ImageDesc.Width, image.ImageDesc.Height,
                         std::vector<GifColorType>(map->Colors, map->Colors + map->ColorCount),
                         Bytes(image.RasterBits, image.RasterBits + image.ImageDesc.Width *
                                                                       image.ImageDesc.Height)};
  }
  // Reached whether or not the read worked, so the handle is freed on both paths; decoded is then
  // still empty after a failure.
  DGifCloseFile(gif, &error);
  return decoded;
}

// BMP and PNG keep every pixel; JPEG at the snapshot quality stays within a few levels on a
// smooth picture.
TEST(EncodeImage, RoundTripsThroughTheDecoders) {
  const Image image = Gradient();
  const struct {
    ImageFileType type;
    int tolerance;
  } cases[] = {{ImageFileType::Bmp, 0}, {ImageFileType::Png, 0}, {ImageFileType::Jpeg, 6}};
  for (const auto& c : cases) {
    const Bytes bytes = Encode(image, c.type);
    const std::optional<Image> decoded = DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value()) << static_cast<int>(c.type);
    EXPECT_LE(LargestDifference(image, *decoded), c.tolerance) << static_cast<int>(c.type);
  }
}

TEST(EncodeImage, BmpIsA24BitBottomUpBitmapWithPaddedRows) {
  const Bytes bmp = Encode(Flat(3, 2, 10, 20, 30), ImageFileType::Bmp);
  // A row of 3 pixels is 9 bytes padded to 12, so the file has 14 + 40 + 24 = 78 bytes. The ASSERT
  // also guards the fixed indices used below.
  ASSERT_EQ(bmp.size(), 14u + 40u + 2u * 12u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  // The comparison with a single byte holds only because the file is shorter than 256 bytes.
  EXPECT_EQ(bmp[2], bmp.size());      // file size (low byte)
  EXPECT_EQ(bmp[10], 54);             // pixel offset
  EXPECT_EQ(bmp[22], 2);              // positive height
  EXPECT_EQ(bmp[28], 24);             // bits per pixel
  // Each pixel is stored as B, G, R, so 10, 20, 30 turns into 30, 20, 10, and three zeros fill the
  // row.
  const Bytes row = {30, 20, 10, 30, 20, 10, 30, 20, 10, 0, 0, 0};
  EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.begin() + 66), row);
}

TEST(EncodeImage, JpegQualityIsApplied) {
  const Image image = Gradient(64, 64);
  EXPECT_LT(Encode(image, ImageFileType::Jpeg, 20).size(),
            Encode(image, ImageFileType::Jpeg, 99).size());
}

TEST(EncodeImage, GifHoldsTheStandardPaletteAndPaletteColoursExactly) {
  const Bytes bytes = Encode(Flat(64, 48, 255, 0, 0), ImageFileType::Gif);
  const std::optional<DecodedGif> gif = DecodeGif(bytes);
  ASSERT_TRUE(gif.has_value());
  EXPECT_EQ(gif->width, 64);
  EXPECT_EQ(gif->height, 48);
  // Must stop the test on a mismatch, since the loop below reads entries 0 to 255 without a check.
  ASSERT_EQ(gif->palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    const PaletteColour& expected = StandardPalette()[i];
    EXPECT_EQ(gif->palette[i].Red, expected.r) << i;
    EXPECT_EQ(gif->palette[i].Green, expected.g) << i;
    EXPECT_EQ(gif->palette[i].Blue, expected.b) << i;
  }
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const PaletteColour c = gif->At(x, y);
      // ASSERT instead of EXPECT, so that a wrong colour is reported once and not for each of the
      // 3072 pixels.
      ASSERT_EQ(c.r, 255);
      ASSERT_EQ(c.g, 0);
      ASSERT_EQ(c.b, 0);
    }
  }
}

// Each pixel of a picture holding palette colours and colours between them reads back as the
// palette colour nearest to it: itself for the palette's own.
TEST(EncodeImage, GifPixelsTakeTheNearestPaletteColourWithoutDithering) {
  // The first five colours are palette entries and must come back unchanged; the other five lie
  // between entries. 26, 26, 26 becomes 28, 28, 28, as that grey is 2 levels away and 17, 17, 17
  // is 9.
  const PaletteColour row[] = {{0, 0, 0},       {255, 255, 255}, {51, 204, 102}, {17, 17, 17},
                               {28, 28, 28},    {250, 5, 3},     {10, 200, 30},  {120, 121, 119},
                               {130, 60, 240},  {26, 26, 26}};
  // Follows the length of row, so a colour added there needs its counterpart in expected, which is
  // read with the same index.
  constexpr int kColumns = sizeof row / sizeof row[0];
  Image image{kColumns, 3, {}};
  // Three equal rows make dithering visible: spreading the rounding error to neighbours would
  // alter pixels further right or below, while here each row must give the same colours.
  for (int y = 0; y < 3; ++y) {
    for (const PaletteColour& c : row) image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, 255});
  }
  const std::optional<DecodedGif> gif = DecodeGif(Encode(image, ImageFileType::Gif));
  ASSERT_TRUE(gif.has_value());
  const PaletteColour expected[] = {{0, 0, 0},    {255, 255, 255}, {51, 204, 102},
                                    {17, 17, 17}, {28, 28, 28},    {255, 0, 0},
                                    {0, 204, 51}, {119, 119, 119}, {153, 51, 255},
                                    {28, 28, 28}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const PaletteColour c = gif->At(x, y);
      // Compared as int vectors so that a mismatch is printed as numbers; 8-bit values would
      // appear as characters.
      EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}),
                (std::vector<int>{expected[x].r, expected[x].g, expected[x].b}))
          << "column " << x << " row " << y;
    }
  }
}

TEST(EncodeImage, RefusesEmptyOrInconsistentPicturesAndUnknownTypes) {
  Image short_pixels = Flat(4, 4, 1, 2, 3);
  // Leaves 63 bytes where 4 * 4 pixels need 64, the smallest possible shortfall.
  short_pixels.rgba.pop_back();
  // A width of 70000 does not fit the 16-bit size fields of GIF and JPEG, whose largest value is
  // 65535.
  const struct {
    std::string name;
    Image image;
    ImageFileType type;
  } cases[] = {
      {"no pixels", Image{}, ImageFileType::Png},
      {"negative width", Image{-1, 1, {}}, ImageFileType::Bmp},
      {"rgba too short", short_pixels, ImageFileType::Gif},
      {"unknown type", Flat(2, 2, 0, 0, 0), ImageFileType::Unknown},
      {"too wide for GIF", Flat(70000, 1, 0, 0, 0), ImageFileType::Gif},
      {"too wide for JPEG", Flat(70000, 1, 0, 0, 0), ImageFileType::Jpeg},
  };
  for (const auto& c : cases) {
    // A new string for each case, so a message from an earlier refusal cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(EncodeImage(c.image, c.type, {}, &error).has_value()) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

// An extension that is present decides even when it is unknown: .tif gives Unknown and does not
// fall back to the default type. Only the last part of the path counts, so the dot in /a/b.c/snap
// is no extension and .gif is appended. The path's own spelling and case are kept.
TEST(ResolveImageFileName, TakesTheTypeFromTheExtensionWhateverItsCase) {
  const struct {
    std::string path;
    ImageFileType default_type;
    std::string expected_path;
    ImageFileType expected_type;
  } cases[] = {
      {"snap.bmp", ImageFileType::Png, "snap.bmp", ImageFileType::Bmp},
      {"snap.GIF", ImageFileType::Bmp, "snap.GIF", ImageFileType::Gif},
      {"snap.jpg", ImageFileType::Bmp, "snap.jpg", ImageFileType::Jpeg},
      {"snap.JPEG", ImageFileType::Bmp, "snap.JPEG", ImageFileType::Jpeg},
      {"/a/b.c/snap.Png", ImageFileType::Bmp, "/a/b.c/snap.Png", ImageFileType::Png},
      {"snap.tif", ImageFileType::Bmp, "snap.tif", ImageFileType::Unknown},
      {"snap.", ImageFileType::Bmp, "snap.", ImageFileType::Unknown},
      // Without an extension the default type's is appended.
      {"snap", ImageFileType::Jpeg, "snap.jpg", ImageFileType::Jpeg},
      {"/a/b.c/snap", ImageFileType::Gif, "/a/b.c/snap.gif", ImageFileType::Gif},
      {"snap", ImageFileType::Unknown, "snap", ImageFileType::Unknown},
  };
  for (const auto& c : cases) {
    const ImageFileName resolved = ResolveImageFileName(c.path, c.default_type);
    EXPECT_EQ(resolved.path, c.expected_path) << c.path;
    EXPECT_EQ(resolved.type, c.expected_type) << c.path;
  }
}

TEST(SaveImageFile, WritesAFileTheDecoderReadsAndReportsAFolderThatIsMissing) {
  CTempFolder folder;
  const Image image = Gradient();
  const std::string path = (folder.Path() / "snap.png").string();
  std::string error;
  ASSERT_TRUE(SaveImageFile(image, path, ImageFileType::Png, {}, &error)) << error;
  const std::optional<Image> loaded = LoadImageFile(path);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(LargestDifference(image, *loaded), 0);

  // The parent folder does not exist. The save must not create it, and the message has to name
  // both the path and the system's reason.
  const std::string missing = (folder.Path() / "no such folder" / "snap.bmp").string();
  EXPECT_FALSE(SaveImageFile(image, missing, ImageFileType::Bmp, {}, &error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A disk that fills up halfway through the picture: the snapshot saved before stays whole, no
// part of the new one is left, and the failure is reported.
TEST(SaveImageFile, AFullDiskLeavesTheEarlierPictureAsItWas) {
  CTempFolder folder;
  const std::string path = (folder.Path() / "snap.bmp").string();
  std::string error;
  // The first picture takes 14 + 40 + 8 * 24 = 246 bytes and is saved before any limit applies.
  ASSERT_TRUE(SaveImageFile(Flat(8, 8, 255, 0, 0), path, ImageFileType::Bmp, {}, &error)) << error;
  const std::uintmax_t earlierSize = std::filesystem::file_size(path);
  // The second picture needs 54 + 100 * 600 = 60054 bytes, so its write breaks off at 4096. The
  // answer tells the outcomes apart: 0 is a failure with the expected reason, 1 a save that
  // succeeded, 2 a failure with another message.
  const int answer = RunUnderFileSizeLimit(4096, [&] {
    std::string text;
    if (SaveImageFile(Gradient(200, 100), path, ImageFileType::Bmp, {}, &text)) return 1;
    return text.find(std::strerror(EFBIG)) != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(answer, 0) << "the save did not fail with the reason";
  const std::optional<Image> kept = LoadImageFile(path);
  ASSERT_TRUE(kept.has_value());
  // The old picture must still decode to the same red pixels; the size check after it would also
  // notice bytes added behind them.
  EXPECT_EQ(LargestDifference(Flat(8, 8, 255, 0, 0), *kept), 0);
  EXPECT_EQ(std::filesystem::file_size(path), earlierSize);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "a temporary was left";
}

}  // namespace
}  // namespace platform
