// The breakpoint margin on the display: a breakpoint set by a click pauses a run started with F5
// on that line, also after a middle-click paste above it and a line break within its statement;
// a line dragged from above it to below leaves it on its statement; and the margin draws the
// arrow of the paused statement or of the failing line over the red disc.
#include <QClipboard>
#include <QDrag>
#include <QTest>
#include <QTimer>
#include <memory>
#include <set>

#include "app/editor/break_band.h"
#include "app/editor/script_view.h"
#include "app/main_frame/main_frame.h"
#include "interp/run_state.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"

namespace {

class BreakpointMarginPixelTest : public AppTest {
protected:
  ~BreakpointMarginPixelTest() override {
    frame_.reset();
    g_mainFrame = nullptr;
  }

  CScriptView* ShowDocument(const std::string& text) {
    frame_ = std::make_unique<CMainFrame>();
    g_mainFrame = frame_.get();
    frame_->showMessageBox = [](const std::wstring&, const std::wstring&) {};
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame_->isVisible(); }));
    // F5 is the frame's shortcut: it reaches the frame only while its window is active.
    EXPECT_TRUE(ActivateWindow(*frame_));
    const std::wstring path = files_.Write("margin.orx", text);
    EXPECT_EQ(frame_->OpenScriptFile(path), 0);
    CScriptView* view = frame_->FindViewByPath(path);
    if (view != nullptr) view->setFocus();
    return view;
  }

  // The y of a line's centre in the margin.
  static int CentreOf(CScriptView& view, int line0) {
    const long start = view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line0));
    const long top = view.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, start);
    return static_cast<int>(top) + view.viewport()->y() - view.Margin().y() + view.LineHeight() / 2;
  }

  CTempFolder files_;
  std::unique_ptr<CMainFrame> frame_;
};

const QColor kYellow(255, 255, 0);
const QColor kRed(192, 0, 0);

TEST_F(BreakpointMarginPixelTest, ABreakpointSetByAClickPausesAnF5RunThereUnderTheArrow) {
  CScriptView* view = ShowDocument("var a = 1;\nvar b = 2;\nvar c = 3;\n");
  ASSERT_NE(view, nullptr);
  CBreakBand& margin = view->Margin();
  QTest::mouseClick(&margin, Qt::LeftButton, Qt::NoModifier, QPoint(10, CentreOf(*view, 1)));
  ASSERT_TRUE(view->HasBreakpoint(2));

  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->Control().GetRunState() == kRunBreak && view->MarkLine() >= 0; }));
  EXPECT_EQ(view->MarkLine(), 1);
  EXPECT_EQ(view->MarkKind(), kIndicatorCurrentLine);
  QApplication::processEvents();
  const QImage pixels = margin.grab().toImage();
  const int centre = CentreOf(*view, 1);
  const int r = CBreakBand::DiscRadius(view->LineHeight());
  EXPECT_EQ(pixels.pixelColor(5, centre), kYellow);
  // The disc shows above the arrow's tip, and the background around it.
  EXPECT_EQ(pixels.pixelColor(10, centre - r + 1), kRed);
  EXPECT_EQ(pixels.pixelColor(5, centre - r - 2), QColor(220, 220, 220));
  EXPECT_EQ(pixels.pixelColor(margin.width() - 1, centre), QColor(160, 160, 160));
  // No arrow beside the other lines.
  EXPECT_NE(pixels.pixelColor(5, CentreOf(*view, 0)), kYellow);

  frame_->Control().OnStop();
  ASSERT_TRUE(frame_->Control().WaitForRunEnd(30000));
}

TEST_F(BreakpointMarginPixelTest, AMiddleClickPasteAboveAndABreakWithinTheStatementLeaveTheBreakpointOnIt) {
  CScriptView* view = ShowDocument("var a = 1;\nvar b = 2;\nvar c = 3;\n");
  ASSERT_NE(view, nullptr);
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard->supportsSelection()) GTEST_SKIP() << "the display keeps no selection to paste";
  QTest::mouseClick(&view->Margin(), Qt::LeftButton, Qt::NoModifier, QPoint(10, CentreOf(*view, 2)));
  ASSERT_TRUE(view->HasBreakpoint(3));

  // A line pasted at the top with the middle button, from the selection the display keeps.
  clipboard->setText(QStringLiteral("var x = 0;\n"), QClipboard::Selection);
  const long top = view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, 0L);
  const long left = view->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 0L);
  QTest::mouseClick(view->viewport(), Qt::MiddleButton, Qt::NoModifier,
                    QPoint(static_cast<int>(left) + 1, static_cast<int>(top) + 2));
  ASSERT_EQ(view->WideText(), L"var x = 0;\nvar a = 1;\nvar b = 2;\nvar c = 3;\n");
  EXPECT_EQ(view->BreakpointLines(), std::set<int>{3});

  // A line break after the statement's name: it still starts on the breakpoint's line.
  const long start = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 3UL);
  view->SetSelection(static_cast<int>(start) + 5, static_cast<int>(start) + 5);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(view->BreakpointLines(), std::set<int>{3});

  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->Control().GetRunState() == kRunBreak && view->MarkLine() >= 0; }));
  EXPECT_EQ(view->MarkLine(), 3);
  frame_->Control().OnStop();
  ASSERT_TRUE(frame_->Control().WaitForRunEnd(30000));
}

TEST_F(BreakpointMarginPixelTest, ALineDraggedFromAboveToBelowItLeavesTheBreakpointOnItsStatement) {
  CScriptView* view = ShowDocument("var a = 1;\nvar b = 2;\nvar c = 3;\nvar d = 4;\n");
  ASSERT_NE(view, nullptr);
  view->ToggleBreakpoint(3);
  const auto pointOf = [&](long position) {
    return QPoint(static_cast<int>(view->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position)) + 2,
                  static_cast<int>(view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position)) + 2);
  };
  const long end = view->TextLength();
  const QPoint from = pointOf(4);
  const QPoint to = pointOf(end) - QPoint(1, 0);
  view->SetSelection(0, 11);
  // The drag runs its own event loop once the mouse has moved far enough: the drop comes from
  // within it, as soon as the drag is there.
  QTimer dropper;
  dropper.setInterval(20);
  QObject::connect(&dropper, &QTimer::timeout, view, [&] {
    if (view->findChild<QDrag*>() == nullptr) return;
    dropper.stop();
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
  });
  dropper.start();
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(view->viewport(), from + QPoint(0, 3 * view->LineHeight()));
  QApplication::processEvents();
  ASSERT_EQ(view->WideText(), L"var b = 2;\nvar c = 3;\nvar d = 4;\nvar a = 1;\n");
  EXPECT_EQ(view->BreakpointLines(), std::set<int>{2});
  EXPECT_TRUE(frame_->HasBreakpoint(view->FileIndex(), 3));
  EXPECT_FALSE(frame_->HasBreakpoint(view->FileIndex(), 4));
}

TEST_F(BreakpointMarginPixelTest, ARunThatFailsDrawsTheArrowOnTheFailingLine) {
  CScriptView* view = ShowDocument("var a = 1;\nvar b = 2;\nvar c = nosuch;\nvar d = 4;\n");
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(frame_->Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->MarkKind() == kIndicatorError; }));
  EXPECT_EQ(view->MarkLine(), 2);
  QApplication::processEvents();
  const QImage pixels = view->Margin().grab().toImage();
  EXPECT_EQ(pixels.pixelColor(5, CentreOf(*view, 2)), kYellow);
  EXPECT_NE(pixels.pixelColor(5, CentreOf(*view, 1)), kYellow);
}

}  // namespace
