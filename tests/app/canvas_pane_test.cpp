// A script's canvas and its pane in the main frame: the pane comes and goes by posted work and
// shares the canvas's title and colour; a control is refused only after the name and the pane are
// checked; the host window's scrollable area keeps 20 pixels beside and below what stands on it.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <memory>
#include <thread>

#include "app/main_frame/main_frame.h"
#include "app/panes/com_host_wnd.h"
#include "app/panes/output_view.h"
#include "platform/text/utf8.h"
#include "script/canvas.h"
#include "script/script_com_object.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_main_frame.h"

namespace {

// A name every session bus knows.
const wchar_t* const kBusName = L"org.freedesktop.DBus";

std::wstring CreateObjectError(CCanvas& canvas, const wchar_t* progId) {
  return ErrorText([&] { ScriptCreateObject(&canvas, ValueList{value(progId)}, nullptr); });
}

class CanvasPaneTest : public AppTest {
protected:
  ~CanvasPaneTest() override { g_mainFrame = nullptr; }

  std::unique_ptr<CMainFrame> OpenFrame() {
    auto frame = std::make_unique<CMainFrame>();
    g_mainFrame = frame.get();
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame->isVisible(); }));
    return frame;
  }
};

TEST_F(CanvasPaneTest, ACanvasMadeOnAnotherThreadGetsAPaneThatShowsItsTitleAndColour) {
  auto frame = OpenFrame();
  std::unique_ptr<CCanvas> canvas;
  // The frame answers at once; the pane is made when the user-interface thread gets to it.
  std::thread script([&] { canvas = std::make_unique<CCanvas>(ValueList{value(L"tools")}); });
  script.join();
  EXPECT_TRUE(canvas->HasWindow());
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame->CanvasPanes().size() == 1; }));
  QDockWidget* dock = frame->CanvasPanes()[0];
  EXPECT_EQ(dock->windowTitle(), "tools");
  CComHostWnd* host = CMainFrame::HostOf(dock);
  EXPECT_EQ(host->Data(), canvas->Data());

  value result;
  canvas->SetBackColor(result, value(static_cast<std::int32_t>(0xFF102030)), false);
  EXPECT_EQ(host->Data()->BackColorRef(), 0x302010u);
  ASSERT_TRUE(ProcessEventsUntil([&] { return host->viewport()->palette().window().color() == QColor(0x10, 0x20, 0x30); }));

  // The canvas goes (on any thread): the pane follows, and the data lives on until it has gone.
  const std::weak_ptr<CCanvasData> data = canvas->Data();
  std::thread collector([&] { canvas.reset(); });
  collector.join();
  EXPECT_FALSE(data.expired());
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame->CanvasPanes().empty(); }));
  EXPECT_TRUE(data.expired());
}

TEST_F(CanvasPaneTest, AControlIsRefusedAfterItsNameAndThePaneAreChecked) {
  auto frame = OpenFrame();
  CCanvas canvas(ValueList{});
  EXPECT_EQ(canvas.AsTypeName(), L"Canvas 'untitled'");
  EXPECT_EQ(CreateObjectError(canvas, L"x.y").rfind(L"E151: createObject: 'x.y' not found in registry.", 0), 0u);
  EXPECT_EQ(CreateObjectError(canvas, kBusName),
            L"E148: createObject: Cannot create 'org.freedesktop.DBus'. ActiveX controls are not supported on this "
            L"platform");
  // A run's reset closes the panes: the canvas can place nothing any more.
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame->CanvasPanes().size() == 1; }));
  frame->RemoveAllGraphPanes();
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame->CanvasPanes().empty(); }));
  EXPECT_FALSE(canvas.HasWindow());
  EXPECT_EQ(CreateObjectError(canvas, kBusName), L"E159: createObject: Invalid canvas window");
}

TEST_F(CanvasPaneTest, WithoutWindowsAKnownNameIsRefusedForWantOfAPane) {
  FakeMainFrame frame;
  ScopedMainFrame scoped(frame);
  CCanvas canvas(ValueList{value(L"")});
  EXPECT_EQ(canvas.AsTypeName(), L"Canvas 'untitled'");
  EXPECT_FALSE(canvas.HasWindow());
  EXPECT_EQ(CreateObjectError(canvas, kBusName), L"E159: createObject: Invalid canvas window");
}

TEST_F(CanvasPaneTest, TheScrollableAreaReachesTwentyPixelsPastTheLowestAndRightmostChild) {
  CComHostWnd host(std::make_shared<CCanvasData>(L"c"));
  host.resize(120, 100);
  host.show();
  EXPECT_EQ(host.ScrollSize(), QSize(20, 20));
  // Visible children, as controls are: their moves reach the window as they happen.
  auto* first = new QWidget(host.Content());
  first->show();
  first->setGeometry(0, 0, 50, 50);
  auto* second = new QWidget(host.Content());
  second->show();
  second->setGeometry(100, 30, 200, 200);
  EXPECT_EQ(host.ScrollSize(), QSize(320, 250));
  // Moving or resizing a child, or its going, recomputes the area.
  second->move(10, 10);
  EXPECT_EQ(host.ScrollSize(), QSize(230, 230));
  second->resize(20, 20);
  EXPECT_EQ(host.ScrollSize(), QSize(70, 70));
  delete second;
  EXPECT_EQ(host.ScrollSize(), QSize(70, 70));
  delete first;
  EXPECT_EQ(host.ScrollSize(), QSize(20, 20));
}

}  // namespace
