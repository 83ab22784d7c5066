// A base for the tests that open the main frame as the program makes it and drive it on the
// display, each frame held by the test itself.
#pragma once

#include <QWidget>
#include <memory>

#include "app/main_frame/main_frame.h"
#include "script/main_frame.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"

class ShownFrameTest : public AppTest {
protected:
  // A frame as the program makes it, shown once its layout is restored.
  std::unique_ptr<CMainFrame> OpenFrame() {
    auto frame = std::make_unique<CMainFrame>();
    g_mainFrame = frame.get();
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame->isVisible(); }));
    return frame;
  }

  // Gives the widget the focus inside its active window.
  static void Focus(QWidget* widget) {
    widget->window()->activateWindow();
    widget->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return widget->hasFocus(); }));
  }
};
