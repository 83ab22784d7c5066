// The mouse drag over the render view as the camera takes it: left drags turn, right drags pan,
// each movement is handed over once, and a right click is told from a right drag by one pixel.
#include "scene/render_drag.h"

#include <gtest/gtest.h>

#include "scene/render_camera.h"

namespace {

constexpr std::uint32_t kWidth = 200;
constexpr std::uint32_t kHeight = 100;

TEST(RenderDragTest, ALeftDragTurnsAndARightDragPansByTheFractionOfTheClientArea) {
  for (const bool right : {false, true}) {
    CRenderDrag drag;
    CRenderCamera camera;
    drag.Press(right, 10, 10);
    ASSERT_TRUE(drag.Move(60, 35));
    drag.TakeInto(camera, kWidth, kHeight);
    const float dx = right ? camera.panDx : camera.rotateDx;
    const float dy = right ? camera.panDy : camera.rotateDy;
    EXPECT_FLOAT_EQ(dx, 0.25f) << right;
    EXPECT_FLOAT_EQ(dy, 0.25f) << right;
    EXPECT_EQ(right ? camera.rotateDx : camera.panDx, 0.0f) << "the other kind stays still";
  }
}

TEST(RenderDragTest, EachMovementReachesTheCameraOnceAndTheReleaseBringsTheLastOne) {
  CRenderDrag drag;
  CRenderCamera camera;
  drag.Press(false, 0, 0);
  drag.Move(20, 0);
  drag.TakeInto(camera, kWidth, kHeight);
  drag.TakeInto(camera, kWidth, kHeight);
  EXPECT_FLOAT_EQ(camera.rotateDx, 0.1f);
  ASSERT_TRUE(drag.Release(false, 50, 0));
  EXPECT_EQ(drag.Kind(), CRenderDrag::kLeftUp);
  drag.TakeInto(camera, kWidth, kHeight);
  drag.TakeInto(camera, kWidth, kHeight);
  EXPECT_FLOAT_EQ(camera.rotateDx, 0.25f);
  // After the release the pointer moves the camera no more.
  EXPECT_FALSE(drag.Move(150, 0));
  drag.TakeInto(camera, kWidth, kHeight);
  EXPECT_FLOAT_EQ(camera.rotateDx, 0.25f);
}

TEST(RenderDragTest, ARightDragWithinOnePixelIsAClick) {
  struct Case {
    int x;
    int y;
    bool click;
  };
  for (const Case& c : {Case{0, 0, true}, Case{1, 1, true}, Case{2, 0, false}, Case{0, -2, false}}) {
    CRenderDrag drag;
    drag.Press(true, 40, 40);
    drag.Move(40 + c.x, 40 + c.y);
    // Back where it started: the box still holds the whole way.
    ASSERT_TRUE(drag.Release(true, 40, 40));
    EXPECT_EQ(drag.IsClick(), c.click) << c.x << "," << c.y;
  }
}

TEST(RenderDragTest, AReleaseOfTheOtherButtonOrWithoutAPressEndsNothing) {
  CRenderDrag drag;
  EXPECT_FALSE(drag.Release(true, 0, 0));
  EXPECT_FALSE(drag.Move(5, 5));
  drag.Press(false, 0, 0);
  EXPECT_FALSE(drag.Release(true, 0, 0));
  EXPECT_EQ(drag.Kind(), CRenderDrag::kLeftDown);
  // Without a client area there is no fraction to hand over.
  CRenderCamera camera;
  drag.Move(10, 10);
  drag.TakeInto(camera, 0, 0);
  EXPECT_EQ(camera.rotateDx, 0.0f);
}

}  // namespace
