// The render frame's capture and snapshot commands at a real render view: the snapshot's question
// comes with the capture mutex free and a name without extension gets the chosen type's; the tool
// bar's Start asks for the settings, keeps asking until the rate is usable, and captures.
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <fstream>
#include <thread>

#include "app/render/capture_settings_dialog.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_commands.h"
#include "app/render/render_view_widget.h"
#include "app_test_support.h"
#include "modal_dialog_driver.h"
#include "pane_test_host.h"
#include "platform/image/image_decoder.h"
#include "platform/text/utf8.h"
#include "scene/vertex_buffer_pool.h"
#include "script/global_mutexes.h"
#include "tests/support/fake_main_frame.h"

namespace {

// Gives at most count bytes, and fewer when the file is shorter. A file that is not there yet
// gives an empty string, so the tests can poll with this until the expected start appears.
std::string FirstBytes(const std::wstring& path, std::size_t count) {
  std::ifstream in(platform::WideToUtf8(path), std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The command number is kept in each action's data, and the action is found by that instead of by
// its text or place. Gives null when no action carries the command. The cast is unchecked, so
// child 16 has to be the tool bar.
QAction* ToolBarAction(CRenderFrame& frame, int command) {
  for (QAction* action : static_cast<QToolBar*>(frame.Child(16))->actions()) {
    if (action->data().toInt() == command) return action;
  }
  return nullptr;
}

// Holds a real render frame with its own device and a fake main frame that collects message boxes.
// The vertex buffer pool must exist before the render frame is made and outlive it.
class CapturePixelTest : public AppTest {
protected:
  CapturePixelTest() {
    CreateVertexBufferPool();
    frame_ = std::make_unique<CRenderFrame>();
    frame_->resize(160, 120);
    frame_->show();
  }
  ~CapturePixelTest() override {
    // Members are destroyed only after this body has run, so without the explicit reset the pool
    // would be deleted while the frame still exists.
    frame_.reset();
    CVertexBufferPool::Delete(g_vertexBufferPool);
  }
  // The frame is shown and its view has drawn.
  void WaitForPicture() {
    // ASSERT leaves the function with a plain return, which is why this helper returns void.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    // An exposed window need not have drawn yet; the count of presented frames tells that there is
    // a picture to copy.
    ASSERT_TRUE(ProcessEventsUntil([&] { return View().PresentedFrames() > 0; })) << "no frame was drawn";
  }
  CRenderView& View() { return frame_->ViewWidget()->View(); }

  FakeMainFrame mainFrame_;
  ScopedMainFrame scopedMainFrame_{mainFrame_};
  CTempFolder folder_;
  std::unique_ptr<CRenderFrame> frame_;
};

struct SnapshotCase {
  const char* name;
  const char* filter;
  // The name expected on disk after "shot" was typed and the filter's extension was added.
  const char* file;
  // The first bytes of a file of that type. Its length also decides how many bytes are read for
  // the comparison.
  std::string magic;
};
void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.name; }

class SnapshotCommandTest : public CapturePixelTest, public ::testing::WithParamInterface<SnapshotCase> {};

// Clicks the snapshot button, tries the capture mutex from another thread while the file question
// is open, answers the question and then waits for a file with the right first bytes.
TEST_P(SnapshotCommandTest, TheQuestionComesWithTheCaptureMutexFreeAndTheNameGetsTheTypesExtension) {
  const SnapshotCase& c = GetParam();
  WaitForPicture();
  // Starts as a failure, so the check below cannot pass if the handler never ran.
  platform::WaitResult otherThread = platform::WaitResult::TimedOut;
  bool asked = false;
  WhenModal<QFileDialog>([&](QFileDialog* files) {
    asked = true;
    // The render thread must be able to copy frames while the user chooses.
    std::thread([&] {
      // Asked on a second thread, because only that tells what the render thread would meet. The
      // wait is limited, so a held mutex gives a failed check and no hang.
      otherThread = g_captureMutex.Wait(1000);
      // Only a successful wait owns the mutex and may release it. The join right after makes the
      // result readable here without further locking.
      if (otherThread == platform::WaitResult::Signalled) g_captureMutex.Release();
    }).join();
    ChooseFile(files, QString::fromStdWString(folder_.PathOf("shot")), QString::fromLatin1(c.filter));
  });
  QTest::mouseClick(static_cast<QToolBar*>(frame_->Child(16))->widgetForAction(ToolBarAction(*frame_, render_cmd::kSnapshot)),
                    Qt::LeftButton);
  const std::wstring file = folder_.PathOf(c.file);
  // Polled, so the file may also be finished by work that runs after the click has returned.
  ASSERT_TRUE(ProcessEventsUntil([&] { return FirstBytes(file, c.magic.size()) == c.magic; })) << "no " << c.file;
  EXPECT_TRUE(asked);
  EXPECT_EQ(otherThread, platform::WaitResult::Signalled);
  EXPECT_TRUE(mainFrame_.MessageBoxes().empty());
  // BMP and PNG keep colours exactly. JPEG is lossy and GIF is limited to a palette, so for those
  // two the first bytes have to do.
  if (c.magic == "BM" || c.magic == "\x89PNG") {
    const std::optional<platform::Image> picture = platform::LoadImageFile(platform::WideToUtf8(file));
    ASSERT_TRUE(picture);
    // Byte offset of the middle pixel at four bytes each. A picture of 160 by 120 would give (60 *
    // 160 + 80) * 4 = 38720.
    const std::size_t centre = (static_cast<std::size_t>(picture->height / 2) * picture->width + picture->width / 2) * 4;
    const platform::gfx::ArgbColor background = CRenderView::kDefaultBackground;
    // The background is packed as ARGB with red in bits 16 to 23, while the picture holds red,
    // green, blue and alpha in that order.
    EXPECT_EQ(picture->rgba[centre], (background >> 16) & 0xFF);
    EXPECT_EQ(picture->rgba[centre + 1], (background >> 8) & 0xFF);
    EXPECT_EQ(picture->rgba[centre + 2], background & 0xFF);
  }
}

// The escape in "\x89PNG" ends at the P, which is no hexadecimal digit. GIF8 is the common start
// of both GIF versions.
INSTANTIATE_TEST_SUITE_P(Types, SnapshotCommandTest,
                         ::testing::Values(SnapshotCase{"Bmp", "BMP image (*.bmp)", "shot.bmp", "BM"},
                                           SnapshotCase{"Jpeg", "JPEG image (*.jpg)", "shot.jpg", "\xFF\xD8"},
                                           SnapshotCase{"Gif", "GIF image (*.gif)", "shot.gif", "GIF8"},
                                           SnapshotCase{"Png", "PNG image (*.png)", "shot.png", "\x89PNG"}),
                         [](const ::testing::TestParamInfo<SnapshotCase>& param) { return param.param.name; });

TEST_F(CapturePixelTest, StartAsksForSettingsUntilTheRateIsUsableAndStopEndsTheCapture) {
  WaitForPicture();
  const std::wstring file = folder_.PathOf("capture.avi");
  // Counts the dialogs and not the clicks: both the refused 0 and the accepted 20 are entered in
  // the same one, so it ends at 1.
  int offers = 0;
  WhenModal<CCaptureSettingsDialog>([&](CCaptureSettingsDialog* dialog) {
    ++offers;
    dialog->FileEdit()->setText(QString::fromStdWString(file));
    dialog->RateEdit()->SetText(QStringLiteral("0"));
    QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    // Had the dialog closed on the rate 0, there would be nothing left to click; the capture
    // checks below then decide the test.
    if (!dialog->isVisible()) return;
    dialog->RateEdit()->SetText(QStringLiteral("20"));
    QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
  });
  ToolBarAction(*frame_, render_cmd::kStartCapture)->trigger();
  EXPECT_EQ(offers, 1);
  EXPECT_TRUE(View().IsCapturing());
  // The flag is the reverse of capturing: 0 while a capture runs, 1 when none does.
  EXPECT_EQ(frame_->CaptureFlag(), 0);
  EXPECT_EQ(frame_->windowTitle(), QStringLiteral("Render output: Recording 0 Mb"));
  ToolBarAction(*frame_, render_cmd::kStopCapture)->trigger();
  EXPECT_FALSE(View().IsCapturing());
  EXPECT_EQ(frame_->CaptureFlag(), 1);
  EXPECT_EQ(frame_->windowTitle(), QStringLiteral("Render output"));
  // An AVI file is a RIFF container, so these four letters show that the stopped capture left a
  // file with its header.
  EXPECT_EQ(FirstBytes(file, 4), "RIFF");
  EXPECT_TRUE(mainFrame_.MessageBoxes().empty());
}

TEST_F(CapturePixelTest, CancelledSettingsStartNoCapture) {
  WaitForPicture();
  WhenModal<CCaptureSettingsDialog>([](CCaptureSettingsDialog* dialog) { dialog->reject(); });
  // The result is true although the user cancelled, so it must not be read as the start of a
  // capture.
  EXPECT_TRUE(frame_->RunViewCommand(render_cmd::kStartCapture));
  EXPECT_FALSE(View().IsCapturing());
  EXPECT_EQ(frame_->CaptureFlag(), 1);
}

}  // namespace
