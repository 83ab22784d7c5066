// The window of one script graph: draws the series of its data object as polylines over
// simulation time, each on a value axis of its own range. The axis labels, the name and the
// read-out belong to the selected series, which a click left of the value axis moves on (Shift:
// back). The picture has a fixed physical size, in logical units of 0.1 mm: a window smaller than
// the minimum plot scrolls, a larger one grows the plot. Its context menu copies the picture to
// the clipboard as SVG and as an image.
//
// Threads: the window lives on the user-interface thread; the script thread adds series and
// samples to the shared data object meanwhile, and every read of it here holds g_graphMutex.
// When the window goes it marks the data closed, and the graph stops sampling.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <memory>

#include "script/graph_data.h"

class CInfoWnd;
class QMenu;
class QPainter;

class CGraphicWnd : public QAbstractScrollArea {
  Q_OBJECT

public:
  // Scroll positions run from 0 to this in both directions.
  static constexpr int kScrollRange = 30;

  explicit CGraphicWnd(std::shared_ptr<CGraphData> graphData, QWidget* parent = nullptr);
  // Marks the data closed.
  ~CGraphicWnd() override;

  // After a frame: repaints and updates the read-out.
  void Refresh();
  // Puts the picture on the clipboard as "image/svg+xml" and as an image, without the scroll.
  void CopyToClipboard();

  // --- Parts, for the frame and tests ---
  const std::shared_ptr<CGraphData>& Data() const { return data_; }
  CInfoWnd* Readout() const { return readout_; }
  QMenu* ContextMenu() const { return contextMenu_; }
  // The scroll offset of the drawing, in pixels.
  QPointF Origin() const { return origin_; }
  QSizeF NaturalSize() const { return naturalSize_; }
  bool ScrollsHorizontally() const { return scrollHorz_; }
  bool ScrollsVertically() const { return scrollVert_; }
  // Logical units (0.1 mm) to pixels of the viewport, and back.
  QPointF ToPixels(double x, double y) const;
  QPointF ToLogical(const QPointF& pixels) const;
  // The read-out for the mouse at that viewport point.
  void UpdateReadoutAt(const QPoint& mouse);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  // Pixels per logical unit.
  double ScaleX() const;
  double ScaleY() const;
  // Plot size from the viewport size (pixels), scrolling where it is below the minimum.
  void OnSize(int width, int height);
  void UpdateOrigin();
  // The read-out for the mouse where it is now.
  void UpdateReadout();
  // A click left of the value axis moves the selection on (back with Shift).
  void SelectNextSeries(const QPoint& point, bool backwards);
  // The selected series' name for screen readers.
  void UpdateAccessibleDescription();
  // A data object that was emptied starts from the top left again.
  void FollowGeneration();

  // The whole picture with the drawing's origin at that pixel, under g_graphMutex.
  void DrawGraph(QPainter& painter, const QPointF& origin) const;
  void DrawSeries(QPainter& painter, const QPointF& origin, int series) const;
  void DrawAxes(QPainter& painter, const QPointF& origin) const;
  // The picture's whole extent in pixels: plot and margins.
  QSize PictureSize() const;

  std::shared_ptr<CGraphData> data_;
  QFont font_;
  QPointF origin_;      // pixels
  QSizeF naturalSize_;  // logical units: the viewport minus the margins
  bool scrollVert_ = false;
  bool scrollHorz_ = false;
  std::uint32_t generation_ = 0;
  CInfoWnd* readout_ = nullptr;
  QMenu* contextMenu_ = nullptr;
};
