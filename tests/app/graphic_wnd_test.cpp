// The graph window over its shared data: plot size and scrolling from the window size in
// millimetres, choosing the series by clicks left of the value axis, the read-out of the nearest
// sample, the picture (a line in the series' colour), the copy to the clipboard, and the data
// closed when the window goes. Also the tip window the read-out uses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/panes/graphic_wnd.h"
#include "app/editor/info_wnd.h"

namespace {

class GraphicWndTest : public ::testing::Test {
protected:
  GraphicWndTest() : data(std::make_shared<CGraphData>()), window(std::make_unique<CGraphicWnd>(data)) {}

  // Pixels per millimetre of the window.
  double PixelsPerMm() const { return window->logicalDpiX() / 25.4; }
  // Makes the window's drawing area that many millimetres wide and high.
  void SetClientMm(double widthMm, double heightMm) {
    const QSize frame = window->size() - window->viewport()->size();
    window->resize(static_cast<int>(std::lround(widthMm * PixelsPerMm())) + frame.width(),
                   static_cast<int>(std::lround(heightMm * window->logicalDpiY() / 25.4)) + frame.height());
    QApplication::processEvents();
  }
  // The viewport point of a plot point in logical units.
  QPoint At(double x, double y) const { return window->ToPixels(x, y).toPoint(); }

  std::shared_ptr<CGraphData> data;
  std::unique_ptr<CGraphicWnd> window;
};

TEST_F(GraphicWndTest, PlotSizeFollowsTheWindowAboveTheMinimumAndScrollsBelowIt) {
  window->show();
  // 100 mm wide and 80 mm high: a plot of 75 mm by 60 mm, nothing to scroll.
  SetClientMm(100, 80);
  EXPECT_NEAR(data->PlotWidth(), 750, 1);
  EXPECT_NEAR(data->PlotHeight(), 600, 1);
  EXPECT_FALSE(window->ScrollsHorizontally());
  EXPECT_FALSE(window->ScrollsVertically());
  // A position set where nothing scrolls goes back to 0.
  window->horizontalScrollBar()->setValue(10);
  EXPECT_EQ(window->horizontalScrollBar()->value(), 0);

  // 50 mm wide: the minimum plot of 60 mm, of which 25 mm fit; scrolling shifts it up to 35 mm.
  SetClientMm(50, 25);
  EXPECT_EQ(data->PlotWidth(), 600);
  EXPECT_EQ(data->PlotHeight(), 300);
  EXPECT_TRUE(window->ScrollsHorizontally());
  EXPECT_TRUE(window->ScrollsVertically());
  EXPECT_NEAR(window->NaturalSize().width(), 250, 1);
  window->horizontalScrollBar()->setValue(CGraphicWnd::kScrollRange);
  EXPECT_NEAR(window->Origin().x(), -35 * PixelsPerMm(), 1.5);
  window->horizontalScrollBar()->setValue(15);
  EXPECT_NEAR(window->Origin().x(), -17.5 * PixelsPerMm(), 1.5);
  // Scrolling down lifts the picture: the bottom of the minimum plot comes into view.
  window->verticalScrollBar()->setValue(CGraphicWnd::kScrollRange);
  EXPECT_LT(window->Origin().y(), 0);
  EXPECT_NEAR(window->ToPixels(0, -(300 + 200)).y(), window->viewport()->height(), 1.5);
}

TEST_F(GraphicWndTest, ClicksLeftOfTheValueAxisChooseTheSeries) {
  window->show();
  SetClientMm(100, 80);
  QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, At(50, -300));
  EXPECT_EQ(data->Selected(), -1);
  for (int i = 0; i < 3; ++i) data->AddSeries(0, 0, 0, 0, L"s");
  EXPECT_EQ(data->Selected(), 0);
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, At(50, -300));
    order.push_back(data->Selected());
  }
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(50, -300));
    order.push_back(data->Selected());
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 2, 1, 0}));
  // A click on the plot itself changes nothing.
  QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, At(400, -300));
  EXPECT_EQ(data->Selected(), 0);
}

TEST_F(GraphicWndTest, TheReadOutShowsTheNearestSampleOfTheSelectedSeries) {
  window->show();
  SetClientMm(100, 80);
  data->AddSeries(0, 0, 0, 0, L"speed");
  for (double t : {0.0, 1.0, 2.0, 3.0}) data->AddPoint(0, {t, t * t + 0.25});
  const GraphScale scale = data->ScaleOf(0);
  // The mouse a little right of the sample at t = 1, in the middle of the plot.
  const double x = scale.TimeToX(1.0) + 20;
  window->UpdateReadoutAt(At(x, -100 - scale.plotHeight / 2.0));
  ASSERT_FALSE(window->Readout()->IsHidden());
  EXPECT_EQ(window->Readout()->Text(), L"speed(1,1.25)");
  EXPECT_EQ(window->Readout()->Anchor(), At(scale.TimeToX(1.0), scale.ValueToY(1.25)));
  // Outside the plot the tip goes as soon as the mouse is not at its anchor.
  window->UpdateReadoutAt(At(60, -300));
  EXPECT_TRUE(window->Readout()->IsHidden());
}

TEST_F(GraphicWndTest, ASeriesIsDrawnInItsColourOnceItHasTwoSamples) {
  window->show();
  SetClientMm(100, 80);
  data->AddSeries(0, 0, 0xFF00FF00, kGraphOnSim, L"green");
  // Inside the plot, right of the value axis: the labels and the name (in the series' colour too)
  // stand outside it.
  auto greenPixels = [this] {
    const QImage image = window->viewport()->grab().toImage();
    const QRect plot = QRect(At(kGraphLeftMargin, -kGraphTopMargin), At(kGraphLeftMargin + data->PlotWidth(), -100 - data->PlotHeight()))
                           .adjusted(2, 0, 0, 0) & image.rect();
    int count = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
      for (int x = plot.left(); x <= plot.right(); ++x)
        if (image.pixel(x, y) == qRgb(0, 255, 0)) ++count;
    return count;
  };
  data->AddPoint(0, {0.0, 0.0});
  EXPECT_EQ(greenPixels(), 0);
  data->AddPoint(0, {1.0, 1.0});
  EXPECT_GT(greenPixels(), 100);
}

TEST_F(GraphicWndTest, CopyPutsAnSvgPictureAndAnImageOnTheClipboard) {
  data->AddSeries(0, 0, 0xFF0000FF, kGraphOnSim, L"blue");
  for (double t : {0.0, 0.5, 1.0}) data->AddPoint(0, {t, std::sin(t)});
  QGuiApplication::clipboard()->clear();
  window->CopyToClipboard();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  ASSERT_TRUE(mime->hasFormat("image/svg+xml"));
  const QByteArray svg = mime->data("image/svg+xml");
  EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
  EXPECT_TRUE(svg.contains("blue"));  // the series' name is drawn
  ASSERT_TRUE(mime->hasImage());
  const QImage image = qvariant_cast<QImage>(mime->imageData());
  EXPECT_FALSE(image.isNull());
  // The whole picture: the plot with its margins, 125 mm by 70 mm at the start.
  EXPECT_NEAR(image.width(), 125 * PixelsPerMm(), 2);
}

TEST_F(GraphicWndTest, TheDataIsClosedWhenTheWindowGoes) {
  EXPECT_FALSE(data->IsClosed());
  window.reset();
  EXPECT_TRUE(data->IsClosed());
}

TEST(InfoWndTest, ATipNearTheRightEdgeOpensToTheLeft) {
  QWidget parent;
  parent.resize(400, 200);
  parent.show();
  CInfoWnd tip(&parent, true);
  tip.ShowTip(L"value(1,2)", parent.rect(), 50, 100);
  EXPECT_FALSE(tip.IsHidden());
  EXPECT_TRUE(tip.PointerLeft());
  EXPECT_EQ(tip.geometry().bottomLeft(), QPoint(50, 99));
  tip.ShowTip(L"value(1,2)", parent.rect(), 395, 100);
  EXPECT_FALSE(tip.PointerLeft());
  EXPECT_EQ(tip.geometry().right() + 1, 395);
  tip.HideIfMoved(QPoint(395, 100));
  EXPECT_FALSE(tip.IsHidden());
  tip.HideIfMoved(QPoint(396, 100));
  EXPECT_TRUE(tip.IsHidden());
}

}  // namespace
