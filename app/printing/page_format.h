// Pages of an editor's text on a printer: the rectangles of a page from the margins, the page
// starts that the editor's own formatting gives, and the drawing of one page. Formatting is
// QScintilla's format-range call on a painter, so a page holds exactly what the editor lays out.
#pragma once

#include <QRect>
#include <vector>

class QPageLayout;
class QPainter;
class QsciScintillaBase;

// The four page margins in thousandths of an inch.
struct PrintMargins {
  int left = 500;
  int top = 500;
  int right = 500;
  int bottom = 500;

  bool operator==(const PrintMargins&) const = default;
};

// A page's rectangles in device pixels, counted from the paper's edge.
struct PageRects {
  QRect print;  // where the text goes: the paper inside the margins (empty when they overlap)
  QRect page;   // the whole paper
};

// The rectangles of a page of the layout on a device of dpi dots per inch.
PageRects PageRectsFor(const QPageLayout& layout, int dpi, const PrintMargins& margins);

// The first character of each page when the text is formatted into the print rectangle with the
// painter's metrics, the first 0. A page that takes no text (the rectangle holds no line) ends the
// list and is dropped, so a text that fits no page gives none, and neither does a rectangle that
// the margins leave empty; an empty text gives one page.
std::vector<int> MeasurePageStarts(QsciScintillaBase& text, QPainter& painter, const QRect& print);

// Draws the page that starts at the character position into the print rectangle.
void DrawPage(QsciScintillaBase& text, QPainter& painter, const QRect& print, int start);
