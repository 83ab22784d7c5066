// One decoded picture of a video and the time units its positions are given in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::video {

// Positions and durations count 100 ns units, as the script's stepping does.
inline constexpr std::int64_t kUnitsPerSecond = 10'000'000;

// A picture as 0xAARRGGBB values, rows top first, no padding.
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height
  std::int64_t position = 0;          // presentation time, 100 ns units, rounded down

  // The row y counted from the top; y must lie inside the picture.
  const std::uint32_t* Row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
};

}  // namespace platform::video
