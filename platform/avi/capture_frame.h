// The picture one capture holds: a device-independent bitmap of 32-bit BGRA pixels (alpha 255),
// rows stored bottom row first, described by a 40-byte bitmap header. The AVI stream's format and
// every frame written to it use this layout, and snapshots are made from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The biCompression value of uncompressed pixels.
inline constexpr std::uint32_t kBiRgb = 0;

// The fields of a 40-byte BITMAPINFOHEADER, in file order.
struct BitmapInfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: rows stored bottom row first
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t size_image = 0;  // height x stride bytes
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t colours_important = 0;
};

// The bytes of one row of `width` pixels of `bit_count` bits, rounded up to a multiple of 4.
std::size_t BitmapStride(int width, int bit_count);

// The header of a capture of width x height pixels (32-bit BI_RGB); size_image is 0 when a side
// is not positive or the picture would not fit a 32-bit size.
BitmapInfoHeader MakeCaptureHeader(int width, int height);

// Copies an RGBA picture (rows top row first) into capture layout: BGR and alpha 255, bottom row
// first.
// `capture` holds height x stride bytes.
void CopyRgbaToCapture(const std::uint8_t* rgba, int width, int height, std::uint8_t* capture);

// Copies a capture back into an RGBA picture, rows top row first, alpha 255.
void CopyCaptureToRgba(const std::uint8_t* capture, int width, int height, std::uint8_t* rgba);

}  // namespace platform
