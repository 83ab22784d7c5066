// The scene and its lights at a real device (under Xvfb): what the render view's restore and a
// frame leave in the device's state.
#include <gtest/gtest.h>

#include <memory>

#include "scene/light.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/simulation_time.h"
#include "tests/support/fake_main_frame.h"

namespace {

namespace gfx = platform::gfx;

// Runs a scene and its render view against a real device and reads the device's lights and render
// states back. The fixture creates, sizes and starts the view before handing it the scene, and
// destroys the view before resetting the scene. The tests change the scene or a light, push that
// to the device and compare. Each test asserts first that the device exists, because Device()
// dereferences it.
class SceneDeviceTest : public ::testing::Test {
protected:
  SceneDeviceTest() {
    // The counter is program-wide, so it is set back here; the first light a test creates then
    // gets device index 4.
    g_nextLightIndex = 4;
    scene_.Reset();
    view_->OnCreate();
    view_->OnSize(32, 24);
    view_->OnStart();
    view_->SetScene(&scene_);
  }
  ~SceneDeviceTest() override {
    view_->OnDestroy();
    scene_.Reset();
  }

  gfx::Device& Device() { return *view_->GetDevice(); }
  void Restore() {
    CMutexLock lock(g_renderViewMutex);
    view_->RestoreDeviceObjects();
  }
  void DefaultLights(const ValueList& args) {
    value ignored;
    scene_.defaultLights(ignored, nullptr, args);
  }
  // With some lights on and some off, this is true and AllDefaultLightsEnabled is false, so
  // neither can stand in for the other's negation.
  bool AnyDefaultLightEnabled() {
    for (std::uint32_t i = 0; i < CScene::kDefaultLightCount; ++i)
      if (Device().GetLightEnable(i)) return true;
    return false;
  }
  bool AllDefaultLightsEnabled() {
    for (std::uint32_t i = 0; i < CScene::kDefaultLightCount; ++i)
      if (!Device().GetLightEnable(i)) return false;
    return true;
  }

  // Members are destroyed in reverse order, so the fake main frame is in place for the view's
  // whole life.
  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  CScene scene_;
  std::unique_ptr<CRenderView> view_ = std::make_unique<CRenderView>();
};

TEST_F(SceneDeviceTest, RestoreAppliesTheAmbientColourAndSwitchedOffDefaultLights) {
  ASSERT_NE(view_->GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  value ignored;
  scene_.SetAmbient(ignored, value(static_cast<std::int32_t>(0xFF102030)), false);
  DefaultLights({value(0)});
  Restore();
  EXPECT_EQ(Device().GetRenderState(gfx::RenderState::Ambient), 0xFF102030u);
  EXPECT_FALSE(AnyDefaultLightEnabled());
}

TEST_F(SceneDeviceTest, ARefusedDefaultLightsCallLeavesTheDefaultLightsOn) {
  ASSERT_NE(view_->GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  Restore();
  ASSERT_TRUE(AllDefaultLightsEnabled());
  // The 0 alone would switch the lights off; the 4 is refused, and the 0 must not have been
  // applied by then.
  EXPECT_THROW(DefaultLights({value(0), value(4)}), CError);
  Restore();
  EXPECT_TRUE(AllDefaultLightsEnabled());
}

// A registered light is set and enabled under its index; a change is set again at the next
// update, and a removal switches it off.
TEST_F(SceneDeviceTest, ALightIsSetUnderItsIndexAndFollowsItsChanges) {
  ASSERT_NE(view_->GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  CLight light(ValueList{});
  {
    CMutexLock lock(g_renderViewMutex);
    view_->AddObject(&light);
  }
  EXPECT_TRUE(Device().GetLightEnable(4));
  value ignored;
  light.SetDiffuse(ignored, value(static_cast<std::int32_t>(0xFF0000FF)), false);
  light.UpdateResource(&Device());
  gfx::Light set;
  ASSERT_EQ(Device().GetLight(4, &set), gfx::Result::Ok);
  EXPECT_FLOAT_EQ(set.diffuse.r, 0.0f);
  EXPECT_FLOAT_EQ(set.diffuse.b, 1.0f);
  {
    // The view was given the address of a local light, which dies before the fixture destroys the
    // view, so it is removed here.
    CMutexLock lock(g_renderViewMutex);
    view_->RemoveObject(&light);
  }
  EXPECT_FALSE(Device().GetLightEnable(4));
}

}  // namespace
