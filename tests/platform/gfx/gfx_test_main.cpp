// The graphics tests need a QGuiApplication (Qt makes OpenGL surfaces only with one), so they
// bring their own main. Listing the tests needs no display; running them does, and fails at once
// with a clear message when there is none.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "The graphics tests need a display: run them under xvfb-run -a.\n");
    return 1;
  }
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
