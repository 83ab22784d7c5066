// The layout of the render frame's tool-bar row as the settings keep it: for each band in order
// its id, width and style bits, written "%d,%d,%x|". Loading applies a saved text to the bands the
// frame has now, position by position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Band styles the layout keeps (the bits of the rebar band style).
inline constexpr unsigned kBandBreak = 0x1;      // the band starts a new row
inline constexpr unsigned kBandChildEdge = 0x4;  // an edge above and below the band's control
inline constexpr unsigned kBandHidden = 0x8;     // the band is not shown

struct RebarBand {
  int id = 0;
  int width = 0;       // pixels
  unsigned style = 0;  // kBand... bits

  friend bool operator==(const RebarBand&, const RebarBand&) = default;
};

// "%d,%d,%x|" for every band, in order.
std::wstring EncodeBandLayout(const std::vector<RebarBand>& bands);

// Applies a saved layout: the entry at position i moves the band with its id to position i and
// gives the band that then stands there its width and style (a break or hidden bit only from the
// text). An entry naming no band still gives its width and style to the band at its position; an
// entry that does not read leaves that position as it is; an empty entry ends the text.
void ApplyBandLayout(std::wstring_view text, std::vector<RebarBand>& bands);
