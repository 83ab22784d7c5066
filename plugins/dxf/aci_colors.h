// The AutoCAD colour index: the 255 numbered colours DXF layers and entities are drawn in.
#pragma once

#include <array>

namespace meshin {

// The red, green and blue (0..1) of a colour number; numbers outside 1..255 (0 "by block",
// negative for a layer switched off, 256 "by layer") are drawn white, as number 7.
std::array<float, 3> ColorIndexToRgb(int number);

}  // namespace meshin
