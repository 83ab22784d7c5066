// The capture settings dialog (OK only for a usable rate, the "..." question for the AVI file), the
// file question shared by the save commands, and the VRML export command's dialog and file steps.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/main_frame/vrml_export_command.h"
#include "app/render/capture_settings_dialog.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_widget.h"
#include "app/render/render_view_commands.h"
#include "app/save_file_dialog.h"
#include "app_test_support.h"
#include "interp/execution_control.h"
#include "tests/interp/execution_test_host.h"
#include "modal_dialog_driver.h"
#include "pane_test_host.h"
#include "platform/text/utf8.h"
#include "tests/support/fake_main_frame.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"
#include "tests/support/fake_run_services.h"
#include <atomic>
#include <thread>

namespace {

// Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
// empty text instead of an error, so a missing export shows up as a failed comparison in the
// caller.
std::string ReadText(const std::wstring& path) {
  std::ifstream in(platform::WideToUtf8(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Existing means here that the file can be opened for reading; its content is not looked at.
bool Exists(const std::wstring& path) { return std::ifstream(platform::WideToUtf8(path)).good(); }

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// --- The rate ---------------------------------------------------------------------------------------

struct RateCase {
  const char* name;
  const char* text;
  // True means one accepted signal and a hidden dialog, false means no signal and a dialog that is
  // still visible.
  bool closes;
  int rate;  // after OK (the dialog's first rate, 15, when it stays open)
  // Counted apart from closes, because one case has both: 150 beeps once and is still accepted.
  int beeps;
};
// googletest finds this overload by the argument's type and prints the case's name in failure
// messages; without it the struct would come out as raw bytes.
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class CaptureSettingsRateTest : public AppTest, public ::testing::WithParamInterface<RateCase> {};

// Each case types its text, clicks OK once and then reads four results off the dialog: the
// accepted signal, whether it is still shown, the rate it now holds and the number of beeps.
TEST_P(CaptureSettingsRateTest, OkClosesOnlyForAWholeRateOfAtLeastOne) {
  const RateCase& c = GetParam();
  CCaptureSettingsDialog dialog(L"/tmp/capture.avi", 15);
  // Both spies have to be connected before the click, as a QSignalSpy records only signals sent
  // after it was made.
  QSignalSpy beeps(&dialog, &CCaptureSettingsDialog::Beeped);
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  // Shown without a modal loop, so the click returns here and the dialog can be examined whether
  // or not it has closed.
  dialog.show();
  dialog.RateEdit()->SetText(QString::fromLatin1(c.text));
  QTest::mouseClick(DialogButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(accepted.count(), c.closes ? 1 : 0);
  EXPECT_EQ(dialog.isVisible(), !c.closes);
  // A refused text leaves the rate the dialog was made with: "2.5" is not cut down to 2 but gives
  // 15 again, while "150" is taken over as 150.
  EXPECT_EQ(dialog.FramesPerSecond(), c.rate);
  EXPECT_EQ(beeps.count(), c.beeps);
  // Where the user has to mend it.
  if (c.beeps > 0) {
    // The focus may sit on the up-down itself or on the line edit inside it, and both count. The
    // case 150 comes here too although its dialog has closed, since focusWidget() names the child
    // last focused in that window even when it is hidden.
    EXPECT_TRUE(dialog.focusWidget() == dialog.RateEdit() || dialog.focusWidget() == dialog.RateEdit()->Edit());
  }
}

// The names become the last part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureSettingsRateTest,
    ::testing::Values(RateCase{"Fifteen", "15", true, 15, 0}, RateCase{"One", "1", true, 1, 0},
                      RateCase{"Hundred", "100", true, 100, 0}, RateCase{"SpacesAround", " 25 ", true, 25, 0},
                      // Beyond the up-down range: a beep, and the rate is kept.
                      RateCase{"AboveHundredIsKept", "150", true, 150, 1},
                      RateCase{"Zero", "0", false, 15, 1}, RateCase{"Text", "abc", false, 15, 1},
                      RateCase{"Empty", "", false, 15, 1}, RateCase{"Negative", "-3", false, 15, 1},
                      RateCase{"Fraction", "2.5", false, 15, 1},
                      RateCase{"BeyondAnInteger", "99999999999", false, 15, 1}),
    [](const ::testing::TestParamInfo<RateCase>& param) { return param.param.name; });

class CaptureSettingsTest : public AppTest {
protected:
  CTempFolder folder_;
};

// Runs the real modal question: the handler has to be set up first, because AskCaptureSettings
// returns only after the dialog has closed.
TEST_F(CaptureSettingsTest, TheDialogStaysUntilTheRateIsMendedAndThenHandsBothSettingsOn) {
  const std::wstring file = folder_.PathOf("run.avi");
  bool stayedOpen = false;
  WhenModal<CCaptureSettingsDialog>([&](CCaptureSettingsDialog* dialog) {
    dialog->FileEdit()->setText(Q(file));
    dialog->RateEdit()->SetText(QStringLiteral("abc"));
    QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    // Noted inside the handler, since after the second click the dialog is closed and the answer
    // would be lost.
    stayedOpen = dialog->isVisible();
    dialog->RateEdit()->SetText(QStringLiteral("30"));
    QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
  });
  // Both start values differ from what the user enters, so the checks below show that each
  // argument was really overwritten: old.avi becomes run.avi and 15 becomes 30.
  std::wstring chosenFile = L"old.avi";
  int rate = 15;
  EXPECT_TRUE(AskCaptureSettings(nullptr, chosenFile, rate));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(chosenFile, file);
  EXPECT_EQ(rate, 30);
}

// Both fields are changed before Cancel, and the rate 0 is one that OK would refuse. Cancel must
// close the dialog all the same and leave the caller's file and rate at old.avi and 12.
TEST_F(CaptureSettingsTest, CancelChangesNothing) {
  WhenModal<CCaptureSettingsDialog>([](CCaptureSettingsDialog* dialog) {
    dialog->FileEdit()->setText(QStringLiteral("other.avi"));
    dialog->RateEdit()->SetText(QStringLiteral("0"));
    QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  std::wstring file = L"old.avi";
  int rate = 12;
  EXPECT_FALSE(AskCaptureSettings(nullptr, file, rate));
  EXPECT_EQ(file, L"old.avi");
  EXPECT_EQ(rate, 12);
}

// The same name is typed twice. With no filter named it comes back as movie.avi, with the filter
// for all files it comes back as movie.
TEST_F(CaptureSettingsTest, TheFileQuestionGivesAnAviNameOnlyWhileTheAviTypeIsChosen) {
  const std::wstring base = folder_.PathOf("movie");
  for (const auto& [filter, expected] : {std::pair{QString(), base + L".avi"},
                                         std::pair{QStringLiteral("All Files (*.*)"), base}}) {
    CCaptureSettingsDialog dialog(L"", 15);
    dialog.show();
    // The filter gets a capture of its own because a structured binding cannot be captured by a
    // plain [&] before C++20. The handler must be in place before the click, which opens the file
    // dialog and waits for it.
    WhenModal<QFileDialog>([&, filter = filter](QFileDialog* files) { ChooseFile(files, Q(base), filter); });
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.FileEdit()->text().toStdWString(), expected);
  }
}

// The text is brought into the range 1 to 100 before the step is added, and the result is held in
// it as well. So 150 counts as 100 and one step down gives 99, not 149 cut to 100; "abc" counts as
// 1 and one step up gives 2.
TEST_F(CaptureSettingsTest, TheUpDownStepsWithinOneToHundred) {
  CUpDownEdit edit(1, 100);
  for (const auto& [text, steps, expected] : {std::tuple{"15", 1, "16"}, std::tuple{"100", 1, "100"},
                                              std::tuple{"150", -1, "99"}, std::tuple{"abc", 1, "2"},
                                              std::tuple{"1", -1, "1"}}) {
    edit.SetText(QString::fromLatin1(text));
    edit.stepBy(steps);
    EXPECT_EQ(edit.text(), QString::fromLatin1(expected)) << text << " by " << steps;
  }
}

// --- The name a save question gives ---------------------------------------------------------------

TEST(SaveFileNameTest, OnlyANameWithoutAnyDotGetsTheExtension) {
  EXPECT_EQ(WithDefaultExtension(QStringLiteral("/a/shot"), QStringLiteral("png")), QStringLiteral("/a/shot.png"));
  // An extension the user typed wins over the default one, whatever its letter case and whether or
  // not it names the same type.
  EXPECT_EQ(WithDefaultExtension(QStringLiteral("/a/shot.JPEG"), QStringLiteral("png")), QStringLiteral("/a/shot.JPEG"));
  EXPECT_EQ(WithDefaultExtension(QStringLiteral("/a/shot.tif"), QStringLiteral("png")), QStringLiteral("/a/shot.tif"));
  // The folder's dot is not the name's.
  EXPECT_EQ(WithDefaultExtension(QStringLiteral("/a.b/shot"), QStringLiteral("png")), QStringLiteral("/a.b/shot.png"));
  // A dot at the very end counts as a dot too, so nothing is added after it.
  EXPECT_EQ(WithDefaultExtension(QStringLiteral("/a/shot."), QStringLiteral("png")), QStringLiteral("/a/shot."));
  // With no default extension the name is left alone and gets no lone dot at its end.
  EXPECT_EQ(WithDefaultExtension(QStringLiteral("/a/shot"), QString()), QStringLiteral("/a/shot"));
}

// --- VRML export ------------------------------------------------------------------------------------

class VrmlExportCommandTest : public AppTest {
protected:
  FakeMainFrame frame_;
  // Must be declared after frame_: it is built from that object and is destroyed before it.
  ScopedMainFrame scopedFrame_{frame_};
  CStartedRoot started_;
  CTempFolder folder_;
};

// The typed name "world" is written as world.wrl, and the title in the file is the document name
// handed to the command, with its folder and its blank kept.
TEST_F(VrmlExportCommandTest, ANameWithoutExtensionGetsWrlAndTheWorldIsNamedAfterTheDocument) {
  WhenModal<QFileDialog>([&](QFileDialog* files) { ChooseFile(files, Q(folder_.PathOf("world"))); });
  EXPECT_TRUE(ExportVrmlCommand(nullptr, started_.root, L"/scripts/moving box.orx"));
  const std::string text = ReadText(folder_.PathOf("world.wrl"));
  // rfind with position 0 can match only at the start, so this compares the head of the file and
  // leaves the rest open. The text is printed on failure to show what was written instead.
  EXPECT_EQ(text.rfind("#VRML V2.0 utf8\n\nWorldInfo {\n title \"/scripts/moving box.orx\"\n", 0), 0u) << text;
  EXPECT_TRUE(frame_.MessageBoxes().empty());
}

TEST_F(VrmlExportCommandTest, WithAllFilesChosenTheNameStaysAsTyped) {
  WhenModal<QFileDialog>([&](QFileDialog* files) {
    ChooseFile(files, Q(folder_.PathOf("world")), QStringLiteral("All Files (*.*)"));
  });
  EXPECT_TRUE(ExportVrmlCommand(nullptr, started_.root, L"a.orx"));
  EXPECT_TRUE(Exists(folder_.PathOf("world")));
  // Checked besides the file above to rule out that the export went to both names.
  EXPECT_FALSE(Exists(folder_.PathOf("world.wrl")));
}

// A false result alone does not mean an error: after Cancel the command returns false as a failed
// export does, but shows no box.
TEST_F(VrmlExportCommandTest, CancelWritesNothing) {
  WhenModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
  EXPECT_FALSE(ExportVrmlCommand(nullptr, started_.root, L"a.orx"));
  EXPECT_TRUE(frame_.MessageBoxes().empty());
}

// Calls the writing step directly, so no file question has to be answered. The first path fails on
// opening because its folder does not exist; /dev/full can be opened but refuses the data, which
// leads to the second message.
TEST_F(VrmlExportCommandTest, AFileThatCannotBeOpenedOrWrittenIsToldInABox) {
  const struct {
    std::wstring path;
    const wchar_t* text;
  } cases[] = {{folder_.PathOf("missing/world.wrl"), L"Could not open or create VRML file"},
               // A full disk.
               {L"/dev/full", L"Failure on writing to VRML file"}};
  for (const auto& c : cases) {
    // Both cases add to the same fake frame, so the box count is compared with the one before the
    // call and not with 1.
    const std::size_t before = frame_.MessageBoxes().size();
    EXPECT_FALSE(ExportVrmlToFile(Q(c.path), started_.root, L"a.orx"));
    const auto boxes = frame_.MessageBoxes();
    // Has to be an ASSERT, because back() on an empty list would be undefined.
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().caption, L"Orrikan");
    EXPECT_EQ(boxes.back().text, c.text);
  }
}

// Before any run the name is empty; afterwards it is the full path of the script that was started.
TEST(VrmlExportNameTest, TheWorldIsNamedAfterTheLastRunsDocument) {
  CTempFolder folder;
  // Made before the control, which is given this host, so that it is also destroyed after it.
  CTestExecutionHost host;
  CExecutionControl::Ptr control = CExecutionControl::Create(host);
  EXPECT_EQ(LastRunDocumentName(*control, host), L"");
  const std::wstring script = folder.Write("last.orx", "var a = 1;\n");
  ASSERT_TRUE(control->Start(host.GetFileIndex(script)));
  // Start returning true says only that the run was accepted, so the name is read after the run
  // has ended.
  ASSERT_TRUE(control->WaitForRunEnd(10000));
  EXPECT_EQ(LastRunDocumentName(*control, host), script);
}

// --- The frame as the run's Render pane -------------------------------------------------------------

// A device maker that fails: the pane needs no drawing.
std::unique_ptr<platform::gfx::Device> NoDevice(const platform::gfx::PresentParameters&,
                                                const platform::gfx::CreateOptions&, std::string* error) {
  // The caller may pass no place for the error text, so the pointer is tested first.
  if (error) *error = "no device in this test";
  return nullptr;
}

class RenderPaneTest : public AppTest {
protected:
  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
};

TEST_F(RenderPaneTest, TheFrameIsThePaneWhileItExistsAndGivesTheViewsClientArea) {
  // Held by pointer so that the test can destroy the frame halfway through and look at
  // g_renderPane afterwards.
  auto renderFrame = std::make_unique<CRenderFrame>(nullptr, NoDevice);
  renderFrame->resize(300, 240);
  renderFrame->show();
  // Positions on the screen mean little before the window is up, so the comparison waits for that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(renderFrame.get()));
  CRenderViewWidget* view = renderFrame->ViewWidget();
  // As a script reads it: the view's client area on the screen, once the window has settled.
  const auto paneShowsView = [&] {
    int left = -1, top = -1, right = -1, bottom = -1;
    {
      // g_renderPane is read and used under g_renderViewMutex, as a script thread would do it. The
      // block ends the lock before the widget's own geometry is asked for.
      CMutexLock viewLock(g_renderViewMutex);
      if (g_renderPane == nullptr || !g_renderPane->GetClientRect(left, top, right, bottom)) return false;
    }
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    // Right and bottom lie one past the last pixel: a view 300 wide with left at 40 gives right
    // 340, not 339.
    return left == origin.x() && top == origin.y() && right - left == view->width() && bottom - top == view->height();
  };
  EXPECT_TRUE(ProcessEventsUntil(paneShowsView));
  // The view follows the frame's size and place.
  renderFrame->setGeometry(40, 50, 360, 280);
  // Size and place both differ from the first check, so a rectangle remembered from then would
  // fail here.
  EXPECT_TRUE(ProcessEventsUntil(paneShowsView));
  // Once the frame is gone the global pointer must be null, or a script could call into a
  // destroyed pane.
  renderFrame.reset();
  CMutexLock viewLock(g_renderViewMutex);
  EXPECT_EQ(g_renderPane, nullptr);
}

// A script starts a capture holding g_renderViewMutex; the start is posted to this thread, which
// may be waiting for that mutex meanwhile, so the script must not wait for it.
TEST_F(RenderPaneTest, AScriptsCaptureStartDoesNotWaitForTheUserInterfaceThread) {
  CRenderFrame renderFrame(nullptr, NoDevice);
  // Atomic because the script thread sets it while this thread polls it.
  std::atomic<bool> started{false};
  std::thread script([&] {
    CMutexLock viewLock(g_renderViewMutex);
    g_renderPane->StartCapture(L"/tmp/never.avi", 15);
    // Reached only when StartCapture has returned, so the flag means that the call did not block.
    started = true;
  });
  // Sleeps on purpose without handling events. If StartCapture needed this thread, the flag would
  // stay false until the 5000 ms are used up.
  for (int waited = 0; !started && waited < 5000; waited += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // An EXPECT and not an ASSERT: returning here would destroy a thread that was not joined, which
  // ends the whole program.
  EXPECT_TRUE(started) << "the script thread waited for this thread";
  // A script thread that waits anyway gets its answer here, so the test ends.
  while (!started) QApplication::processEvents();
  // After the join the script's lock is released, so the posted start can take the mutex if it
  // needs it.
  script.join();
  // The posted start runs now: without a device there is nothing to capture.
  QApplication::processEvents();
  const auto boxes = frame_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, CRenderView::IncompatibleColorText());
}

}  // namespace
