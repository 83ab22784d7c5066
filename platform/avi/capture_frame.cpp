#include "platform/avi/capture_frame.h"

#include <limits>

namespace platform {
namespace {

constexpr int kCaptureBits = 32;

// Where the picture's row y (counted from the top) starts in a capture: bottom-up storage puts
// the top row last.
std::size_t CaptureRowOffset(int width, int height, int y) {
  return static_cast<std::size_t>(height - 1 - y) * BitmapStride(width, kCaptureBits);
}

}  // namespace

std::size_t BitmapStride(int width, int bit_count) {
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(bit_count / 8);
  return ((row - 1) & ~static_cast<std::size_t>(3)) + 4;
}

BitmapInfoHeader MakeCaptureHeader(int width, int height) {
  BitmapInfoHeader header;
  header.width = width;
  header.height = height;
  header.bit_count = kCaptureBits;
  if (width <= 0 || height <= 0) return header;
  const std::size_t bytes = BitmapStride(width, kCaptureBits) * static_cast<std::size_t>(height);
  if (bytes <= std::numeric_limits<std::uint32_t>::max()) {
    header.size_image = static_cast<std::uint32_t>(bytes);
  }
  return header;
}

void CopyRgbaToCapture(const std::uint8_t* rgba, int width, int height, std::uint8_t* capture) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src =
        rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    std::uint8_t* dst = capture + CaptureRowOffset(width, height, y);
    // The fourth byte is opaque alpha: players that read 32-bit frames as BGRA (FFmpeg's among
    // them) would show a 0 there as a fully transparent picture.
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
      dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 0xFF;
    }
  }
}

void CopyCaptureToRgba(const std::uint8_t* capture, int width, int height, std::uint8_t* rgba) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = capture + CaptureRowOffset(width, height, y);
    std::uint8_t* dst = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
      dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 255;
    }
  }
}

}  // namespace platform
