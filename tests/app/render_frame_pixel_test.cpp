// The render frame in a bare window shows the render view's picture: with no scene, the cleared
// frame in the view's default background colour.
#include <QTest>

#include "app/render/render_frame.h"
#include "app/render/render_view_widget.h"
#include "app_test_support.h"
#include "pane_test_host.h"
#include "scene/vertex_buffer_pool.h"

namespace {

class RenderFramePixelTest : public AppTest {
protected:
  RenderFramePixelTest() { CreateVertexBufferPool(); }
  ~RenderFramePixelTest() override { CVertexBufferPool::Delete(g_vertexBufferPool); }
};

TEST_F(RenderFramePixelTest, ABareFrameShowsTheClearedPicture) {
  CRenderFrame frame;
  frame.resize(480, 360);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  CRenderViewWidget* view = frame.ViewWidget();
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->View().PresentedFrames() > 0; })) << "no frame was drawn";
  // The frame's repaint is queued behind the frame: let it come, then look at the window.
  QTest::qWait(50);
  const QImage grabbed = view->grab().toImage();
  ASSERT_FALSE(grabbed.isNull());
  const QRgb centre = grabbed.pixel(grabbed.width() / 2, grabbed.height() / 2);
  EXPECT_EQ(centre, CRenderView::kDefaultBackground);
}

}  // namespace
