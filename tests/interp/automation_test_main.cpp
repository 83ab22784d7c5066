// The automation tests need an application object: the test thread plays the user-interface
// thread, whose event loop serves the automation server and delivers the events of objects.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
