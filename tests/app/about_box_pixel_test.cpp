// The about box and the splash window as they are drawn on a display: each is grabbed and saved
// beside the build (about_box.png, splash.png) for a look, and its pictures checked by colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "app/dialogs/about_dlg.h"
#include "app/dialogs/splash_wnd.h"
#include "app/main_frame/main_frame.h"
#include "tests/app/pane_test_host.h"

namespace {

// Pixels of the rectangle that pass the test.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (test(image.pixelColor(x, y))) ++count;
  return count;
}

bool Bluish(QColor c) { return c.blue() > c.red() + 60 && c.blue() > 120; }
bool Light(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }

TEST(AboutBoxPixelTest, TheAboutBoxShowsItsEmblemAndTexts) {
  CAboutDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QImage image = dialog.grab().toImage();
  image.save(QStringLiteral(ORX_BUILD_DIR "/about_box.png"));
  // The emblem's sphere at the left.
  QLabel* emblem = nullptr;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (!label->pixmap().isNull()) emblem = label;
  ASSERT_NE(emblem, nullptr);
  EXPECT_GT(CountPixels(image, emblem->geometry(), Bluish), 50);
  EXPECT_LT(emblem->geometry().right(), dialog.VersionLabel()->geometry().left());
  // The version text is drawn: its label holds dark pixels on the light dialog.
  EXPECT_GT(CountPixels(image, dialog.VersionLabel()->geometry(), [](QColor c) { return c.lightness() < 100; }), 20);
}

TEST(AboutBoxPixelTest, TheSplashDrawsItsPictureAndTheVersionLine) {
  g_showSplash = 1;
  QWidget owner;
  ShowSplash(&owner);
  g_showSplash = 0;
  ASSERT_NE(g_splashWnd, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(g_splashWnd));
  const QImage image = g_splashWnd->grab().toImage();
  image.save(QStringLiteral(ORX_BUILD_DIR "/splash.png"));
  EXPECT_EQ(image.size(), g_splashWnd->Picture().size());
  // The sphere of the emblem on the right, and the light version line left of it at the bottom.
  EXPECT_GT(CountPixels(image, QRect(250, 20, 140, 200), Bluish), 300);
  EXPECT_GT(CountPixels(image, QRect(130, 275, 140, 20), Light), 30);
  EXPECT_EQ(CountPixels(image, QRect(0, 300, 120, 20), Light), 0);
  ASSERT_TRUE(ProcessEventsUntil([] { return g_splashWnd == nullptr; }));
}

}  // namespace
