// The frame's dialog and help commands driven as the user drives them: the automation objects
// list with a service on the test's own bus, the help window opened at the selected word, the
// mesh file summary in the output pane, the render size question, the about box and the splash
// window.
#include <QApplication>
#include <QClipboard>
#include <QTextBrowser>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "app/dialogs/about_dlg.h"
#include "app/dialogs/com_objects_dialog.h"
#include "app/dialogs/dialog_commands.h"
#include "app/dialogs/splash_wnd.h"
#include "app/help/help_system.h"
#include "app/help/help_window.h"
#include "app/main_frame/command_line.h"
#include "app/main_frame/main_frame.h"
#include "app/panes/inspect_view.h"
#include "app/panes/output_view.h"
#include "app/render/render_frame.h"
#include "app/render/render_size_dialog.h"
#include "app/render/render_view_widget.h"
#include "tests/app/app_test_support.h"
#include "tests/app/modal_dialog_driver.h"
#include "tests/app/pane_test_host.h"
#include "tests/app/shown_frame_test.h"
#include "tests/platform/com/test_service_fixture.h"

namespace {

class DialogCommandsTest : public ShownFrameTest {
protected:
  // Undoes the global state a test may have left, also when it stopped at a failed ASSERT. The
  // frames are locals of the tests and already gone here, so g_mainFrame must not keep pointing at
  // one, and a help folder set by one test must not reach the next.
  ~DialogCommandsTest() override {
    g_mainFrame = nullptr;
    g_showSplash = 0;
    CloseHelpWindow();
    SetHelpFolder(QString());
  }

  // The output pane's text once it holds the part.
  static bool OutputShows(CMainFrame& frame, const std::wstring& part) {
    // Polled while events run, since text written to the frame need not be in the pane when the
    // call returns.
    return ProcessEventsUntil([&] { return frame.OutputView()->WideText().find(part) != std::wstring::npos; });
  }

  CTempFolder files_;
};

// --- The automation objects ---------------------------------------------------------------------

#define SERVICE_NAME "org.orrikan.TestService"

// The dialog is filled by its constructor, so its list can be read without showing it. Both names
// of the service must be there, while the bus itself and the unique connection names, which begin
// with a colon, are left out.
TEST_F(DialogCommandsTest, TheObjectsListShowsTheBusServicesAndCopiesTheChosenProgId) {
  orx_test::TestServiceProcess service;
  // Has to succeed before the dialog is made, as a service that comes later would be missing from
  // the list. The process stays alive until the end of the test.
  ASSERT_TRUE(service.Start());
  CComObjectsDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "COM objects");
  QStringList names;
  for (int row = 0; row < dialog.List()->count(); ++row) names << dialog.List()->item(row)->text();
  EXPECT_TRUE(names.contains(SERVICE_NAME));
  EXPECT_TRUE(names.contains(SERVICE_NAME ".Raw"));
  EXPECT_FALSE(names.contains("org.freedesktop.DBus"));
  for (const QString& name : names) EXPECT_FALSE(name.startsWith(':')) << name.toStdString();
  // A sorted copy is compared with the original, which proves the order without fixing which other
  // services the bus may have.
  QStringList sorted = names;
  sorted.sort();
  EXPECT_EQ(names, sorted);

  // Without a selection the clipboard keeps what it held.
  QApplication::clipboard()->setText("before");
  // Nothing is selected yet, so this click must not empty or replace the clipboard. The known text
  // put there before makes a change visible.
  QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  dialog.List()->setCurrentRow(static_cast<int>(names.indexOf(SERVICE_NAME)));
  QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), SERVICE_NAME);
}

TEST_F(DialogCommandsTest, TheLookupCommandRunsTheObjectsListModallyUntilOk) {
  auto frame = OpenFrame();
  bool listed = false;
  // Runs inside trigger(), which returns only when the dialog is closed. The handler therefore has
  // to press OK itself.
  WhenModal<CComObjectsDialog>([&](CComObjectsDialog* dialog) {
    listed = dialog->List()->count() > 0;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
  });
  frame->Command(dialog_cmd::kLookupComObjects)->trigger();
  EXPECT_TRUE(listed);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// --- Help -----------------------------------------------------------------------------------------

TEST_F(DialogCommandsTest, HelpOpensTheIndexAtTheWordSelectedInTheFocusedEditor) {
  auto frame = OpenFrame();
  CScriptView* view = frame->OnFileNew();
  view->SetWideText(L"var b = Box({1, 2, 3});\n");
  // Counted from 0 with the end left out: "var b = " takes positions 0 to 7, so 8 to 11 covers the
  // three letters of Box.
  view->SetSelection(8, 11);
  Focus(view);
  frame->Command(dialog_cmd::kHelpIndex)->trigger();
  CHelpWindow* help = OpenHelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  const QUrl index = help->Browser()->source();
  EXPECT_TRUE(index.path().endsWith("/help/keywords.html")) << index.toString().toStdString();
  // The selected word becomes the address's fragment, which makes the browser jump to that entry
  // of the index.
  EXPECT_EQ(index.fragment(), "Box");
  // F1 reaches the same lookup through the frame's key, in the same window.
  help->Browser()->setSource(QUrl::fromLocalFile(QFileInfo(HelpFolder() + "/index.html").absoluteFilePath()));
  Focus(view);
  // The browser was moved to another page just before. Without that, the comparison with the
  // earlier address would hold even if the key did nothing.
  QTest::keyClick(view, Qt::Key_F1);
  EXPECT_EQ(OpenHelpWindow(), help);
  EXPECT_EQ(help->Browser()->source(), index);

  // The search takes the same selected word, and it is run at once, so results are there without a
  // further key.
  frame->Command(dialog_cmd::kHelpSearch)->trigger();
  EXPECT_EQ(help->SearchBox()->text(), "Box");
  // Has to be an ASSERT, because item(0) of an empty list is null.
  ASSERT_GT(help->Results()->count(), 0);
  EXPECT_TRUE(help->Results()->item(0)->data(Qt::UserRole).isValid());
  CloseHelpWindow();
}

// The editor does have a selection here, but the inspect pane has the focus. The selection must
// then be ignored, so no page opens at a word and the search box stays empty.
TEST_F(DialogCommandsTest, HelpWithoutAFocusedEditorOpensContentsIndexAndSearchAtTheirStart) {
  auto frame = OpenFrame();
  CScriptView* view = frame->OnFileNew();
  view->SetWideText(L"Box");
  view->SetSelection(0, 3);
  Focus(frame->InspectView());
  frame->Command(dialog_cmd::kHelpContents)->trigger();
  CHelpWindow* help = OpenHelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->Browser()->source().path().endsWith("/help/index.html"));
  frame->Command(dialog_cmd::kHelpIndex)->trigger();
  EXPECT_TRUE(help->Browser()->source().path().endsWith("/help/keywords.html"));
  frame->Command(dialog_cmd::kHelpSearch)->trigger();
  EXPECT_TRUE(help->SearchBox()->text().isEmpty());
  // An empty search shows no result list, in contrast to a search that begins with a word.
  EXPECT_TRUE(help->Results()->isHidden());
  for (const QUrl& url : {help->Browser()->source()}) {
    EXPECT_FALSE(url.hasFragment()) << url.toString().toStdString();
    EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
  }
  CloseHelpWindow();
}

// Points the help at a folder that does not exist and then tries all three commands and F1 with a
// word selected. Neither a help window nor a message box may appear.
TEST_F(DialogCommandsTest, AMissingHelpOpensNothingAndSaysNothing) {
  auto frame = OpenFrame();
  SetHelpFolder(QString::fromStdString((files_.Path() / "no-help").string()));
  CScriptView* view = frame->OnFileNew();
  view->SetWideText(L"Box");
  view->SetSelection(0, 3);
  Focus(view);
  for (int command : {dialog_cmd::kHelpContents, dialog_cmd::kHelpIndex, dialog_cmd::kHelpSearch})
    frame->Command(command)->trigger();
  QTest::keyClick(view, Qt::Key_F1);
  EXPECT_EQ(OpenHelpWindow(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogCommandsTest, HelpAddressesTrimTheSelectionAndEncodeIt) {
  // A selection with blanks around it, and one with characters an address must escape.
  EXPECT_EQ(HelpPageUrl("keywords.html", L" Box\n").fragment(), "Box");
  // Left unescaped, "&" would end the query value and "#" would begin a fragment. The decoded
  // value must be the full text, and the address must have no fragment.
  const QUrl odd = HelpPageUrl("search.html", {}, L"a&b #c");
  EXPECT_EQ(QUrlQuery(odd).queryItemValue("q", QUrl::FullyDecoded), "a&b #c");
  EXPECT_FALSE(odd.hasFragment());
  // A page that is not in the help folder gives an empty address, which the caller can tell from a
  // real one.
  EXPECT_TRUE(HelpPageUrl("nothing-like-this.html").isEmpty());
}

// --- Mesh file information ---------------------------------------------------------------------------

TEST_F(DialogCommandsTest, MeshFileInfoOnAFileWithoutAPlugInWritesTheHostsErrorToOutput) {
  auto frame = OpenFrame();
  // Written first, so the position check at the end can tell appending from replacing.
  frame->WriteOutputLine(L"kept");
  // The plug-in's name is built from the extension: model.xyz leads to Meshin_xyz, which cannot be
  // loaded.
  const std::wstring path = files_.Write("model.xyz", "not a mesh");
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->nameFilters(), QStringList({"3ds Files (*.3ds)", "dxf Files (*.dxf)", "stl Files (*.stl)",
                                                 "All Files (*.*)"}));
    ChooseFile(dialog, QString::fromStdWString(path), "All Files (*.*)");
  });
  frame->Command(dialog_cmd::kMeshFileInfo)->trigger();
  ASSERT_TRUE(OutputShows(*frame, L"E401: Error on loading import dll 'Meshin_xyz'"));
  // Appended: what the pane held stays before it.
  const std::wstring text = frame->OutputView()->WideText();
  EXPECT_LT(text.find(L"kept\r\n"), text.find(L"E401"));
}

// Calls the describing function directly, without a frame, a file question or the output pane. A
// file that can be read gives a summary and one that cannot gives an error text, both as the
// returned string.
TEST_F(DialogCommandsTest, MeshFileSummariesComeFromThePlugInOrTheError) {
  const std::wstring cube = platform::Utf8ToWide(ORX_MESH_FIXTURES "/cube.dxf");
  const std::wstring summary = DescribeMeshFile(cube);
  // Position 0 means that the summary begins with its own line break, so it starts on a fresh line
  // wherever it is appended.
  EXPECT_EQ(summary.find(L"\r\nSummary of file '" + cube + L"':\r\n"), 0u) << platform::WideToUtf8(summary);
  EXPECT_NE(summary.find(L"Object tree: (object name and size)\r\n"), std::wstring::npos);
  // No extension: the host's own error, ended as a line.
  const std::wstring bare = DescribeMeshFile(files_.Write("model", "x"));
  EXPECT_NE(bare.find(L"E402: No filename extension given"), std::wstring::npos);
  // The closing line break keeps whatever is written next from running on in the same line.
  EXPECT_EQ(bare.substr(bare.size() - 2), L"\r\n");
}

TEST_F(DialogCommandsTest, CancellingTheMeshFileQuestionWritesNothing) {
  auto frame = OpenFrame();
  WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  frame->Command(dialog_cmd::kMeshFileInfo)->trigger();
  // A line written after the command comes out alone: the command queued nothing before it.
  frame->WriteOutputLine(L"after");
  ASSERT_TRUE(OutputShows(*frame, L"after"));
  const std::wstring text = frame->OutputView()->WideText();
  EXPECT_EQ(text.find(L"Summary of file"), std::wstring::npos);
  // The shared beginning of E401 and E402, so neither of the two errors may show up.
  EXPECT_EQ(text.find(L"E40"), std::wstring::npos);
}

// --- Render size --------------------------------------------------------------------------------------

TEST_F(DialogCommandsTest, RenderSizeIsPresetWithTheViewsSizeAndHandsOnOnlyAnAcceptedOne) {
  // Any widget will do as the view, as its size is what the dialog starts from. It is never shown;
  // resize() sets the size all the same.
  QWidget view;
  view.resize(320, 200);
  std::vector<QSize> sizes;
  // Takes the place of the real resizing and notes each size it is handed, so the number of calls
  // can be checked too.
  const RenderClientSizer sizer = [&](int cx, int cy) { sizes.emplace_back(cx, cy); };
  WhenModal<CRenderSizeDialog>([](CRenderSizeDialog* dialog) {
    EXPECT_EQ(dialog->WidthEdit()->text(), "320");
    EXPECT_EQ(dialog->HeightEdit()->text(), "200");
    dialog->WidthEdit()->setText("640");
    dialog->HeightEdit()->setText("480");
    dialog->accept();
  });
  RunRenderSizeCommand(nullptr, &view, sizer);
  WhenModal<CRenderSizeDialog>([](CRenderSizeDialog* dialog) {
    // Changed before the rejection, to show that a typed width does not get through without OK.
    dialog->WidthEdit()->setText("100");
    dialog->reject();
  });
  RunRenderSizeCommand(nullptr, &view, sizer);
  // Two dialogs were answered but only the accepted one may call the sizer. The ASSERT also guards
  // the access to the first entry below.
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], QSize(640, 480));
  // Without a view there is nothing to ask about.
  RunRenderSizeCommand(nullptr, nullptr, sizer);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogCommandsTest, RenderSizeFloatsTheRenderPaneAndSizesItsView) {
  auto frame = OpenFrame();
  WhenModal<CRenderSizeDialog>([](CRenderSizeDialog* dialog) {
    dialog->WidthEdit()->setText("1000");
    dialog->HeightEdit()->setText("400");
    dialog->accept();
  });
  frame->Command(dialog_cmd::kRenderSize)->trigger();
  // A docked pane takes its size from the main window's layout, so it has to float to get the size
  // that was asked for.
  EXPECT_TRUE(frame->PaneDock(CMainFrame::kRender)->isFloating());
  // The numbers apply to the view itself and not to the frame around it, which also has to make
  // room for its tool bar and borders.
  EXPECT_EQ(frame->RenderFrame()->ViewWidget()->size(), QSize(1000, 400));
}

// --- About box and splash ---------------------------------------------------------------------------

TEST_F(DialogCommandsTest, TheAboutBoxShowsVersionAndBuildAndClosesWithOkOrEsc) {
  auto frame = OpenFrame();
  for (bool useOk : {true, false}) {
    // Declared inside the loop, so the second round cannot pass on texts left by the first.
    QString version, build, link;
    WhenModal<CAboutDlg>([&](CAboutDlg* dialog) {
      EXPECT_EQ(dialog->windowTitle(), "About Orrikan");
      version = dialog->VersionLabel()->text();
      build = dialog->BuildLabel()->text();
      link = dialog->Link()->text();
      if (useOk) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
          if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
      } else {
        // Sent to the dialog itself, which closes on Esc by the usual QDialog rule, without a
        // button being pressed.
        QTest::keyClick(dialog, Qt::Key_Escape);
      }
    });
    frame->Command(dialog_cmd::kAbout)->trigger();
    EXPECT_EQ(version, "Orrikan version 1,5,0,3");
    EXPECT_EQ(build, "Build date Jan 16 2008");
    EXPECT_TRUE(link.contains(QString::fromLatin1(kMakerSite)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(DialogCommandsTest, TheSplashShowsCentredOnceAndGoesByItselfAfterTwoSeconds) {
  // An empty command line leaves the splash on. The flag must be set before the frame is built,
  // because its constructor shows the splash.
  g_showSplash = ParseCommandLine({}).showSplash;
  QElapsedTimer clock;
  // Started before the frame exists, so the time measured can only be longer than the splash's own
  // life and the lower limit below stays valid.
  clock.start();
  // Built directly and without handling events first, so that the splash is examined before its
  // timer can end it.
  auto frame = std::make_unique<CMainFrame>();
  CSplashWnd* splash = g_splashWnd;
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->windowTitle(), "Orrikan splash");
  EXPECT_EQ(splash->size(), splash->Picture().size());
  EXPECT_EQ(splash->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
  // One at a time; clicks and keys do not end it.
  ShowSplash(frame.get());
  EXPECT_EQ(g_splashWnd, splash);
  QTest::mouseClick(splash, Qt::LeftButton);
  QTest::keyClick(splash, Qt::Key_Escape);
  EXPECT_EQ(g_splashWnd, splash);
  // The pointer going back to null is the sign that the splash has closed by itself; no test code
  // closes it.
  ASSERT_TRUE(ProcessEventsUntil([] { return g_splashWnd == nullptr; }));
  // Qt may end a coarse timer up to 5 % early.
  EXPECT_GE(clock.elapsed(), CSplashWnd::kLifetimeMs * 95 / 100);
}

TEST_F(DialogCommandsTest, AStartByTheBusShowsNoSplash) {
  g_showSplash = ParseCommandLine({"-Embedding"}).showSplash;
  auto frame = OpenFrame();
  EXPECT_EQ(g_splashWnd, nullptr);
  // A direct call is refused as well, so the flag is obeyed by ShowSplash itself and not just by
  // the frame's start.
  ShowSplash(frame.get());
  EXPECT_EQ(g_splashWnd, nullptr);
  // Looks through the real windows too, since a splash could be open without g_splashWnd pointing
  // at it.
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_NE(window->windowTitle(), "Orrikan splash");
}

}  // namespace

