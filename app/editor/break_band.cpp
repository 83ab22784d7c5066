/*
 * Paints the breakpoint margin and turns clicks into line numbers. It keeps no list of
 * breakpoints: each paint reads them from the editor's Scintilla markers, while the execution mark
 * and the line height are its own state, whose setters schedule a repaint. A click only reports
 * its line through the callback, so a disc comes or goes once the editor's marker has changed and
 * the margin is painted again.
 */
#include "app/editor/break_band.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "app/editor/editor_ctrl.h"

namespace {

const QColor kBackground(220, 220, 220);
const QColor kBorder(160, 160, 160);
const QColor kDisc(192, 0, 0);
const QColor kArrow(255, 255, 0);
// The x of the discs' centres and of the arrow's point.
constexpr int kCentreX = 10;

}  // namespace

CBreakBand::CBreakBand(CEditorCtrl& editor, std::function<void(int line)> onToggle)
    : QWidget(&editor), editor_(editor), onToggle_(std::move(onToggle)) {
  setObjectName(QStringLiteral("BreakBand"));
  setAccessibleName(QStringLiteral("Breakpoints"));
  setCursor(Qt::ArrowCursor);
  // Qt then skips clearing the background, so paintEvent has to fill the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The starting height only; this class does not follow later resizes of the editor.
  resize(kWidth, editor.height());
}

bool CBreakBand::HasBreakpoint(int line) const {
  if (line < 0) return false;
  // The answer is a bit mask with bit n set for marker n, so marker 1 is tested with the value 2.
  const long mask = editor_.SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line));
  return (mask & (1L << kBreakpointMarker)) != 0;
}

std::set<int> CBreakBand::Lines() const {
  std::set<int> lines;
  long line = editor_.SendScintilla(QsciScintillaBase::SCI_MARKERNEXT, 0UL, 1L << kBreakpointMarker);
  while (line >= 0) {
    lines.insert(static_cast<int>(line));
    // The search includes the line it starts from, so it goes on one line further; otherwise it
    // would find the same line for ever. A negative answer means no more markers.
    line = editor_.SendScintilla(QsciScintillaBase::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1),
                                 1L << kBreakpointMarker);
  }
  return lines;
}

void CBreakBand::RemoveAll() {
  // Any negative line means no mark, and paintEvent then stops before the arrow.
  markLine_ = -1;
  update();
}

void CBreakBand::SetMark(int line, int kind) {
  markLine_ = line;
  markKind_ = kind;
  update();
}

void CBreakBand::SetLineHeight(int height) {
  lineHeight_ = height;
  update();
}

// Half the line height, capped at 10, less one, and at least 1: a height of 16 gives 7, 30 gives 9
// and 0 gives 1.
int CBreakBand::DiscRadius(int lineHeight) { return std::max(std::min(lineHeight / 2, 10) - 1, 1); }

std::optional<int> CBreakBand::LineCentre(int line) const {
  // Lines count from 0, so a line equal to the count is already past the end.
  if (line >= editor_.lines()) return std::nullopt;
  const long start = editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  if (start < 0) return std::nullopt;
  const long top = editor_.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, start);
  // From the editor's client area to the margin's own.
  return static_cast<int>(top) + editor_.viewport()->y() - y() + lineHeight_ / 2;
}

void CBreakBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  painter.setPen(kBorder);
  // Only the right border line shows.
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);

  painter.setRenderHint(QPainter::Antialiasing, false);
  const int r = DiscRadius(lineHeight_);
  painter.setPen(kDisc);
  painter.setBrush(kDisc);
  // Only the lines on screen are asked for their markers.
  const long first = editor_.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
  // One more than the whole lines that fit, so that a partly shown last line gets its disc too.
  const long shown = editor_.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN) + 1;
  for (long visible = first; visible <= first + shown; ++visible) {
    // Display lines differ from document lines when text is folded or wrapped, and markers belong
    // to document lines.
    const int line = static_cast<int>(
        editor_.SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(visible)));
    if (!HasBreakpoint(line)) continue;
    const std::optional<int> centre = LineCentre(line);
    if (!centre) continue;
    if (*centre + r < 0 || *centre - r > height()) continue;
    painter.drawEllipse(QPoint(kCentreX, *centre), r, r);
  }
  // The arrow is drawn last, so it lies over a disc on the same line.
  if (markLine_ < 0) return;
  const std::optional<int> c = LineCentre(markLine_);
  if (!c) return;
  // r2 is half the height of the arrow's head and b half that of its shaft, both at least 1. A
  // line height of 16 gives r = 7, r2 = 5 and b = 3.
  const int r2 = r >= 3 ? r - 2 : 1;
  const int b = std::max(2 * r2 / 3, 1);
  painter.setPen(Qt::black);
  painter.setBrush(kArrow);
  const QPolygon arrow({QPoint(2, *c + b), QPoint(kCentreX, *c + b), QPoint(kCentreX, *c + r2),
                        QPoint(17, *c), QPoint(kCentreX, *c - r2), QPoint(kCentreX, *c - b),
                        QPoint(2, *c - b)});
  painter.drawPolygon(arrow);
}

void CBreakBand::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The margin lies over the editor's client area: its point is one of the editor's too.
  const QPoint point = event->position().toPoint() + pos() - editor_.viewport()->pos();
  // Left of the text area x is negative and would turn into a huge number in the unsigned cast, so
  // it is raised to 0. Scintilla answers with the nearest position, so a click below the text
  // counts for the last line.
  const long position = editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                              static_cast<unsigned long>(std::max(point.x(), 0)),
                                              static_cast<long>(point.y()));
  if (position < 0) return;
  const long line = editor_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  if (onToggle_) onToggle_(static_cast<int>(line));
}
