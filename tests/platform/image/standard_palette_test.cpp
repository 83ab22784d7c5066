/*
 * Checks the fixed 256-colour palette and the search for its nearest entry. The layout test pins
 * which colour belongs to which index, and the search test compares the fast lookup with an
 * exhaustive one.
 */
#include "platform/image/standard_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>

namespace platform {
namespace {

int SquaredDistance(const PaletteColour& c, int r, int g, int b) {
  return (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
}

TEST(StandardPalette, IsTheColourCubeThenFortyOtherGreys) {
  const auto& palette = StandardPalette();
  constexpr int kLevels[] = {0, 51, 102, 153, 204, 255};
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        // The index is a base-six number with red as the highest digit: levels 1, 2, 3 give 36 +
        // 12 + 3 = 51.
        const PaletteColour& c = palette[static_cast<std::size_t>(36 * r + 6 * g + b)];
        EXPECT_EQ(std::make_tuple(c.r, c.g, c.b),
                  std::make_tuple(kLevels[r], kLevels[g], kLevels[b]));
      }
    }
  }
  std::set<int> greys;
  int previous = 0;
  for (std::size_t i = 216; i < 256; ++i) {
    const PaletteColour& c = palette[i];
    EXPECT_TRUE(c.r == c.g && c.g == c.b) << i;
    EXPECT_GT(c.r, previous) << "greys rise: " << i;
    // The cube's own greys are the multiples of 51, so a remainder keeps these forty apart from
    // them.
    EXPECT_NE(c.r % 51, 0) << "not a cube grey: " << i;
    previous = c.r;
    greys.insert(c.r);
  }
  EXPECT_EQ(greys.size(), 40u);
}

// The fast search agrees with trying all 256 colours, over a grid of colours that crosses every
// boundary between cube levels and grey steps.
TEST(StandardPalette, NearestIndexIsTheNearestColour) {
  const auto& palette = StandardPalette();
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 3) {
        int best = SquaredDistance(palette[0], r, g, b);
        for (const PaletteColour& c : palette) best = std::min(best, SquaredDistance(c, r, g, b));
        const PaletteColour& found =
            palette[NearestPaletteIndex(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(b))];
        // Compares distances, not indices, because two entries can be equally near and either is a
        // right answer.
        ASSERT_EQ(SquaredDistance(found, r, g, b), best) << r << ", " << g << ", " << b;
      }
    }
  }
  // The grid above meets r = g = b only at multiples of 15, so all 256 greys are tried here.
  for (int v = 0; v < 256; ++v) {
    const auto level = static_cast<std::uint8_t>(v);
    const PaletteColour& grey = palette[NearestPaletteIndex(level, level, level)];
    EXPECT_LE(std::abs(grey.r - v), 3) << v;
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b) << v;
  }
}

}  // namespace
}  // namespace platform
