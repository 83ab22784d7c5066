// Builders of small image files for the decoder tests, so each test shows the exact bytes or
// samples it decodes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace platform::test {

using Bytes = std::vector<std::uint8_t>;

// RGBA bytes from pixels written 0xRRGGBBAA, in row order.
Bytes Rgba(std::initializer_list<std::uint32_t> pixels);

// A chunk placed between IHDR and IDAT (PLTE, tRNS, ...).
struct PngChunk {
  std::string type;
  Bytes data;
};

// A PNG with the given header fields whose rows hold `samples` packed as PNG stores them (each
// row already padded to whole bytes); the filter bytes and the compression are added here.
Bytes MakePng(int width, int height, int bit_depth, int colour_type, const Bytes& samples,
              const std::vector<PngChunk>& chunks = {});

// A JPEG compressed by libjpeg from `components` (1 grey, 3 RGB, 4 CMYK) samples per pixel.
Bytes MakeJpeg(int width, int height, int components, const Bytes& samples,
               bool progressive = false);

// A JPEG of one flat colour (one sample for grey, three for RGB).
Bytes MakeFlatJpeg(int width, int height, const Bytes& colour, bool progressive = false);

// The fields of a bitmap's headers; MakeBmp writes them in little-endian order.
struct BmpLayout {
  std::uint32_t header_size = 40;  // 12, 40, 108 or 124
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative for top-down rows
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> masks = {};  // in a 108/124-byte header, else right after the header
  std::vector<std::uint32_t> palette = {};  // 0xRRGGBB entries
  std::uint32_t colours_used = 0;
  Bytes pixels = {};  // the rows exactly as stored, padding included
  std::optional<std::uint32_t> pixel_offset = {};  // instead of the offset of `pixels`
};

// The bitmap file `layout` describes.
Bytes MakeBmp(const BmpLayout& layout);

}  // namespace platform::test
