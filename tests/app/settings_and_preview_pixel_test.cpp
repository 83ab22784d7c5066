// The settings sheet and the print preview as the user sees them, on the display. The pictures
// are kept under the build folder's "screenshots" for a look by eye.
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QTabWidget>
#include <QTest>

#include "app/options/settings_sheet.h"
#include "app/options/syntax_color_page.h"
#include "app/printing/print_preview.h"
#include "app/printing/script_printing.h"
#include "tests/app/frame_fixture.h"

namespace {

void Keep(const QImage& image, const char* name) {
  QDir().mkpath(QStringLiteral(ORX_SCREENSHOT_DIR));
  EXPECT_TRUE(image.save(QStringLiteral(ORX_SCREENSHOT_DIR "/") + QString::fromLatin1(name)));
}

// How many pixels of the image are close to the colour.
int CountNear(const QImage& image, const QColor& colour, int tolerance = 40) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) <=
          tolerance) {
        ++count;
      }
    }
  }
  return count;
}

class SettingsAndPreviewPixelTest : public FrameTest {};

TEST_F(SettingsAndPreviewPixelTest, TheColourPageShowsTheCommentSampleInGreen) {
  CSettingsSheet sheet;
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  Keep(sheet.grab().toImage(), "settings_sheet_editor_page.png");

  sheet.Pages()->setCurrentWidget(sheet.ColorPage());
  sheet.ColorPage()->Elements()->setCurrentRow(kCommentCategory);
  QApplication::processEvents();
  const QImage page = sheet.grab().toImage();
  Keep(page, "settings_sheet_colour_page.png");
  // The comment's text colour is 0x008000: its letters are green on the sample's white.
  const QImage sample = sheet.ColorPage()->Sample()->grab().toImage();
  EXPECT_GT(CountNear(sample, QColor(0, 128, 0)), 10);
  EXPECT_EQ(CountNear(sample, QColor(0, 0, 255)), 0);
}

TEST_F(SettingsAndPreviewPixelTest, ThePreviewShowsThePageWithItsText) {
  OpenFrame();
  std::string text;
  for (int i = 0; i < 150; ++i) text += "var line" + std::to_string(i) + " = \"some text on the page\";\n";
  OpenScript("a.orx", text);
  // Room for the page: the panes go aside.
  for (int pane = 0; pane < CMainFrame::kPaneCount; ++pane) frame_->PaneDock(pane)->hide();
  frame_->resize(1200, 1000);
  frame_->Printing().OnFilePrintPreview();
  CPrintPreview* preview = frame_->Printing().Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return preview->Widget()->pageCount() >= 2; }));
  QTest::qWait(200);
  const QImage shown = frame_->grab().toImage();
  Keep(shown, "print_preview_frame.png");
  const QImage pages = preview->Widget()->grab().toImage();
  // White paper with dark letters and the strings on their yellow.
  EXPECT_GT(CountNear(pages, QColor(255, 255, 255), 0), pages.width() * pages.height() / 20);
  EXPECT_GT(CountNear(pages, QColor(0, 0, 0), 200), 100);
  EXPECT_GT(CountNear(pages, QColor(255, 255, 0), 30), 100);
  preview->ZoomIn();
  QTest::qWait(200);
  Keep(preview->Widget()->grab().toImage(), "print_preview_zoom_2.png");
  frame_->Printing().OnPreviewClose();
}

}  // namespace
