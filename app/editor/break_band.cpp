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
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kWidth, editor.height());
}

bool CBreakBand::ToggleBreakpoint(int line) {
  if (line < 0) return false;
  if (!lines_.erase(line)) lines_.insert(line);
  update();
  return true;
}

bool CBreakBand::AdjustBreakpoints(int newCount, int oldCount, int caretLine) {
  if (lines_.empty() || newCount == oldCount || caretLine == newCount - 1) return false;
  const int delta = newCount - oldCount;
  // Added lines were inserted above the caret; removed ones went at the caret.
  const int first = delta > 0 ? caretLine - delta : caretLine;
  std::set<int> moved;
  for (const int line : lines_) moved.insert(line >= first ? line + delta : line);
  const bool changed = moved != lines_;
  lines_ = std::move(moved);
  update();
  return changed;
}

void CBreakBand::RemoveAll() {
  lines_.clear();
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

int CBreakBand::DiscRadius(int lineHeight) { return std::max(std::min(lineHeight / 2, 10) - 1, 1); }

std::optional<int> CBreakBand::LineCentre(int line) const {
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
  for (const int line : lines_) {
    const std::optional<int> centre = LineCentre(line);
    if (!centre) continue;
    if (*centre + r < 0 || *centre - r > height()) continue;
    painter.drawEllipse(QPoint(kCentreX, *centre), r, r);
  }
  if (markLine_ < 0) return;
  const std::optional<int> c = LineCentre(markLine_);
  if (!c) return;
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
  const long position = editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                              static_cast<unsigned long>(std::max(point.x(), 0)),
                                              static_cast<long>(point.y()));
  if (position < 0) return;
  const long line = editor_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  if (onToggle_) onToggle_(static_cast<int>(line));
}
