// The main window's layout on the screen it starts on. CTest runs this program on a display of
// its own for each case: a 1024 x 768 screen, and a 1400 x 900 screen at display scale 2. On a
// first start the document area gets at least half the window, nothing lies off the screen, and a
// picture of the screen goes to the build folder's screenshots for people to look at.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "app/editor/script_view.h"
#include "app/main_frame/main_frame.h"
#include "app/printing/print_preview.h"
#include "app/printing/script_printing.h"
#include "script/main_frame.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"

namespace {

constexpr int kFilePrintPreview = 57609;

// A rectangle in the screen's coordinates, for what the user can see of a widget.
QRect OnScreen(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

class MainWindowLayoutTest : public AppTest {
protected:
  ~MainWindowLayoutTest() override {
    frame_.reset();
    g_mainFrame = nullptr;
  }

  // A frame started as the program starts it the first time, with a script open in it.
  CMainFrame& StartWithScript() {
    frame_ = std::make_unique<CMainFrame>();
    g_mainFrame = frame_.get();
    frame_->showMessageBox = [](const std::wstring&, const std::wstring&) {};
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame_->isVisible(); }));
    std::string text;
    for (int line = 1; line <= 40; ++line) text += "x" + std::to_string(line) + " = " + std::to_string(line) + ";\n";
    EXPECT_EQ(frame_->OpenScriptFile(files_.Write("layout.orx", text)), 0);
    // The program asks for a maximised window; without a window manager to do it, the test does.
    frame_->setGeometry(frame_->screen()->availableGeometry());
    Settle();
    return *frame_;
  }

  // Lets the layout and the display server agree on the window's size.
  void Settle() {
    QTest::qWait(300);
    QApplication::processEvents();
  }

  // Every visible pane and tool bar, the menu bar and status bar lie inside the screen.
  void ExpectAllOnScreen() {
    const QRect screen = frame_->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(frame_->frameGeometry())) << "window " << Text(frame_->frameGeometry()) << " screen "
                                                          << Text(screen);
    std::vector<QWidget*> parts = {frame_->menuBar(), frame_->statusBar(), frame_->centralWidget()};
    for (QDockWidget* dock : frame_->findChildren<QDockWidget*>()) parts.push_back(dock);
    for (QToolBar* bar : frame_->findChildren<QToolBar*>()) parts.push_back(bar);
    for (QWidget* part : parts) {
      // A pane behind another's tab is out of sight, wherever Qt keeps it.
      if (!part->isVisible() || part->visibleRegion().isEmpty()) continue;
      EXPECT_TRUE(screen.contains(OnScreen(*part)))
          << part->metaObject()->className() << " " << part->objectName().toStdString() << " at "
          << Text(OnScreen(*part));
    }
  }

  void ExpectDocumentAreaHasHalf(const char* what) {
    std::string docks;
    for (QDockWidget* dock : frame_->findChildren<QDockWidget*>())
      if (dock->isVisible()) docks += " " + dock->objectName().toStdString() + " " + Text(dock->geometry());
    EXPECT_GE(frame_->centralWidget()->width() * 2, frame_->width())
        << what << ": " << frame_->centralWidget()->width() << " of " << frame_->width() << ";" << docks;
  }

  static std::string Text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
  }

  // The whole screen as the user sees it, named after its size and scale.
  void SaveScreenshot() {
    QScreen* screen = frame_->screen();
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    const QString name = QStringLiteral("main_window_%1x%2_scale%3.png")
                             .arg(pixels.width())
                             .arg(pixels.height())
                             .arg(screen->devicePixelRatio());
    QDir().mkpath(QStringLiteral(ORX_SCREENSHOT_DIR));
    const QPixmap picture = screen->grabWindow(0);
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QDir(QStringLiteral(ORX_SCREENSHOT_DIR)).filePath(name)));
  }

  CTempFolder files_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainWindowLayoutTest, AFirstStartFitsTheScreenAndGivesTheEditorHalfTheWidth) {
  CMainFrame& frame = StartWithScript();
  ASSERT_NE(frame.ActiveView(), nullptr);
  ExpectAllOnScreen();
  ExpectDocumentAreaHasHalf("document area");
  EXPECT_GE(frame.ActiveView()->width() * 2, frame.width()) << "editor " << frame.ActiveView()->width();
  // The Render pane is there beside it, not squeezed away.
  QDockWidget* render = frame.findChild<QDockWidget*>(QStringLiteral("Render"));
  ASSERT_NE(render, nullptr);
  EXPECT_TRUE(render->isVisible());
  EXPECT_GE(render->width(), 150);
  SaveScreenshot();
}

// The windows show the program's own icon, and the tool bars' pictures have as many pixels as the
// screen's ratio gives them.
TEST_F(MainWindowLayoutTest, WindowsShowTheProgramsIconAndToolBarsDrawAtTheScreensRatio) {
  CMainFrame& frame = StartWithScript();
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_EQ(frame.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  QDockWidget* render = frame.findChild<QDockWidget*>(QStringLiteral("Render"));
  render->setFloating(true);
  Settle();
  EXPECT_EQ(render->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey()) << "a floating pane";
  const qreal ratio = frame.devicePixelRatioF();
  for (QToolBar* bar : frame.findChildren<QToolBar*>()) {
    if (!bar->isVisible()) continue;
    for (QAction* action : bar->actions()) {
      if (action->isSeparator() || action->icon().isNull()) continue;
      const QPixmap picture = action->icon().pixmap(bar->iconSize(), ratio);
      EXPECT_EQ(picture.size(), bar->iconSize() * ratio) << action->toolTip().toStdString();
    }
  }
  QDir().mkpath(QStringLiteral(ORX_SCREENSHOT_DIR));
  EXPECT_TRUE(QApplication::windowIcon().pixmap(QSize(128, 128), 1.0).save(
      QDir(QStringLiteral(ORX_SCREENSHOT_DIR)).filePath(QStringLiteral("program_icon.png"))));
}

// A window the user makes 1010 px wide keeps half of it for the documents, and for the preview
// that takes their place.
TEST_F(MainWindowLayoutTest, AWindowOf1010PixelsKeepsHalfForTheDocumentsAndThePreview) {
  if (QGuiApplication::primaryScreen()->availableGeometry().width() < 1010) GTEST_SKIP() << "the screen is narrower";
  CMainFrame& frame = StartWithScript();
  frame.showNormal();
  frame.resize(1010, 700);
  Settle();
  ASSERT_LE(frame.width(), 1010);
  ExpectDocumentAreaHasHalf("documents");
  frame.Command(kFilePrintPreview)->trigger();
  ASSERT_NE(frame.Printing().Preview(), nullptr);
  Settle();
  ExpectDocumentAreaHasHalf("preview");
  frame.Printing().Preview()->Command(cmd::kPreviewClose)->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Printing().Preview() == nullptr; }));
  Settle();
  ExpectDocumentAreaHasHalf("documents after the preview");
}

}  // namespace
