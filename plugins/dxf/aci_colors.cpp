#include "plugins/dxf/aci_colors.h"

#include <cmath>

namespace meshin {

namespace {

using Rgb = std::array<float, 3>;
using Table = std::array<Rgb, 256>;

// Rounds half up to four decimal places, as the colour table is published; the small bias keeps
// values like 0.40625 from falling just below the half through binary rounding.
float RoundToFourPlaces(double x) {
  return static_cast<float>(std::floor(x * 10000.0 + 0.5 + 1e-9) / 10000.0);
}

// The usual HSV to RGB conversion, hue in degrees.
Rgb HsvToRgb(double hue, double saturation, double value) {
  const double sector = hue / 60.0;
  const int i = static_cast<int>(std::floor(sector)) % 6;
  const double f = sector - std::floor(sector);
  const double p = value * (1.0 - saturation);
  const double q = value * (1.0 - saturation * f);
  const double t = value * (1.0 - saturation * (1.0 - f));
  double r = value, g = t, b = p;
  switch (i) {
    case 1: r = q, g = value, b = p; break;
    case 2: r = p, g = value, b = t; break;
    case 3: r = p, g = q, b = value; break;
    case 4: r = t, g = p, b = value; break;
    case 5: r = value, g = p, b = q; break;
    default: break;
  }
  return {RoundToFourPlaces(r), RoundToFourPlaces(g), RoundToFourPlaces(b)};
}

// Numbers 10 to 249 run through 24 hues in steps of 15 degrees, ten shades each: five values,
// each fully saturated (even numbers) and half saturated (odd numbers).
Rgb ShadedHue(int number) {
  static constexpr double kValues[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
  const double hue = 15.0 * ((number - 10) / 10);
  const double value = kValues[(number % 10) / 2];
  const double saturation = number % 2 == 0 ? 1.0 : 0.5;
  return HsvToRgb(hue, saturation, value);
}

Table BuildTable() {
  Table table{};
  const Rgb named[10] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},
                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.75f, 0.75f, 0.75f}};
  for (int n = 0; n < 10; ++n) table[n] = named[n];
  for (int n = 10; n < 250; ++n) table[n] = ShadedHue(n);
  for (int n = 250; n < 256; ++n) {
    const float grey = static_cast<float>(0.33 + 0.134 * (n - 250));
    table[n] = {grey, grey, grey};
  }
  return table;
}

}  // namespace

std::array<float, 3> ColorIndexToRgb(int number) {
  static const Table table = BuildTable();
  if (number < 1 || number > 255) number = 7;
  return table[static_cast<std::size_t>(number)];
}

}  // namespace meshin
