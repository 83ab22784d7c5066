/*
 * Turns the selected text into colour numbers, lets the user choose a colour and writes the result
 * over the selection. PickRgb drives the steps: the parsed RgbText gives the dialog its starting
 * colour and is kept until the choice is written, so that a fourth number survives. A selection
 * that does not parse starts the dialog at black, and an accepted choice still replaces it.
 * Colours travel between the functions as 0x00BBGGRR.
 */
#include "app/editor/pick_rgb.h"

#include <QColor>
#include <QColorDialog>
#include <charconv>
#include <cmath>
#include <cwctype>

#include "app/editor/editor_ctrl.h"
#include "lang/latin1.h"

namespace {

ColourDialogFunction& TheColourDialog() {
  // Built on first use; while it holds no function, ChooseColour falls back to the Qt dialog.
  static ColourDialogFunction dialog;
  return dialog;
}

std::optional<std::uint32_t> PlatformColourDialog(QWidget* owner, std::uint32_t start) {
  // Red sits in the lowest byte: 0x00FF8040 opens as red 64, green 128, blue 255.
  const QColor initial(start & 0xFF, (start >> 8) & 0xFF, (start >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(initial, owner);
  if (!chosen.isValid()) return std::nullopt;
  return static_cast<std::uint32_t>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}

// A cursor over the text that matches the pattern "RGB ( %g , %g , %g [, %g] )" piece by piece.
class CRgbReader {
public:
  explicit CRgbReader(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && std::iswspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // A blank before the word in the pattern matches any white space, including none.
  bool Literal(std::string_view word, bool blankBefore = true) {
    if (blankBefore) SkipBlanks();
    // pos_ never passes the end of the text, so substr cannot throw. On a mismatch the blanks
    // skipped above stay consumed.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // A number as %g reads it, sign included, in the C locale.
  std::optional<double> Number() {
    SkipBlanks();
    std::size_t start = pos_;
    // from_chars takes a minus sign but no plus, so a plus is stepped over first.
    if (start < text_.size() && text_[start] == '+') ++start;
    double value = 0;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + text_.size(), value);
    if (error != std::errc()) return std::nullopt;
    pos_ = static_cast<std::size_t>(end - text_.data());
    return value;
  }

private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// How many numbers the pattern with the given count of components yields, as sscanf counts them.
int ReadPattern(std::string_view text, int wanted, double* out) {
  CRgbReader reader(text);
  if (!reader.Literal("RGB", false) || !reader.Literal("(")) return 0;
  int read = 0;
  for (int i = 0; i < wanted; ++i) {
    // Asked for four numbers, "RGB(1, 2, 3)" stops here with 3, because the next character is no
    // comma.
    if (i > 0 && !reader.Literal(",")) break;
    const std::optional<double> number = reader.Number();
    if (!number) break;
    out[read++] = *number;
  }
  return read;
}

int LowByte(double component) {
  // Truncate toward zero; values beyond any integer keep no meaningful low bits.
  const double whole = std::trunc(component);
  // The limit keeps the cast to a 64-bit integer defined; infinities and NaN give 0 as well.
  if (!std::isfinite(whole) || std::fabs(whole) > 9.0e15) return 0;
  return static_cast<int>(static_cast<std::int64_t>(whole) & 0xFF);
}

std::wstring FormatG(double value) {
  char buffer[64];
  // Six significant digits: 0.5 stays "0.5", 1234567 becomes "1.23457e+06". to_chars writes no
  // terminator, so the length comes from result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return WidenLatin1(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

}  // namespace

RgbText ReadRgbText(std::wstring_view text) {
  const std::string bytes = NarrowLatin1(text);
  RgbText rgb;
  double numbers[4] = {0, 0, 0, 0};
  // Four numbers are tried first, since a text with four would also satisfy the pattern for three.
  if (ReadPattern(bytes, 4, numbers) == 4) {
    rgb.count = 4;
  } else if (ReadPattern(bytes, 3, numbers) == 3) {
    rgb.count = 3;
  } else {
    return rgb;
  }
  // Copies only what was read, so without a fourth number components[3] keeps its default of 255.
  for (int i = 0; i < rgb.count; ++i) rgb.components[i] = numbers[i];
  return rgb;
}

std::uint32_t StartColour(const RgbText& rgb) {
  if (rgb.count == 0) return 0;
  return static_cast<std::uint32_t>(LowByte(rgb.components[0]) | (LowByte(rgb.components[1]) << 8) |
                                    (LowByte(rgb.components[2]) << 16));
}

std::wstring FormatRgb(std::uint32_t colour, const RgbText& rgb) {
  std::wstring text = L"RGB(" + std::to_wstring(colour & 0xFF) + L", " + std::to_wstring((colour >> 8) & 0xFF) +
                      L", " + std::to_wstring((colour >> 16) & 0xFF);
  if (rgb.count == 4) text += L", " + FormatG(rgb.components[3]);
  return text + L")";
}

void SetColourDialogFunction(ColourDialogFunction dialog) { TheColourDialog() = std::move(dialog); }

std::optional<std::uint32_t> ChooseColour(QWidget* owner, std::uint32_t start) {
  const ColourDialogFunction& dialog = TheColourDialog();
  return dialog ? dialog(owner, start) : PlatformColourDialog(owner, start);
}

bool PickRgb(CEditorCtrl& editor) {
  const RgbText rgb = ReadRgbText(editor.SelectedWideText());
  const std::optional<std::uint32_t> chosen = ChooseColour(&editor, StartColour(rgb));
  if (!chosen) return false;
  editor.ReplaceSelectionText(FormatRgb(*chosen, rgb));
  return true;
}
