/*
 * Copies a picture into rows of 32-bit or 16-bit texels, scaling by nearest-lower sampling where
 * the sizes differ. CopyFrame rejects empty sizes and picks the texel type with its matching
 * converter. CopyRows then walks the target rows, and CopyRow fills each through a column table
 * that is shared by the whole frame.
 */
#include "platform/video/frame_copy.h"

#include <vector>

namespace platform::video {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t Opaque(std::uint32_t argb) { return argb | kOpaque; }

// The source column of every target column, built once per frame rather than divided per texel.
std::vector<std::uint32_t> SourceColumns(std::uint32_t sourceWidth, std::uint32_t width) {
  std::vector<std::uint32_t> columns(width);
  for (std::uint32_t x = 0; x < width; ++x) {
    // The product is taken in 64 bits so it cannot wrap, and rounding down keeps each index below
    // sourceWidth: 2 columns stretched to 4 give 0, 0, 1, 1.
    columns[x] = static_cast<std::uint32_t>(std::uint64_t{x} * sourceWidth / width);
  }
  return columns;
}

// Writes one target row from one source row through the column table (empty: same width).
template <typename Texel, typename Convert>
void CopyRow(const std::uint32_t* source, const std::vector<std::uint32_t>& columns, std::uint32_t width,
             Texel* target, Convert convert) {
  if (columns.empty()) {
    for (std::uint32_t x = 0; x < width; ++x) target[x] = convert(source[x]);
    return;
  }
  for (std::uint32_t x = 0; x < width; ++x) target[x] = convert(source[columns[x]]);
}

template <typename Texel, typename Convert>
void CopyRows(const VideoFrame& frame, std::uint32_t width, std::uint32_t height, void* bits, std::uint32_t pitch,
              Convert convert) {
  const auto sourceWidth = static_cast<std::uint32_t>(frame.width);
  const auto sourceHeight = static_cast<std::uint32_t>(frame.height);
  // Both dimensions must match; if only the height differs, the table is still built and maps each
  // column to itself.
  const bool sameSize = sourceWidth == width && sourceHeight == height;
  const std::vector<std::uint32_t> columns = sameSize ? std::vector<std::uint32_t>{}
                                                      : SourceColumns(sourceWidth, width);
  // Pitch counts bytes, so the row pointer steps in bytes and any padding after the last texel
  // stays untouched.
  auto* row = static_cast<std::uint8_t*>(bits);
  for (std::uint32_t y = 0; y < height; ++y, row += pitch) {
    // Frames are stored top row first, like the texture, so row y samples row y (scaled).
    const std::uint32_t sourceY = sameSize ? y : static_cast<std::uint32_t>(std::uint64_t{y} * sourceHeight / height);
    CopyRow(frame.Row(static_cast<int>(sourceY)), columns, width, reinterpret_cast<Texel*>(row), convert);
  }
}

}  // namespace

std::uint16_t ToA1R5G5B5(std::uint32_t argb) {
  const std::uint32_t red = (argb >> 16) & 0xFF;
  const std::uint32_t green = (argb >> 8) & 0xFF;
  const std::uint32_t blue = argb & 0xFF;
  // Each channel keeps its top five bits and the incoming alpha is ignored: 0xFFFF8040 gives 31,
  // 16 and 8, packed as 0xFE08.
  return static_cast<std::uint16_t>(0x8000u | (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
}

void CopyFrame(const VideoFrame& frame, TexelFormat format, std::uint32_t width, std::uint32_t height, void* bits,
               std::uint32_t pitch) {
  // Checked before CopyRows casts the frame's signed sizes to unsigned, where a negative one would
  // become huge.
  if (width == 0 || height == 0 || frame.width <= 0 || frame.height <= 0) return;
  if (format == TexelFormat::A8R8G8B8) {
    CopyRows<std::uint32_t>(frame, width, height, bits, pitch, Opaque);
  } else {
    CopyRows<std::uint16_t>(frame, width, height, bits, pitch, ToA1R5G5B5);
  }
}

}  // namespace platform::video
