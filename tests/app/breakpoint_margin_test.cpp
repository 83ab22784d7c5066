// The breakpoint margin and the data tips of a script document: breakpoints follow every edit (keys,
// the Edit menu, a drop) in the margin and in the run's set alike, clicks on the margin toggle
// them, the discs' size, and the data tip that appears once the mouse has rested and goes when the
// mouse or the focus leaves or a run starts.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/editor/break_band.h"
#include "app/editor/info_wnd.h"
#include "app/editor/script_view.h"
#include "app/main_frame/main_frame.h"
#include "app/panes/output_view.h"
#include "interp/run_state.h"
#include "platform/text/utf8.h"
#include "tests/app/frame_fixture.h"

namespace {

class BreakpointMarginTest : public FrameTest {
protected:
  // A document with the file's text, as Open makes it.
  CScriptView* OpenDocument(const std::string& name, const std::string& text) {
    const std::wstring path = files_.Write(name, text);
    EXPECT_EQ(frame_->OpenScriptFile(path), 0);
    return frame_->FindViewByPath(path);
  }

  // The lines (from 1) of the document that the run's set holds, among the first count.
  std::set<int> RunBreakpoints(const CScriptView& view, int count) const {
    std::set<int> lines;
    for (int line = 1; line <= count; ++line) {
      if (frame_->HasBreakpoint(view.FileIndex(), line)) lines.insert(line);
    }
    return lines;
  }

  static long LineStart(const CScriptView& view, int line0) {
    return view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line0));
  }

  // A client point inside the character at a position.
  static QPoint PointOf(const CScriptView& view, long position) {
    return {static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position)) + 2,
            static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position)) + 2};
  }

  static void MoveMouse(CScriptView& view, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, point, view.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
  }

  void FocusOn(QWidget* widget) {
    frame_->activateWindow();
    widget->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return widget->hasFocus(); }));
  }

  // Runs the document to its end and waits for the frame to see it idle.
  void RunToEnd(CScriptView& view) {
    frame_->Start(view);
    ASSERT_TRUE(frame_->Control().WaitForRunEnd(30000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->Control().GetRunState() == kRunIdle; }));
    QApplication::processEvents();
  }

  // The mouse comes to rest over a point of the text, through the window system, and the tip's
  // four ticks pass.
  static void RestMouseAt(CScriptView& view, QPoint point) {
    QTest::mouseMove(view.viewport(), point);
    QApplication::processEvents();
    for (int tick = 0; tick < 4; ++tick) view.OnHoverTick();
  }

};

struct EditCase {
  const char* name;
  std::string text;
  std::set<int> before;  // lines from 0
  int line;              // where the selection starts (from 0) ...
  int column;
  int selectedChars;  // ... and how far it reaches
  Qt::Key key;
  std::set<int> after;
};

TEST_F(BreakpointMarginTest, BreakpointsFollowTheEditsInTheMarginAndInTheRunsSet) {
  const std::string six = "var a = 1;\nvar b = 2;\nvar c = 3;\nvar d = 4;\nvar e = 5;\nvar f = 6;\n";
  const std::vector<EditCase> cases = {
      {"Enter in the middle of a line keeps it on the statement's first line and moves the lower ones down", six,
       {1, 2, 4}, 2, 5, 0, Qt::Key_Return, {1, 2, 5}},
      {"Enter at the start of a line", six, {0, 3}, 3, 0, 0, Qt::Key_Return, {0, 4}},
      {"deleting a whole line moves the lower ones up", six, {1, 3, 4}, 2, 0, 11, Qt::Key_Delete, {1, 2, 3}},
      {"the deleted line's breakpoint merges with the one above", six, {1, 2, 5}, 2, 0, 11, Qt::Key_Delete, {1, 4}},
      {"deleting two lines", six, {0, 4, 5}, 1, 0, 22, Qt::Key_Delete, {0, 2, 3}},
      {"typing within a line moves none", six, {1, 2}, 2, 3, 0, Qt::Key_X, {1, 2}},
      {"Enter on the last line moves none", "var a = 1;\nvar b = 2;\nvar c = 3;", {0, 2}, 2, 10, 0, Qt::Key_Return, {0, 2}},
      {"typing on the last line moves none", six, {1, 5}, 6, 0, 0, Qt::Key_Return, {1, 5}},
  };
  CMainFrame& frame = OpenFrame();
  int number = 0;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptView* view = OpenDocument("edit" + std::to_string(number++) + ".orx", c.text);
    ASSERT_NE(view, nullptr);
    for (const int line : c.before) view->ToggleBreakpoint(line);
    const long start = LineStart(*view, c.line) + c.column;
    view->SetSelection(static_cast<int>(start), static_cast<int>(start) + c.selectedChars);
    QTest::keyClick(view, c.key);
    EXPECT_EQ(view->BreakpointLines(), c.after);
    std::set<int> fromOne;
    for (const int line : c.after) fromOne.insert(line + 1);
    EXPECT_EQ(RunBreakpoints(*view, 12), fromOne);
    view->RemoveAllBreakpoints();
    EXPECT_TRUE(RunBreakpoints(*view, 12).empty());
  }
  (void)frame;
}

// An edit as the user makes it through the frame's menu or the mouse, and where the breakpoint on
// "var c" (line 2 of four) is afterwards.
struct UserEditCase {
  const char* name;
  std::function<void(CMainFrame& frame, CScriptView& view)> edit;
  std::set<int> after;
};

void SelectLines(CScriptView& view, int first, int count) {
  const auto start = static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first)));
  const auto end = static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first + count)));
  view.SetSelection(start, end);
}

// Drags text from elsewhere and drops it at a client point of the text.
void DropText(CScriptView& view, QPoint point, const QString& text) {
  QMimeData mime;
  mime.setText(text);
  QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &enter);
  QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &move);
  QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &drop);
}

// Chooses a command of the frame's menu once the frame has enabled it, as a user can.
void Choose(CMainFrame& frame, int command) {
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Command(command)->isEnabled(); })) << command;
  frame.Command(command)->trigger();
  QApplication::processEvents();
}

constexpr int kUndo = 57643;
constexpr int kRedo = 57644;
constexpr int kCut = 57635;
constexpr int kPaste = 57637;

TEST_F(BreakpointMarginTest, ABreakpointStaysOnItsStatementThroughTheEditMenuAndADrop) {
  const std::vector<UserEditCase> cases = {
      {"Edit > Paste of a line above it",
       [](CMainFrame& frame, CScriptView& view) {
         QApplication::clipboard()->setText(QStringLiteral("var x = 0;\n"));
         view.SetSelection(0, 0);
         Choose(frame, kPaste);
       },
       {3}},
      {"Edit > Cut of the line above it",
       [](CMainFrame& frame, CScriptView& view) {
         SelectLines(view, 1, 1);
         Choose(frame, kCut);
       },
       {1}},
      {"Edit > Undo of the second of two line breaks typed above it",
       [](CMainFrame& frame, CScriptView& view) {
         // Typed in two places, the breaks are two steps of the undo history.
         for (int times = 0; times < 2; ++times) {
           view.SetSelection(0, 0);
           QTest::keyClick(&view, Qt::Key_Return);
         }
         Choose(frame, kUndo);
       },
       {3}},
      {"Edit > Redo of a cut of two lines above it",
       [](CMainFrame& frame, CScriptView& view) {
         SelectLines(view, 0, 2);
         Choose(frame, kCut);
         Choose(frame, kUndo);
         Choose(frame, kRedo);
       },
       {0}},
      {"a drop of two lines at the start of the line above it",
       [](CMainFrame&, CScriptView& view) {
         DropText(view, PointOf(view, LineStart(view, 1)), QStringLiteral("var y = 0;\nvar z = 0;\n"));
       },
       {4}},
  };
  CMainFrame& frame = OpenFrame();
  int number = 0;
  for (const UserEditCase& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptView* view = OpenDocument("menu" + std::to_string(number++) + ".orx",
                                     "var a = 1;\nvar b = 2;\nvar c = 3;\nvar d = 4;\n");
    ASSERT_NE(view, nullptr);
    FocusOn(view);
    view->ToggleBreakpoint(2);
    c.edit(frame, *view);
    QApplication::processEvents();
    ASSERT_TRUE(view->isModified()) << "the edit reached the document";
    EXPECT_EQ(view->BreakpointLines(), c.after);
    std::set<int> fromOne;
    for (const int line : c.after) fromOne.insert(line + 1);
    EXPECT_EQ(RunBreakpoints(*view, 8), fromOne);
  }
}

TEST_F(BreakpointMarginTest, AClickOnTheMarginTogglesTheLineBesideIt) {
  CMainFrame& frame = OpenFrame();
  CScriptView* view = OpenDocument("click.orx", "var a = 1;\nvar b = 2;\nvar c = 3;\n");
  ASSERT_NE(view, nullptr);
  CBreakBand& margin = view->Margin();
  EXPECT_EQ(margin.width(), CBreakBand::kWidth);
  EXPECT_EQ(margin.height(), view->viewport()->height());
  const QPoint besideSecond(10, PointOf(*view, LineStart(*view, 1)).y() + margin.LineHeight() / 2 - 2);
  QTest::mouseClick(&margin, Qt::LeftButton, Qt::NoModifier, besideSecond);
  EXPECT_EQ(view->BreakpointLines(), std::set<int>{1});
  EXPECT_TRUE(frame.HasBreakpoint(view->FileIndex(), 2));
  QTest::mouseClick(&margin, Qt::LeftButton, Qt::NoModifier, besideSecond);
  EXPECT_TRUE(view->BreakpointLines().empty());
  EXPECT_FALSE(frame.HasBreakpoint(view->FileIndex(), 2));
}

TEST_F(BreakpointMarginTest, RemoveAllEmptiesTheMarginAndTheRunsSetAndDropsTheMark) {
  CMainFrame& frame = OpenFrame();
  CScriptView* view = OpenDocument("all.orx", "var a = 1;\nvar b = 2;\nvar c = 3;\n");
  ASSERT_NE(view, nullptr);
  view->ToggleBreakpoint(0);
  view->ToggleBreakpoint(2);
  view->ShowPosition(2, 1, kIndicatorCurrentLine);
  EXPECT_EQ(view->Margin().MarkLine(), 1);
  view->RemoveAllBreakpoints();
  EXPECT_TRUE(view->Margin().Lines().empty());
  EXPECT_EQ(view->Margin().MarkLine(), -1);
  EXPECT_TRUE(RunBreakpoints(*view, 3).empty());
  (void)frame;
}

TEST(BreakBandTest, TheDiscsRadiusFollowsTheLineHeight) {
  struct RadiusCase {
    int lineHeight;
    int radius;
  };
  for (const RadiusCase c : {RadiusCase{14, 6}, {30, 9}, {22, 9}, {8, 3}, {2, 1}, {0, 1}}) {
    EXPECT_EQ(CBreakBand::DiscRadius(c.lineHeight), c.radius) << c.lineHeight;
  }
}

TEST_F(BreakpointMarginTest, TheDataTipShowsOnTheFourthTickOfRestAndNotForAnEmptyAnswer) {
  CMainFrame& frame = OpenFrame();
  CScriptView* view = OpenDocument("tip.orx", "var b = 3;\n");
  ASSERT_NE(view, nullptr);
  CInfoWnd& tip = view->DataTip();
  const QPoint overB = PointOf(*view, 4);
  const auto restFourTicks = [&] {
    MoveMouse(*view, overB);
    for (int tick = 0; tick < 3; ++tick) {
      view->OnHoverTick();
      EXPECT_TRUE(tip.IsHidden()) << tick;
    }
    view->OnHoverTick();
  };
  // Before any run there is nothing to evaluate: no tip.
  restFourTicks();
  EXPECT_TRUE(tip.IsHidden());
  EXPECT_EQ(view->HoverCount(), -1);

  frame.Start(*view);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Control().GetRunState() == kRunIdle; }));
  restFourTicks();
  ASSERT_FALSE(tip.IsHidden());
  EXPECT_TRUE(tip.isVisibleTo(view));
  EXPECT_EQ(tip.Text(), L"b = 3");
  // The tip's bottom edge stands half a line above the mouse.
  const QPoint mouse = overB + view->viewport()->pos();
  EXPECT_EQ(tip.geometry().bottom() + 1, mouse.y() - view->LineHeight() / 2);
  EXPECT_EQ(tip.geometry().left(), mouse.x());
  // Once shown, further ticks ask nothing until the mouse moves; a move elsewhere hides it.
  view->OnHoverTick();
  EXPECT_EQ(view->HoverCount(), -1);
  MoveMouse(*view, overB + QPoint(0, 3));
  EXPECT_TRUE(tip.IsHidden());
  EXPECT_EQ(view->HoverCount(), 3);

  // The very first character of the text never gets a tip.
  MoveMouse(*view, PointOf(*view, 0));
  for (int tick = 0; tick < 4; ++tick) view->OnHoverTick();
  EXPECT_TRUE(tip.IsHidden());
}

TEST_F(BreakpointMarginTest, TheDataTipGoesWhenTheMouseOrTheFocusLeavesAndWhenARunStarts) {
  CMainFrame& frame = OpenFrame();
  CScriptView* view = OpenDocument("leave.orx", "var b = 3;\n");
  ASSERT_NE(view, nullptr);
  FocusOn(view);
  RunToEnd(*view);
  CInfoWnd& tip = view->DataTip();
  const QPoint overB = PointOf(*view, 4);
  const auto showTip = [&] {
    RestMouseAt(*view, overB + QPoint(0, 1));
    RestMouseAt(*view, overB);
    ASSERT_FALSE(tip.IsHidden());
    ASSERT_TRUE(tip.isVisibleTo(view));
  };

  // The mouse goes on to the frame's menu bar: the tip goes, and resting there asks for none.
  showTip();
  QTest::mouseMove(&frame, QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_TRUE(tip.IsHidden());
  for (int tick = 0; tick < 5; ++tick) view->OnHoverTick();
  EXPECT_TRUE(tip.IsHidden());

  // The focus goes elsewhere.
  showTip();
  FocusOn(frame.OutputView());
  EXPECT_TRUE(tip.IsHidden());

  // A run starts.
  FocusOn(view);
  showTip();
  RunToEnd(*view);
  EXPECT_TRUE(tip.IsHidden());
  EXPECT_FALSE(tip.isVisible());
}

TEST_F(BreakpointMarginTest, TheBraceOfAVectorLiteralShowsNoNodeName) {
  CMainFrame& frame = OpenFrame();
  CScriptView* view = OpenDocument("vector.orx", "var v = {1, 2, 3};\n");
  ASSERT_NE(view, nullptr);
  RunToEnd(*view);
  CInfoWnd& tip = view->DataTip();
  RestMouseAt(*view, PointOf(*view, 8));
  EXPECT_TRUE(tip.IsHidden()) << platform::WideToUtf8(tip.Text());
  // The name beside it still has its tip.
  RestMouseAt(*view, PointOf(*view, 4));
  ASSERT_FALSE(tip.IsHidden());
  EXPECT_EQ(tip.Text().rfind(L"v", 0), 0u) << platform::WideToUtf8(tip.Text());
  (void)frame;
}

TEST_F(BreakpointMarginTest, TheMarginAndTheDataTipHaveAccessibleNames) {
  OpenFrame();
  CScriptView* view = OpenDocument("names.orx", "var a = 1;\n");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Margin().accessibleName(), "Breakpoints");
  EXPECT_EQ(view->DataTip().accessibleName(), "Data tip");
}

TEST_F(BreakpointMarginTest, ATipNearTheRightEdgeOpensToTheLeft) {
  QWidget parent;
  parent.resize(300, 200);
  CInfoWnd tip(&parent);
  tip.ShowTip(L"x = 1", parent.rect(), 20, 100);
  EXPECT_TRUE(tip.PointerLeft());
  EXPECT_EQ(tip.geometry().left(), 20);
  EXPECT_EQ(tip.geometry().bottom() + 1, 100);
  const int width = tip.width();
  tip.ShowTip(L"x = 1", parent.rect(), 295, 100);
  EXPECT_FALSE(tip.PointerLeft());
  EXPECT_EQ(tip.geometry().right() + 1, 295);
  EXPECT_EQ(tip.width(), width);
  tip.HideIfMoved(QPoint(295, 100));
  EXPECT_FALSE(tip.IsHidden());
  tip.HideIfMoved(QPoint(294, 100));
  EXPECT_TRUE(tip.IsHidden());
}

}  // namespace
