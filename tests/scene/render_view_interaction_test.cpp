// The user's steering of the render view on a real device under Xvfb: a mouse drag made while the
// render thread draws reaches the camera whole, zoom to fit frames the scene's box, the standard
// views, and the idle exchange with the frame's sliders and check box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "scene/render_object.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"
#include "tests/support/fake_main_frame.h"

namespace {

using namespace std::chrono_literals;

// A drawable with a fixed world box.
class BoxedDrawable : public CRenderObject {
public:
  BoxedDrawable(const Vector3& min, const Vector3& max) { BoundingBoxFromCorners(box_, min, max); }
  std::wstring AsTypeName() override { return L"BoxedDrawable"; }
  void GetBoundingBox(BoundingBox& box) override { box = box_; }

private:
  BoundingBox box_;
};

class RenderViewInteractionTest : public ::testing::Test {
protected:
  ~RenderViewInteractionTest() override { view_.OnDestroy(); }

  void Open(std::uint32_t width, std::uint32_t height) {
    view_.OnCreate();
    view_.OnSize(width, height);
    view_.OnStart();
  }

  // Serves events until a frame begun after now has been presented.
  bool DrawAnotherFrame() {
    view_.SetDirty();
    const std::uint64_t target = view_.PresentedFrames() + 2;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (view_.PresentedFrames() < target) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      view_.SetDirty();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  void Add(CGraphicObject& object) {
    CMutexLock lock(g_renderViewMutex);
    view_.AddObject(&object);
  }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  CRenderView view_;
};

// The window's events write the drag while the render thread takes it into the camera frame by
// frame; every pixel of the way arrives exactly once. At 180 pixels across, a pixel is a degree.
TEST_F(RenderViewInteractionTest, ADragMadeWhileFramesAreDrawnTurnsByTheWholeWay) {
  Open(180, 90);
  ASSERT_TRUE(DrawAnotherFrame());
  std::atomic<bool> stop{false};
  std::thread frames([&] {
    while (!stop) {
      view_.SetDirty();
      std::this_thread::sleep_for(1ms);
    }
  });
  int x = 0;
  for (int drag = 0; drag < 3; ++drag) {
    view_.PressButton(false, x, 40);
    for (int step = 0; step < 50; ++step) {
      view_.MoveMouse(++x, 40);
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(view_.ReleaseButton(false, ++x, 40)) << "a left release opens no menu";
  }
  stop = true;
  frames.join();
  ASSERT_TRUE(DrawAnotherFrame());
  EXPECT_EQ(view_.GetCamera().azimuth, 153);
  EXPECT_EQ(view_.GetCamera().elevation, 0);
  // The released drag is not taken again.
  ASSERT_TRUE(DrawAnotherFrame());
  EXPECT_EQ(view_.GetCamera().azimuth, 153);
}

TEST_F(RenderViewInteractionTest, ARightClickAsksForTheMenuAndARightDragPansInstead) {
  Open(100, 100);
  view_.PressButton(true, 50, 50);
  view_.MoveMouse(51, 49);
  EXPECT_TRUE(view_.ReleaseButton(true, 51, 50));
  view_.PressButton(true, 50, 50);
  view_.MoveMouse(60, 50);
  EXPECT_FALSE(view_.ReleaseButton(true, 50, 50));
  view_.PressButton(true, 0, 0);
  view_.MoveMouse(50, 0);
  EXPECT_FALSE(view_.ReleaseButton(true, 50, 0));
  ASSERT_TRUE(DrawAnotherFrame());
  // Half the width to the right, and the click's pixel, at distance 100 from the back view: the
  // look-at point goes left; the drag that came back moved nothing.
  EXPECT_NEAR(view_.GetCamera().lookAt.x, -51.0f, 1e-3f);
  EXPECT_EQ(view_.GetCamera().azimuth, 0);
}

TEST_F(RenderViewInteractionTest, ZoomToFitFramesTheSceneBox) {
  Open(64, 48);
  // Nothing drawn: the empty box, centred on the origin.
  EXPECT_NEAR(view_.ZoomToFit(), 124.95f, 1e-3f);
  BoxedDrawable box({-5, 0, 2}, {5, 2, 6});
  Add(box);
  EXPECT_NEAR(view_.ZoomToFit(), 14.7f, 1e-4f);
  const CRenderCamera camera = view_.GetCamera();
  EXPECT_FLOAT_EQ(camera.lookAt.x, 0.0f);
  EXPECT_FLOAT_EQ(camera.lookAt.y, 1.0f);
  EXPECT_FLOAT_EQ(camera.lookAt.z, 4.0f);
  // From the top the box's depth (4) stands on the screen and its height (2) is seen end on.
  ASSERT_TRUE(view_.RunCameraCommand(CRenderView::kViewFront + 4));
  EXPECT_NEAR(view_.GetCamera().distance, (10 * 1.2 + 1) * 1.05, 1e-4f);
  {
    CMutexLock lock(g_renderViewMutex);
    view_.RemoveObject(&box);
  }
}

TEST_F(RenderViewInteractionTest, TheStandardViewsAndCameraModes) {
  struct Case {
    int command;
    int elevation;
    int azimuth;
  };
  for (const Case& c : {Case{32804, 0, 180}, Case{32805, 0, 0}, Case{32806, 0, 90}, Case{32807, 0, 270},
                        Case{32808, 90, 0}, Case{32809, 270, 0}}) {
    view_.SetCameraMode(CRenderCamera::kRotate);
    ASSERT_TRUE(view_.RunCameraCommand(c.command));
    const CRenderCamera camera = view_.GetCamera();
    EXPECT_EQ(camera.elevation, c.elevation) << c.command;
    EXPECT_EQ(camera.azimuth, c.azimuth) << c.command;
    EXPECT_EQ(camera.mode, CRenderCamera::kStatic) << c.command;
  }
  for (int mode = 0; mode < 3; ++mode) {
    ASSERT_TRUE(view_.RunCameraCommand(4011 + mode));
    EXPECT_EQ(view_.GetCamera().mode, mode);
  }
  EXPECT_FALSE(view_.RunCameraCommand(4014));
  EXPECT_FALSE(view_.RunCameraCommand(32810));
}

// The sliders drive the view, except for a value the view changed itself, which goes to them once.
TEST_F(RenderViewInteractionTest, TheIdleUpdateTradesValuesWithTheControls) {
  CRenderView::IdleControls controls;
  controls.shadowCheck = 1;
  controls.intensity = 0.8f;
  controls.distance = 40.0f;
  std::optional<CRenderView::IdleDisplay> display = view_.OnIdleUpdate(controls);
  ASSERT_TRUE(display);
  EXPECT_FALSE(display->intensity);
  EXPECT_FALSE(display->distance);
  EXPECT_EQ(view_.GetShadowCheckState(), 1);
  EXPECT_FLOAT_EQ(view_.GetLightIntensity(), 0.8f);
  EXPECT_FLOAT_EQ(view_.GetCamera().distance, 40.0f);

  view_.ZoomToFit();
  view_.SetCameraMode(CRenderCamera::kWobble);
  display = view_.OnIdleUpdate(controls);
  ASSERT_TRUE(display && display->distance);
  EXPECT_NEAR(*display->distance, 124.95f, 1e-3f);
  EXPECT_EQ(display->cameraMode, CRenderCamera::kWobble);
  // Told once: then the slider leads again.
  display = view_.OnIdleUpdate(controls);
  EXPECT_FALSE(display->distance);
  EXPECT_FLOAT_EQ(view_.GetCamera().distance, 40.0f);

  // Without a frame: no shadows, the sliders' starting values.
  view_.OnIdleUpdate(CRenderView::IdleControls{});
  EXPECT_EQ(view_.GetShadowCheckState(), -1);
  EXPECT_FLOAT_EQ(view_.GetLightIntensity(), 0.5f);
  EXPECT_FLOAT_EQ(view_.GetCamera().distance, 100.0f);
}

TEST_F(RenderViewInteractionTest, TheIdleUpdateGivesUpWhileAFrameHoldsTheDrawingState) {
  view_.SetShadowCheckState(1);
  CMutexLock held(g_renderStateMutex);
  std::optional<CRenderView::IdleDisplay> display;
  std::thread idle([&] { display = view_.OnIdleUpdate(CRenderView::IdleControls{}); });
  idle.join();
  EXPECT_FALSE(display);
  held.Unlock();
  EXPECT_EQ(view_.GetShadowCheckState(), 1) << "nothing was exchanged";
}

}  // namespace
