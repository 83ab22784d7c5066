// BMP written by hand: a 14-byte file header, a 40-byte info header and 24-bit BGR rows, bottom
// row first, each padded to a multiple of 4 bytes.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/image/format_encoders.h"

namespace platform::image_internal {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

void PutLe(std::vector<std::uint8_t>* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendHeaders(std::vector<std::uint8_t>* out, const Image& image, std::uint32_t pixels_size) {
  out->push_back('B');
  out->push_back('M');
  PutLe(out, kFileHeaderSize + kInfoHeaderSize + pixels_size, 4);
  PutLe(out, 0, 4);  // reserved
  PutLe(out, kFileHeaderSize + kInfoHeaderSize, 4);
  PutLe(out, kInfoHeaderSize, 4);
  PutLe(out, static_cast<std::uint32_t>(image.width), 4);
  PutLe(out, static_cast<std::uint32_t>(image.height), 4);  // positive: bottom row first
  PutLe(out, 1, 2);   // planes
  PutLe(out, 24, 2);  // bits per pixel
  PutLe(out, 0, 4);   // BI_RGB
  PutLe(out, pixels_size, 4);
  PutLe(out, kPixelsPerMetre, 4);
  PutLe(out, kPixelsPerMetre, 4);
  PutLe(out, 0, 4);  // colours used
  PutLe(out, 0, 4);  // colours important
}

}  // namespace

EncodedImage EncodeBmp(const Image& image, std::string* error) {
  const std::uint64_t row = static_cast<std::uint64_t>(image.width) * 3;
  const std::uint64_t stride = (row + 3) & ~std::uint64_t{3};
  const std::uint64_t pixels_size = stride * static_cast<std::uint64_t>(image.height);
  if (pixels_size > std::numeric_limits<std::uint32_t>::max() - kFileHeaderSize - kInfoHeaderSize) {
    *error = "The picture is too large for a BMP file";
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  out.reserve(kFileHeaderSize + kInfoHeaderSize + pixels_size);
  AppendHeaders(&out, image, static_cast<std::uint32_t>(pixels_size));
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* pixel = image.Pixel(x, y);
      out.insert(out.end(), {pixel[2], pixel[1], pixel[0]});
    }
    out.resize(out.size() + stride - row, 0);
  }
  return out;
}

}  // namespace platform::image_internal
