// The program's documents as the user drives them, on the display: a script named on the command
// line opens, is edited and saved with the keys, and F5 runs it while the focus is in Output; once
// closed, a double-click on its error line opens it again.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/editor/script_view.h"
#include "app/main_frame/command_line.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/mdi_tab_area.h"
#include "app/main_frame/program.h"
#include "app/panes/output_view.h"
#include "interp/run_state.h"
#include "platform/text/utf8.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"

namespace {

class ScriptDocumentsDisplayTest : public AppTest {
protected:
  ~ScriptDocumentsDisplayTest() override { g_mainFrame = nullptr; }
};

TEST_F(ScriptDocumentsDisplayTest, AScriptFromTheCommandLineIsEditedSavedAndStartedWithF5FromOutput) {
  CTempFolder files;
  const std::wstring path = files.Write("a.orx", "print(\"h\", newline);\nvar a = 1;\nvar b = nosuch;\n");
  auto frame = std::make_unique<CMainFrame>();
  g_mainFrame = frame.get();
  frame->showMessageBox = [](const std::wstring&, const std::wstring&) {};
  OpenCommandLineFile(*frame, ParseCommandLine({platform::WideToUtf8(path)}));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame->isVisible(); }));
  // Without a window manager nothing activates the window for the user.
  ASSERT_TRUE(ActivateWindow(*frame));

  CScriptView* view = frame->ActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Title(), L"a.orx");
  EXPECT_EQ(view->Path(), path);

  // Type "i" after the "h", and save with Ctrl+S.
  view->setFocus();
  view->SetSelection(8, 8);
  QTest::keyClick(view, Qt::Key_I);
  EXPECT_TRUE(view->isModified());
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(view->isModified());
  std::ifstream in(std::filesystem::path(platform::WideToUtf8(path)), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "print(\"hi\", newline);\nvar a = 1;\nvar b = nosuch;\n");

  // F5 with the focus in Output starts the active document.
  frame->OutputView()->setFocus();
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame->OutputView()->hasFocus(); }));
  QTest::keyClick(frame->OutputView(), Qt::Key_F5);
  ASSERT_TRUE(frame->Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->MarkKind() == kIndicatorError; }));
  const std::wstring output = frame->OutputView()->WideText();
  EXPECT_NE(output.find(L"hi\r\n"), std::wstring::npos) << platform::WideToUtf8(output);
  EXPECT_NE(output.find(L"a.orx (3,"), std::wstring::npos) << platform::WideToUtf8(output);
  EXPECT_EQ(view->MarkLine(), 2);
  EXPECT_EQ(view->MarkKind(), kIndicatorError);
  EXPECT_EQ(view->GetCaretText().rfind(L"Ln 3,", 0), 0u);

  // Closed, the document opens again from a double-click on its error line, marked on line 3.
  frame->Documents()->Area()->currentSubWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(frame->ActiveView(), nullptr);
  COutputView* pane = frame->OutputView();
  const int line = static_cast<int>(std::count(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(output.find(L"a.orx (3,")), L'\n'));
  const auto start = pane->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const int x = static_cast<int>(pane->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(start)));
  const int y = static_cast<int>(pane->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(start)));
  QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, y + 2));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame->ActiveView() != nullptr && frame->ActiveView()->MarkKind() == kIndicatorError; }));
  EXPECT_EQ(frame->ActiveView()->Path(), path);
  EXPECT_EQ(frame->ActiveView()->MarkLine(), 2);
  frame.reset();
}

}  // namespace
