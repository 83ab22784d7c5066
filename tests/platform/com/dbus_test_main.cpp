// The D-Bus tests need an application object: QtDBus delivers signals and serves exported
// objects through the event loop of its thread, which the tests drive with SpinUntil.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
