/*
 * Maps graph data from logical units to pixels, paints it, and answers scrolling, hovering, clicks
 * and copying. OnSize turns the viewport into a plot size kept in the shared data, and
 * UpdateOrigin turns the scroll positions into the pixel offset origin_. Painting, the read-out
 * and the click test all work from that offset, so they agree on what is where, while the
 * clipboard sends a zero offset through the same DrawGraph. Drawing and the read-out hold
 * g_graphMutex throughout, since series and samples can change on another thread.
 */
#include "app/panes/graphic_wnd.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QSvgGenerator>
#include <cmath>
#include <cstdio>

#include "app/editor/info_wnd.h"
#include "script/global_mutexes.h"

namespace {

// Logical units per inch: the picture is drawn in units of 0.1 mm.
constexpr double kUnitsPerInch = 254.0;
// The character height of the labels (3.5 mm).
constexpr double kFontHeightUnits = 35.0;
// The value axis's position, and how far its ticks reach to the left.
constexpr double kAxisX = kGraphLeftMargin;
constexpr double kTickLength = 10.0;

// The format must take exactly one double. Text beyond 63 characters is cut, not overrun.
QString FormatNumber(const char* format, double number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return QString::fromLatin1(text);
}

// Plot coordinates that can be drawn: finite and not absurdly far out.
bool Drawable(double x, double y) {
  // A comparison with NaN is false and infinity exceeds the limit, so these two tests also refuse
  // values that are not finite.
  return std::fabs(x) < kGraphCoordinateLimit && std::fabs(y) < kGraphCoordinateLimit;
}

// A cosmetic pen keeps its width whatever transformation the painter has.
QPen OnePixelPen(const QColor& colour) {
  QPen pen(colour, 1.0);
  pen.setCosmetic(true);
  return pen;
}

// Red is in the high byte of 0xRRGGBB, so 0xFF0000 is red. The top byte is ignored and the colour
// is opaque.
QColor SeriesColour(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

}  // namespace

CGraphicWnd::CGraphicWnd(std::shared_ptr<CGraphData> graphData, QWidget* parent)
    : QAbstractScrollArea(parent), data_(std::move(graphData)) {
  // The range is fixed, so a bar's value is a fraction of the hidden part of the picture, not a
  // pixel count. UpdateOrigin converts it.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    bar->setRange(0, kScrollRange);
    bar->setSingleStep(1);
    bar->setPageStep(6);
  }
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without tracking, moves would arrive only while a button is held, and the read-out could not
  // follow a hovering mouse.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::ClickFocus);
  // The picture is painted, not made of widgets: screen readers get its name here, and the
  // selected series as its description once there is one.
  setAccessibleName(tr("Graph"));
  viewport()->setAccessibleName(tr("Graph"));
  font_.setFamily(QStringLiteral("Arial"));
  // A size in pixels derived from the resolution keeps the labels' physical height: at 96 dpi, 35
  // * 96 / 254 = 13.2 gives 13 pixels. Qt refuses a pixel size of 0, hence the minimum of 1.
  font_.setPixelSize(std::max(1, static_cast<int>(std::lround(kFontHeightUnits * ScaleY()))));
  readout_ = new CInfoWnd(viewport(), true);
  contextMenu_ = new QMenu(this);
  connect(contextMenu_->addAction(tr("Copy")), &QAction::triggered, this, &CGraphicWnd::CopyToClipboard);
  contextMenu_->addSeparator();
  // The program has no help file to open here.
  contextMenu_->addAction(tr("Help"))->setEnabled(false);
  // Taken as already seen, so only a later change makes FollowGeneration reset the scroll.
  generation_ = data_->Generation();
}

CGraphicWnd::~CGraphicWnd() { data_->MarkClosed(); }

void CGraphicWnd::Refresh() {
  viewport()->update();
  UpdateReadout();
  UpdateAccessibleDescription();
}

void CGraphicWnd::UpdateAccessibleDescription() {
  QString description;
  {
    // The name is copied under the lock, which is released before the widget is touched. Without a
    // valid selection the description stays empty.
    CMutexLock lock(g_graphMutex);
    const int selected = data_->Selected();
    if (selected >= 0 && selected < static_cast<int>(data_->Series().size()))
      description = tr("Series %1").arg(QString::fromStdWString(data_->Series()[selected].name));
  }
  // Set only on a change, so repeated refreshes do not announce the same text again.
  if (description != accessibleDescription()) setAccessibleDescription(description);
}

// --- Geometry and scrolling -----------------------------------------------------------------------

double CGraphicWnd::ScaleX() const { return logicalDpiX() / kUnitsPerInch; }
double CGraphicWnd::ScaleY() const { return logicalDpiY() / kUnitsPerInch; }

// Logical y grows upwards and pixel y downwards, hence the minus. At 254 dpi a unit is one pixel,
// so with origin_ at (0, 0) the point (100, -50) lands on pixel (100, 50). ToLogical must stay the
// exact inverse.
QPointF CGraphicWnd::ToPixels(double x, double y) const {
  return origin_ + QPointF(x * ScaleX(), -y * ScaleY());
}

QPointF CGraphicWnd::ToLogical(const QPointF& pixels) const {
  const QPointF d = pixels - origin_;
  return QPointF(d.x() / ScaleX(), -d.y() / ScaleY());
}

void CGraphicWnd::resizeEvent(QResizeEvent* /*event*/) { OnSize(viewport()->width(), viewport()->height()); }

// naturalSize_ keeps the size before the minimum is applied, and may even be negative in a tiny
// window. Its difference from the stored plot size is the distance to scroll: a natural width of
// 450 gives a plot of 600 and 150 units of scrolling.
void CGraphicWnd::OnSize(int width, int height) {
  const double widthUnits = width / ScaleX();
  const double heightUnits = height / ScaleY();
  const double marginsX = kGraphLeftMargin + kGraphRightMargin;
  const double marginsY = kGraphTopMargin + kGraphBottomMargin;
  naturalSize_ = QSizeF(widthUnits - marginsX, heightUnits - marginsY);
  // Below the minimum plot the picture keeps the minimum and scrolls; above it the plot grows.
  int plotWidth = static_cast<int>(std::lround(widthUnits - marginsX));
  // The minimum plot is 60 mm wide and 30 mm high. Exactly 600 units still fits without scrolling.
  scrollHorz_ = plotWidth < 600;
  if (scrollHorz_) plotWidth = 600;
  int plotHeight = static_cast<int>(std::lround(heightUnits - marginsY));
  scrollVert_ = plotHeight < 300;
  if (scrollVert_) plotHeight = 300;
  data_->SetPlotSize(plotWidth, plotHeight);
  if (!scrollHorz_) horizontalScrollBar()->setValue(0);
  if (!scrollVert_) verticalScrollBar()->setValue(0);
  // Needed even if neither bar moved, because the origin also depends on the plot size just
  // stored.
  UpdateOrigin();
  viewport()->update();
}

void CGraphicWnd::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // A direction that does not scroll stays at position 0.
  if (!scrollHorz_ && horizontalScrollBar()->value() != 0) horizontalScrollBar()->setValue(0);
  // Setting the value enters this method again, but with the value at 0 the test fails and the
  // recursion ends.
  if (!scrollVert_ && verticalScrollBar()->value() != 0) verticalScrollBar()->setValue(0);
  UpdateOrigin();
}

void CGraphicWnd::UpdateOrigin() {
  const double h = horizontalScrollBar()->value();
  const double v = verticalScrollBar()->value();
  // Moves the picture left by the bar's share of the overhang, rounded to a whole unit. With a
  // plot of 600, a natural width of 400 and the bar at 15 of 30, x is floor(0.5 - 100) = -100. The
  // vertical offset is positive instead, and is negated below to move the picture up.
  const double x = scrollHorz_ ? std::floor(0.5 - (data_->PlotWidth() - naturalSize_.width()) * h / kScrollRange) : 0.0;
  const double y = scrollVert_ ? std::floor((data_->PlotHeight() - naturalSize_.height()) * v / kScrollRange + 0.5)
                               : 0.0;
  // Whole pixels keep the one-pixel lines from shifting between pixel positions as the picture
  // scrolls.
  const QPointF origin(std::round(x * ScaleX()), std::round(-y * ScaleY()));
  if (origin == origin_) return;
  origin_ = origin;
  viewport()->update();
}

void CGraphicWnd::FollowGeneration() {
  const std::uint32_t generation = data_->Generation();
  if (generation == generation_) return;
  generation_ = generation;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  UpdateOrigin();
}

// --- Mouse ----------------------------------------------------------------------------------------

void CGraphicWnd::mouseMoveEvent(QMouseEvent* event) { UpdateReadoutAt(event->position().toPoint()); }

void CGraphicWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) setFocus(Qt::MouseFocusReason);
}

void CGraphicWnd::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
    SelectNextSeries(point, (event->modifiers() & Qt::ShiftModifier) != 0);
  else if (event->button() == Qt::RightButton)
    contextMenu_->popup(viewport()->mapToGlobal(point));
}

void CGraphicWnd::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  UpdateReadout();
}

// The test is in logical units, so the clickable strip scrolls along with the axis.
void CGraphicWnd::SelectNextSeries(const QPoint& point, bool backwards) {
  if (ToLogical(point).x() >= kAxisX) return;
  data_->SelectNext(backwards);
  viewport()->update();
  UpdateAccessibleDescription();
}

// Asks for the cursor's current position, because the curves can move under a mouse that stands
// still.
void CGraphicWnd::UpdateReadout() { UpdateReadoutAt(viewport()->mapFromGlobal(QCursor::pos())); }

void CGraphicWnd::UpdateReadoutAt(const QPoint& mouse) {
  // A hidden window or a mouse outside leaves the read-out as it is, and so does a missing
  // selection below.
  if (!isVisible() || !viewport()->rect().contains(mouse)) return;
  // One hold over the search and the name, so a sample cannot change the series in between.
  CMutexLock lock(g_graphMutex);
  const int selected = data_->Selected();
  if (selected < 0) return;
  const QPointF point = ToLogical(mouse);
  const std::optional<GraphSample> sample = data_->FindNearestSample(point.x(), point.y());
  if (!sample) {
    readout_->HideIfMoved(mouse);
    return;
  }
  // Three significant digits each: a series "v" at t = 1.2345 with value 0.5 reads "v(1.23,0.5)".
  const QString text = QString::fromStdWString(data_->Series()[selected].name) + "(" +
                       FormatNumber("%.3g", sample->t) + "," + FormatNumber("%.3g", sample->v) + ")";
  // The tip stands at the sample, not at the mouse. The sample may be scrolled out of sight, and
  // then no tip is shown for it.
  const QPoint anchor = ToPixels(sample->x, sample->y).toPoint();
  if (viewport()->rect().contains(anchor))
    readout_->ShowTip(text.toStdWString(), viewport()->rect(), anchor.x(), anchor.y());
  else
    readout_->HideIfMoved(mouse);
}

// --- Drawing --------------------------------------------------------------------------------------

void CGraphicWnd::paintEvent(QPaintEvent* /*event*/) {
  // Comes before the drawing because it may change origin_, which this paint must already use.
  FollowGeneration();
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  DrawGraph(painter, origin_);
}

void CGraphicWnd::DrawGraph(QPainter& painter, const QPointF& origin) const {
  CMutexLock lock(g_graphMutex);
  const int count = static_cast<int>(data_->Series().size());
  // Both lists are indexed by the same series number, so nothing is drawn from them unless their
  // lengths match.
  if (count != 0 && count == static_cast<int>(data_->Points().size())) {
    // From the one after the selection around to it, so the selected series lies on top.
    const int selected = data_->Selected();
    // With 3 series and 1 selected the order is 2, 0, 1. With -1 for no selection it is 0, 1, 2.
    // Adding count before the second remainder keeps the index from going negative.
    for (int k = 1; k <= count; ++k) DrawSeries(painter, origin, ((selected + k) % count + count) % count);
  }
  DrawAxes(painter, origin);
}

void CGraphicWnd::DrawSeries(QPainter& painter, const QPointF& origin, int series) const {
  const std::vector<GraphPoint>& points = data_->Points()[series];
  if (points.size() < 2) return;
  const GraphScale scale = data_->ScaleOf(series);
  const double sx = ScaleX();
  const double sy = ScaleY();
  painter.setPen(OnePixelPen(SeriesColour(data_->Series()[series].color)));
  // A sample that cannot be placed (not finite, or far out) breaks the line.
  QPolygonF line;
  // Each unbroken run becomes one polyline. If the third of five samples cannot be placed, 1-2 and
  // 4-5 are drawn with a gap between. A single point between two breaks draws nothing.
  for (const GraphPoint& p : points) {
    const double x = scale.TimeToX(p.t);
    const double y = scale.ValueToY(p.v);
    if (Drawable(x, y)) {
      line << origin + QPointF(x * sx, -y * sy);
      continue;
    }
    if (line.size() > 1) painter.drawPolyline(line);
    line.clear();
  }
  // The last run has no break after it to draw it.
  if (line.size() > 1) painter.drawPolyline(line);
}

void CGraphicWnd::DrawAxes(QPainter& painter, const QPointF& origin) const {
  const double sx = ScaleX();
  const double sy = ScaleY();
  auto at = [&](double x, double y) { return origin + QPointF(x * sx, -y * sy); };
  const int selected = data_->Selected();
  // Asked for before the selection is checked, since the bare axes are drawn without a selected
  // series too.
  const GraphScale scale = data_->ScaleOf(selected);
  const double y0 = scale.Bottom();
  const QPen black = OnePixelPen(Qt::black);
  painter.setPen(black);
  painter.drawLine(at(kAxisX, y0), at(kAxisX, -kGraphTopMargin));
  painter.drawLine(at(kAxisX, y0), at(kAxisX + scale.plotWidth, y0));
  if (selected < 0 || selected >= static_cast<int>(data_->Series().size())) return;

  const GraphSeriesInfo& info = data_->Series()[selected];
  const QPen colour = OnePixelPen(SeriesColour(info.color));
  painter.setFont(font_);
  // Measured for the device being painted, so the right alignment also holds in the SVG and the
  // image.
  const QFontMetricsF metrics(font_, painter.device());
  // Value labels, right-aligned on their baselines left of the ticks.
  const int n = ValueTickIntervals(scale.plotHeight);
  const double valueStep = (scale.curMax - scale.curMin) / n;
  // n intervals need n + 1 ticks, so both ends get one: a range of 0 to 10 in 5 intervals is
  // labelled 0, 2, 4, 6, 8 and 10.
  for (int i = 0; i <= n; ++i) {
    const double v = i * valueStep + scale.curMin;
    const double y = scale.ValueToY(v);
    if (!Drawable(kAxisX, y)) continue;
    painter.setPen(black);
    painter.drawLine(at(kAxisX, y), at(kAxisX - kTickLength, y));
    // The # flag keeps trailing zeros, so 2 becomes "2.000" and the labels show four significant
    // digits.
    const QString label = FormatNumber("%#5.4g", v);
    painter.setPen(colour);
    // Text is drawn from its left end, so the label's width is taken off to make it end at the
    // tick.
    painter.drawText(at(kAxisX - kTickLength, y) - QPointF(metrics.horizontalAdvance(label), 0), label);
  }
  // The series' name at the top left.
  painter.drawText(at(10, -10) + QPointF(0, metrics.ascent()), QString::fromStdWString(info.name));

  // Time labels below their ticks, once the series has a sample.
  const std::size_t pointCount = data_->Points()[selected].size();
  if (pointCount == 0) return;
  painter.setPen(black);
  const int m = TimeTickIntervals(scale.plotWidth, pointCount);
  const double timeStep = scale.timeExtent / m;
  for (int i = 0; i <= m; ++i) {
    const double t = i * timeStep;
    const double x = scale.TimeToX(t);
    if (!Drawable(x, y0)) continue;
    painter.drawLine(at(x, y0), at(x, y0 - kTickLength));
    // drawText takes a baseline, and adding the ascent puts the top of the text at the tick's
    // lower end.
    painter.drawText(at(x, y0 - kTickLength) + QPointF(0, metrics.ascent()), FormatNumber("%#5.4g", t));
  }
}

// Built from the plot size, not the viewport, so a scrolled window still gives the whole picture.
// Rounding up keeps a partial last pixel.
QSize CGraphicWnd::PictureSize() const {
  const double width = kGraphLeftMargin + data_->PlotWidth() + kGraphRightMargin;
  const double height = kGraphTopMargin + data_->PlotHeight() + kGraphBottomMargin;
  return QSize(static_cast<int>(std::ceil(width * ScaleX())), static_cast<int>(std::ceil(height * ScaleY())));
}

// --- Clipboard ------------------------------------------------------------------------------------

void CGraphicWnd::CopyToClipboard() {
  const QSize size = PictureSize();
  // The picture as a vector drawing, then as pixels for programs that do not read SVG.
  QBuffer svg;
  svg.open(QIODevice::WriteOnly);
  {
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The generator derives the drawing's physical size from this, so it must be the resolution
    // that PictureSize scaled with.
    generator.setResolution(logicalDpiX());
    generator.setTitle(QStringLiteral("Orrikan"));
    generator.setDescription(QStringLiteral("Orrikan"));
    // Declared after the generator and therefore destroyed first, which ends the painting and
    // completes the SVG before svg.data() is read.
    QPainter painter(&generator);
    DrawGraph(painter, QPointF(0, 0));
  }
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, and DrawGraph paints no background of its own.
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    DrawGraph(painter, QPointF(0, 0));
  }
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/svg+xml"), svg.data());
  mime->setImageData(image);
  // The clipboard takes ownership of mime, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
}
