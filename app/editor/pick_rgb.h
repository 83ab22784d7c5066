// Pick RGB: reads an RGB(...) colour written in the selection, lets the user choose a colour
// starting from it, and writes the choice back as RGB(...), keeping a fourth (alpha) component.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CEditorCtrl;
class QWidget;

// The numbers of an RGB(...) text: none, three (red, green, blue) or four (and alpha).
struct RgbText {
  int count = 0;
  double components[4] = {0, 0, 0, 255};
};

// Reads "RGB ( r , g , b , a )" or "RGB ( r , g , b )" from the start of the text; blanks in the
// pattern stand for any run of white space, including none. The decimal point is always '.'.
RgbText ReadRgbText(std::wstring_view text);
// The colour the dialog starts with, 0x00BBGGRR: each component truncated toward zero and cut to
// its low 8 bits (300 gives 44, -2 gives 254).
std::uint32_t StartColour(const RgbText& rgb);
// "RGB(%d, %d, %d)", or "RGB(%d, %d, %d, %g)" with the alpha that was read.
std::wstring FormatRgb(std::uint32_t colour, const RgbText& rgb);

// The colour dialog: the chosen 0x00BBGGRR colour, or nothing when it was cancelled.
using ColourDialogFunction = std::function<std::optional<std::uint32_t>(QWidget* owner, std::uint32_t start)>;
// Replaces the platform's colour dialog (the tests answer for the user); null restores it.
void SetColourDialogFunction(ColourDialogFunction dialog);
// Runs the colour dialog (or its replacement) starting from a 0x00BBGGRR colour.
std::optional<std::uint32_t> ChooseColour(QWidget* owner, std::uint32_t start);

// Runs Pick RGB on the editor's selection; true when the selection was replaced (as one undo step).
bool PickRgb(CEditorCtrl& editor);
