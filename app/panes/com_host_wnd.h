// The client of a canvas pane: a scrollable window that paints the canvas's background colour.
// Whatever stands on it (controls elsewhere; here only what the program puts there) sets its
// scrollable area: the children's united rectangle with a margin of 20 pixels to the right and
// below, recomputed whenever a child moves, changes size, comes or goes.
//
// Threads: user-interface thread only. The canvas's colour changes arrive from the script thread as
// a queued repaint of this window; the window marks the shared data closed when it goes.
#pragma once

#include <QScrollArea>
#include <memory>

class CCanvasData;

class CComHostWnd : public QScrollArea {
  Q_OBJECT

public:
  // The margin right of and below the children, pixels.
  static constexpr int kScrollMargin = 20;

  explicit CComHostWnd(std::shared_ptr<CCanvasData> canvas, QWidget* parent = nullptr);
  // The canvas hears no more of this window: it cannot place anything on it any more.
  ~CComHostWnd() override;

  // The window that holds the children and scrolls.
  QWidget* Content() const { return widget(); }
  // The scrollable size: the children's united rectangle plus the margin.
  QSize ScrollSize() const { return widget()->size(); }
  // Recomputes the scrollable size and scrolls back to the top left corner.
  void RecalcScrollSize();
  const std::shared_ptr<CCanvasData>& Data() const { return data_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Paints the canvas's colour behind the children.
  void ApplyBackColor();

  std::shared_ptr<CCanvasData> data_;
};
