// The application's tests need a QApplication, so they bring their own main. Widgets run on the
// offscreen platform unless the caller chose one (the pixel tests run on the Xvfb display), and
// the settings go to a folder of the run's own, never to the user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "tests/support/temp_folder.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
#ifdef ORX_APP_TESTS_NEED_DISPLAY
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "These tests look at pixels and need a display: run them under xvfb-run -a.\n");
    return 1;
  }
#else
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  CTempFolder config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
