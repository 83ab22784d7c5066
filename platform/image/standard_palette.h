// The 256 colours a picture is reduced to for GIF: a 6 x 6 x 6 cube (each channel 0, 51, 102,
// 153, 204 or 255) followed by the 40 greys between, so that a grey level is never more than
// three steps from the nearest one. Pixels take the nearest colour; there is no dithering, so a
// flat area stays flat.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct PaletteColour {
  std::uint8_t r, g, b;
};

// The palette: entry 36r + 6g + b of the cube for levels r, g, b in 0..5, then the greys.
const std::array<PaletteColour, 256>& StandardPalette();

// The index of the palette colour nearest to (r, g, b) in RGB distance.
std::uint8_t NearestPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace platform
