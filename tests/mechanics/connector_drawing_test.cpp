// What a connector, a force and a joint show on a real device (under Xvfb): a line between their
// ends, rebuilt at every frame from where the bodies are, and nothing while hidden or detached; a
// joint's figure where its frame is, which rides on its primary body.
#include <gtest/gtest.h>

#include "mechanics/abs_force.h"
#include "mechanics/point_joint.h"
#include "mechanics/spring.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"
#include "tests/mechanics/test_body.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class ConnectorDrawingTest : public ::testing::Test {
protected:
  ConnectorDrawingTest() {
    CreateVertexBufferPool();
    scene_.Reset();
    view_.OnCreate();
    view_.OnSize(kWidth, kHeight);
    view_.OnStart();
    view_.SetScene(&scene_);
    // Lines lit by the ambient light alone: white on black.
    value ignored;
    scene_.defaultLights(ignored, nullptr, {value(std::int32_t{0})});
    scene_.SetAmbient(ignored, value(static_cast<std::int32_t>(0xFFFFFFFF)), false);
    scene_.SetBackColor(ignored, value(static_cast<std::int32_t>(0xFF000000)), false);
  }
  ~ConnectorDrawingTest() override {
    view_.OnDestroy();
    scene_.Reset();
    CVertexBufferPool::Delete(g_vertexBufferPool);
  }

  void Add(CGraphicObject& object) {
    CMutexLock lock(g_renderViewMutex);
    view_.AddObject(&object);
  }
  void Remove(CGraphicObject& object) {
    CMutexLock lock(g_renderViewMutex);
    view_.RemoveObject(&object);
  }
  // Whether a frame drawn now lights any pixel of the column near the middle row (a line along x
  // through the look-at point crosses it; rasterisation may pick either middle row).
  bool CentreLit() {
    CMutexLock lock(g_renderViewMutex);
    view_.WaitFrame(false);
    const platform::Image picture = view_.GetPresentedImage();
    for (int y = kHeight / 2 - 2; y <= kHeight / 2 + 1; ++y) {
      const std::uint8_t* p = picture.Pixel(kWidth / 2, y);
      if (p[0] || p[1] || p[2]) return true;
    }
    return false;
  }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  CStartedRoot started_;
  CScene scene_;
  CRenderView view_;
  CTestBody left_{401};
  CTestBody right_{402};
};

TEST_F(ConnectorDrawingTest, ASpringIsALineThatFollowsItsBodies) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  left_.PlaceAt(Vector3{-20, 0, 0});
  right_.PlaceAt(Vector3{20, 0, 0});
  CSpring spring(ValueList{value(static_cast<CScriptObject*>(&left_)), NumberArray({0, 0, 0}),
                           value(static_cast<CScriptObject*>(&right_)), NumberArray({0, 0, 0})});
  Add(spring);
  EXPECT_TRUE(CentreLit());
  // Both ends moved up out of the middle: the next frame draws the line where they are now.
  left_.PlaceAt(Vector3{-20, 15, 0});
  right_.PlaceAt(Vector3{20, 15, 0});
  EXPECT_FALSE(CentreLit());
  left_.PlaceAt(Vector3{-20, 0, 0});
  right_.PlaceAt(Vector3{20, 0, 0});
  value ignored;
  spring.SetVisible(ignored, value(false), false);
  EXPECT_FALSE(CentreLit());
  spring.SetVisible(ignored, value(true), false);
  EXPECT_TRUE(CentreLit());
  // Detached, it draws nothing, not the line it last had.
  spring.Reset();
  EXPECT_FALSE(CentreLit());
  Remove(spring);
}

TEST_F(ConnectorDrawingTest, AForceIsALineFromItsPointAlongTheScaledForce) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  left_.PlaceAt(Vector3{-20, 0, 0});
  CAbsForce force(ValueList{value(static_cast<CScriptObject*>(&left_)), NumberArray({0, 0, 0}), value(0.5)}, false);
  Add(force);
  // A new force is zero: a line of no length.
  EXPECT_FALSE(CentreLit());
  value ignored;
  force.SetForce(ignored, NumberArray({80, 0, 0}), false);
  EXPECT_TRUE(CentreLit());
  // Detached, it draws nothing, not the line it last had.
  force.Reset();
  EXPECT_FALSE(CentreLit());
  Remove(force);
}

// The figure's diameters cross the joint's origin: the centre is lit while the joint stands at
// the look-at point, dark once its frame has followed the primary up and out of the middle.
TEST_F(ConnectorDrawingTest, AJointDrawsItsFigureWhereItsFrameIs) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  left_.PlaceAt(Vector3{-20, 0, 0});
  right_.PlaceAt(Vector3{20, 0, 0});
  CPointJoint joint(ValueList{NumberArray({10, 10, 1})});
  Add(joint);
  EXPECT_TRUE(CentreLit());
  value ignored;
  joint.SetVisible(ignored, value(false), false);
  EXPECT_FALSE(CentreLit());
  joint.SetVisible(ignored, value(true), false);
  joint.attach(ignored, nullptr,
               ValueList{value(static_cast<CScriptObject*>(&left_)), value(static_cast<CScriptObject*>(&right_))});
  EXPECT_TRUE(CentreLit());
  // The primary moves on between force evaluations: each ends with a placement change, so the
  // next one puts the frame back onto the primary where it is now.
  left_.PlaceAt(Vector3{-20, 15, 0});
  joint.ApplyForces();
  joint.ApplyForces();
  EXPECT_FALSE(CentreLit());
  joint.Reset();
  Remove(joint);
}

}  // namespace
