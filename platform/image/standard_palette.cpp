#include "platform/image/standard_palette.h"

namespace platform {
namespace {

constexpr int kCubeStep = 51;      // 255 / 5: six levels per channel
constexpr int kGreySteps = 45;     // grey levels 255 * i / 45; every ninth is a cube grey
constexpr int kCubeColours = 216;

int GreyLevel(int i) { return (255 * i + kGreySteps / 2) / kGreySteps; }

std::array<PaletteColour, 256> MakePalette() {
  std::array<PaletteColour, 256> palette{};
  for (int i = 0; i < kCubeColours; ++i) {
    palette[i] = {static_cast<std::uint8_t>(i / 36 * kCubeStep),
                  static_cast<std::uint8_t>(i / 6 % 6 * kCubeStep),
                  static_cast<std::uint8_t>(i % 6 * kCubeStep)};
  }
  int next = kCubeColours;
  for (int i = 0; i <= kGreySteps; ++i) {
    if (i % 9 == 0) continue;  // already in the cube
    const auto level = static_cast<std::uint8_t>(GreyLevel(i));
    palette[next++] = {level, level, level};
  }
  return palette;
}

int SquaredDistance(const PaletteColour& c, int r, int g, int b) {
  return (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
}

// The palette index of grey step i (0..45).
int GreyIndex(int i) {
  if (i % 9 == 0) return (i / 9) * (36 + 6 + 1);  // the cube's grey (l, l, l)
  return kCubeColours + i - (i / 9 + 1);           // skipping the cube greys before it
}

}  // namespace

const std::array<PaletteColour, 256>& StandardPalette() {
  static const std::array<PaletteColour, 256> palette = MakePalette();
  return palette;
}

std::uint8_t NearestPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto& palette = StandardPalette();
  // In the cube the channels are independent: the nearest level of each.
  const auto level = [](int v) { return (v + kCubeStep / 2) / kCubeStep; };
  int best = level(r) * 36 + level(g) * 6 + level(b);
  int best_distance = SquaredDistance(palette[best], r, g, b);
  // Among the greys the nearest is the one nearest to the mean of the channels; the rounded
  // levels make it one of three neighbouring steps.
  const int mean_step = ((r + g + b) * kGreySteps + 3 * 255 / 2) / (3 * 255);
  for (int step = mean_step - 1; step <= mean_step + 1; ++step) {
    if (step < 0 || step > kGreySteps) continue;
    const int index = GreyIndex(step);
    const int distance = SquaredDistance(palette[index], r, g, b);
    if (distance < best_distance) best = index, best_distance = distance;
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace platform
