// The picture every decoder produces: plain 8-bit RGBA, so the graphics layer uploads one layout
// whatever the file held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// An 8-bit RGBA picture, rows stored top row first, 4 bytes per pixel (R, G, B, A), no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4

  // The pixel at (x, y), y counted from the top; (x, y) must lie inside the picture.
  const std::uint8_t* Pixel(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) * 4;
  }
};

}  // namespace platform
