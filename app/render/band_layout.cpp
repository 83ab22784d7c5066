#include "app/render/band_layout.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

std::wstring EncodeBandLayout(const std::vector<RebarBand>& bands) {
  std::wstring text;
  for (const RebarBand& band : bands) {
    wchar_t entry[64];
    std::swprintf(entry, std::size(entry), L"%d,%d,%x|", band.id, band.width, band.style);
    text += entry;
  }
  return text;
}

namespace {

// The next entry after position, as a tokenizer splits at "|": separators before it are skipped;
// empty at the end of the text.
std::wstring NextEntry(std::wstring_view text, std::size_t& position) {
  while (position < text.size() && text[position] == L'|') ++position;
  const std::size_t end = std::min(text.find(L'|', position), text.size());
  std::wstring entry(text.substr(position, end - position));
  position = end;
  return entry;
}

// Moves the band with that id to position i; nothing when no band has it.
void MoveBandTo(std::vector<RebarBand>& bands, int id, std::size_t i) {
  const auto found = std::find_if(bands.begin(), bands.end(), [id](const RebarBand& band) { return band.id == id; });
  if (found == bands.end()) return;
  const RebarBand band = *found;
  bands.erase(found);
  bands.insert(bands.begin() + static_cast<std::ptrdiff_t>(i), band);
}

}  // namespace

void ApplyBandLayout(std::wstring_view text, std::vector<RebarBand>& bands) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::wstring entry = NextEntry(text, position);
    if (entry.empty()) break;
    int id = 0;
    int width = 0;
    unsigned style = 0;
    if (std::swscanf(entry.c_str(), L"%d,%d,%x", &id, &width, &style) != 3) continue;
    MoveBandTo(bands, id, i);
    bands[i].width = width;
    bands[i].style = (bands[i].style & ~(kBandBreak | kBandHidden)) | style;
  }
}
