#include "app/printing/page_format.h"

#include <Qsci/qsciscintillabase.h>

#include <QPageLayout>
#include <QPainter>
#include <cstdint>

namespace {

constexpr std::int64_t kMilsPerInch = 1000;

// A margin in thousandths of an inch as device pixels (integer multiply-divide).
int Pixels(int mils, int dpi) { return static_cast<int>(std::int64_t{mils} * dpi / kMilsPerInch); }

// The text's length in characters (bytes: one each).
long TextLength(const QsciScintillaBase& text) { return text.SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH); }

// One format-range call: the position after the last character that fits the rectangle.
long FormatRange(QsciScintillaBase& text, QPainter& painter, const QRect& print, long start, bool draw) {
  return text.SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, draw ? 1UL : 0UL, &painter, print, start,
                            TextLength(text));
}

}  // namespace

PageRects PageRectsFor(const QPageLayout& layout, int dpi, const PrintMargins& margins) {
  const QRect paper = layout.fullRectPixels(dpi);
  const int w = paper.width();
  const int h = paper.height();
  // QRect's right and bottom are inclusive: the rectangle ends one pixel before the margin.
  const QPoint topLeft(Pixels(margins.left, dpi), Pixels(margins.top, dpi));
  const QPoint bottomRight(w - Pixels(margins.right, dpi) - 1, h - Pixels(margins.bottom, dpi) - 1);
  return {QRect(topLeft, bottomRight), QRect(0, 0, w, h)};
}

std::vector<int> MeasurePageStarts(QsciScintillaBase& text, QPainter& painter, const QRect& print) {
  // Margins that meet leave no room for a character: no page at all.
  if (print.isEmpty()) return {};
  const long length = TextLength(text);
  std::vector<int> starts{0};
  for (long start = 0;;) {
    const long next = FormatRange(text, painter, print, start, false);
    // A page that takes nothing would be asked for again and again: it ends the list, unseen.
    if (next <= start && next < length) {
      starts.pop_back();
      break;
    }
    if (next >= length) break;
    start = next;
    starts.push_back(static_cast<int>(next));
  }
  return starts;
}

void DrawPage(QsciScintillaBase& text, QPainter& painter, const QRect& print, int start) {
  FormatRange(text, painter, print, start, true);
}
