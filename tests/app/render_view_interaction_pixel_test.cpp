// The render view as the user steers it on the display: the right-click menu and its standard
// views, a drag that turns the camera, and the frame's shadow check box deciding whether the floor
// in a blocker's shadow shows only the scene's ambient light.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <thread>

#include "app/panes/com_host_wnd.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_widget.h"
#include "app_test_support.h"
#include "interp/execution_control.h"
#include "pane_test_host.h"
#include "platform/text/utf8.h"
#include "scene/vertex_buffer_pool.h"
#include "script/canvas_data.h"
#include "tests/support/fake_main_frame.h"

namespace {

// One mouse event at a point of the widget, with the buttons held after it.
void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint point) {
  QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A drag from one point to another with one move in between.
void Drag(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to) {
  SendMouse(widget, QEvent::MouseButtonPress, button, button, from);
  SendMouse(widget, QEvent::MouseMove, Qt::NoButton, button, to);
  SendMouse(widget, QEvent::MouseButtonRelease, button, Qt::NoButton, to);
}

class RenderViewInteractionPixelTest : public AppTest {
protected:
  RenderViewInteractionPixelTest() {
    CreateVertexBufferPool();
    frame_ = std::make_unique<CRenderFrame>();
    frame_->resize(360, 300);
    frame_->show();
  }
  ~RenderViewInteractionPixelTest() override {
    frame_.reset();
    CVertexBufferPool::Delete(g_vertexBufferPool);
  }

  void WaitForPicture() {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ASSERT_TRUE(ProcessEventsUntil([&] { return View().PresentedFrames() > 0; })) << "no frame was drawn";
  }
  // Serves events until two more frames have been drawn: the changes made before are in them.
  void WaitForFrames() {
    const std::uint64_t target = View().PresentedFrames() + 2;
    ASSERT_TRUE(ProcessEventsUntil([&] {
      View().SetDirty();
      return View().PresentedFrames() >= target;
    }));
  }
  CRenderViewWidget* ViewWidget() { return frame_->ViewWidget(); }
  CRenderView& View() { return ViewWidget()->View(); }

  std::unique_ptr<CRenderFrame> frame_;
};

TEST_F(RenderViewInteractionPixelTest, ARightClickOpensTheViewMenuAndItsBottomViewLooksUp) {
  WaitForPicture();
  QMenu* menu = ViewWidget()->PopupMenu();
  // A right drag pans and opens nothing.
  Drag(ViewWidget(), Qt::RightButton, QPoint(100, 100), QPoint(120, 100));
  EXPECT_FALSE(menu->isVisible());
  Drag(ViewWidget(), Qt::RightButton, QPoint(100, 100), QPoint(101, 101));
  ASSERT_TRUE(ProcessEventsUntil([&] { return menu->isVisible(); }));
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 19);
  const char* const texts[] = {"Zoom to fit", "View Front", "View Back", "View Left", "View Right", "View Top",
                               "View Bottom", nullptr, "Static view", "Rotate around", "Wobble view", nullptr,
                               "Start Capture", "Stop Capture", "Snapshot", nullptr, "Render size...",
                               "Maximize", "Normal"};
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(actions[i]->isSeparator(), texts[i] == nullptr) << i;
    if (texts[i]) {
      EXPECT_EQ(actions[i]->text(), texts[i]) << i;
    }
  }
  View().SetCameraMode(CRenderCamera::kRotate);
  actions[6]->trigger();
  menu->hide();
  EXPECT_EQ(View().GetCamera().elevation, 270);
  EXPECT_EQ(View().GetCamera().azimuth, 0);
  // The idle update checks the static mode, in the menu and on the tool bar.
  ASSERT_TRUE(ProcessEventsUntil([&] { return actions[8]->isChecked(); }));
  EXPECT_FALSE(actions[9]->isChecked());
  EXPECT_TRUE(actions[12]->isEnabled());
  EXPECT_FALSE(actions[13]->isEnabled()) << "no capture runs";
}

TEST_F(RenderViewInteractionPixelTest, ALeftDragAcrossHalfTheViewTurnsItAQuarter) {
  WaitForPicture();
  const int width = ViewWidget()->width();
  Drag(ViewWidget(), Qt::LeftButton, QPoint(10, 50), QPoint(10 + width / 2, 50));
  WaitForFrames();
  // 180 degrees for the whole width, rounded to whole degrees.
  EXPECT_EQ(View().GetCamera().azimuth, static_cast<int>(std::floor((width / 2) * 180.0 / width + 0.5)));
  EXPECT_NEAR(View().GetCamera().azimuth, 90, 1);
  EXPECT_EQ(View().GetCamera().elevation, 0);
  EXPECT_FALSE(ViewWidget()->PopupMenu()->isVisible());
}

// A floor, a block between it and a point light to the side, the default lights off: the floor
// point beneath the camera lies in the block's shadow.
const char* const kShadowScript =
    "scene.defaultLights(0);\n"
    "scene.ambient = RGB(40, 40, 40);\n"
    "scene.backColor = RGB(0, 0, 0);\n"
    "scene.camera = {0, 60, 0};\n"
    "var lamp = Light({20, 30, 0});\n"
    "var ground = Box({60, 2, 60}, {0, -1, 0});\n"
    "ground.diffuse = RGB(255, 255, 255);\n"
    "ground.ambient = RGB(255, 255, 255);\n"
    "var block = Box({4, 4, 4}, {10, 15, 0});\n";

TEST_F(RenderViewInteractionPixelTest, TheShadowCheckBoxLeavesTheShadowedFloorWithTheAmbientLightAlone) {
  WaitForPicture();
  CTempFolder folder;
  CTestExecutionHost host;
  ScopedMainFrame scoped(host);
  auto* shadows = static_cast<QCheckBox*>(frame_->Child(3));
  const auto centre = [&] {
    const platform::Image picture = View().GetPresentedImage();
    const std::uint8_t* p = picture.Pixel(picture.width / 2, picture.height / 2);
    return QColor(p[0], p[1], p[2]);
  };
  {
    CExecutionControl::Ptr control = CExecutionControl::Create(host);
    ASSERT_TRUE(control->Start(host.GetFileIndex(folder.Write("shadow.orx", kShadowScript))));
    ASSERT_TRUE(control->WaitForRunEnd(30000));
    ASSERT_NE(host.PaneText(kOutputPane).find(L"Evaluation of script ready."), std::wstring::npos)
        << platform::WideToUtf8(host.PaneText(kOutputPane));
    ASSERT_TRUE(View().IsStencilAvailable());

    shadows->setChecked(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return View().GetShadowCheckState() == 1; }));
    WaitForFrames();
    EXPECT_EQ(centre(), QColor(40, 40, 40));

    shadows->setChecked(false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return View().GetShadowCheckState() == 0; }));
    WaitForFrames();
    const QColor lit = centre();
    EXPECT_GT(lit.red(), 80) << "the point light reaches the floor";
    EXPECT_EQ(lit.red(), lit.green());
  }
}

TEST_F(RenderViewInteractionPixelTest, ACanvasPaneTurnsRedWhenTheScriptSaysSo) {
  auto data = std::make_shared<CCanvasData>(L"c");
  CComHostWnd host(data);
  host.resize(200, 150);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  std::thread script([&] { data->SetBackColor(0xFFFF0000); });
  script.join();
  ASSERT_TRUE(ProcessEventsUntil([&] {
    const QImage grabbed = host.viewport()->grab().toImage();
    return grabbed.pixelColor(grabbed.width() / 2, grabbed.height() / 2) == QColor(255, 0, 0);
  }));
}

}  // namespace
