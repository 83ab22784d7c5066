// The program opened on the gallery's tour, as `make run` opens it: F5 starts the tour, and the
// Render pane's picture changes from one frame to a later one, so the scene moves.
// With ORX_TOUR_SCREENSHOT set to a PNG file name (tools/screenshots.sh sets it) the test also
// saves the main window's picture a few seconds into the tour, as the README shows it.
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/editor/script_view.h"
#include "app/main_frame/command_line.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/program.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_widget.h"
#include "interp/run_state.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"

namespace {

// How many pixels two pictures of one size differ in.
int DifferingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++count;
  return count;
}

class TourPixelTest : public AppTest {
protected:
  ~TourPixelTest() override {
    frame_.reset();
    g_mainFrame = nullptr;
  }

  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(TourPixelTest, F5StartsTheTourAndTheRenderPaneMoves) {
  frame_ = std::make_unique<CMainFrame>();
  g_mainFrame = frame_.get();
  frame_->showMessageBox = [](const std::wstring&, const std::wstring&) {};
  OpenCommandLineFile(*frame_, ParseCommandLine({ORX_TOUR_PATH}));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->isVisible(); }));
  ASSERT_TRUE(ActivateWindow(*frame_));
  CScriptView* view = frame_->ActiveView();
  ASSERT_NE(view, nullptr);
  CRenderViewWidget* render = frame_->RenderFrame()->ViewWidget();
  ASSERT_NE(render, nullptr);

  // A real key press, through the frame's shortcuts, as the user gives it.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->Control().GetRunState() == kRunRunning; }));

  // Two pictures of the pane some frames apart: the pendulums have swung between them.
  const auto framesAfter = [&](std::uint64_t count) {
    const std::uint64_t target = render->View().PresentedFrames() + count;
    return ProcessEventsUntil([&] { return render->View().PresentedFrames() >= target; });
  };
  ASSERT_TRUE(framesAfter(3)) << "the tour draws no frames";
  const QImage first = render->grab().toImage();
  ASSERT_TRUE(framesAfter(5));
  const QImage later = render->grab().toImage();
  ASSERT_FALSE(first.isNull());
  ASSERT_EQ(first.size(), later.size());
  // A few hundred pixels at least: more than a repainted edge, far less than the bobs sweep.
  EXPECT_GT(DifferingPixels(first, later), 200);

  if (const char* screenshot = std::getenv("ORX_TOUR_SCREENSHOT")) {
    // Two seconds on the pendulums are out of step: the window's own drawing, without its alpha
    // channel, to keep the file small.
    ASSERT_TRUE(framesAfter(20));
    const QImage window = frame_->grab().toImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_TRUE(window.save(QString::fromLocal8Bit(screenshot), "PNG"));
  }

  // The tour runs for half a minute: Stop ends it.
  frame_->Control().OnStop();
  ASSERT_TRUE(frame_->Control().WaitForRunEnd(30000));
}

}  // namespace
