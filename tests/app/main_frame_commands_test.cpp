// The main frame as the command centre: which commands are on in which run state, where commands
// go with the focus in a pane, the status panes, and the graph panes that scripts make from their
// own threads, also while they hold the scene mutex.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <memory>
#include <set>
#include <thread>

#include "app/editor/script_view.h"
#include "app/main_frame/command_enabling.h"
#include "app/main_frame/command_table.h"
#include "app/main_frame/main_frame.h"
#include "app/panes/graphic_wnd.h"
#include "app/panes/immediate_view.h"
#include "app/panes/output_view.h"
#include "app/render/capture_settings_dialog.h"
#include "app/render/render_size_dialog.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_widget.h"
#include "interp/run_state.h"
#include "platform/text/utf8.h"
#include "scene/graph.h"
#include "script/global_mutexes.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_dialog_driver.h"
#include "tests/app/pane_test_host.h"

namespace {

// --- The enabling table --------------------------------------------------------------------------

constexpr int kPause = 222, kStart = 220, kStep = 224, kStepToCursor = 225, kStop = 221;
constexpr int kStartReplay = 215, kStopReplay = 216, kPauseReplay = 217, kExportVrml = 218;

std::set<int> EnabledRunCommands(bool hasDocument, int state) {
  std::set<int> enabled;
  for (const int id : {kPause, kStart, kStep, kStepToCursor, kStop, kStartReplay, kStopReplay, kPauseReplay}) {
    if (CommandEnabled(id, hasDocument, state, -1)) enabled.insert(id);
  }
  return enabled;
}

TEST(CommandEnablingTest, RunCommandsByStateWithADocument) {
  const std::set<int> expected[] = {
      /* 0 idle */ {kStart, kStep, kStepToCursor, kStartReplay},
      /* 1 running: only Pause and Stop */ {kPause, kStop},
      /* 2 break */ {kStart, kStep, kStepToCursor, kStop},
      /* 3 pause requested */ {kStop},
      /* 4 single step */ {kStop},
      /* 5 stop requested */ {},
      /* 6 immediate */ {},
      /* 7 external: Stop ends an evaluation that does not end */ {kStop},
      /* 8 replay */ {kStopReplay, kPauseReplay},
      /* 9 replay paused */ {kStartReplay, kStopReplay},
      /* 10 replay stop requested */ {},
  };
  for (int state = 0; state <= 10; ++state) EXPECT_EQ(EnabledRunCommands(true, state), expected[state]) << "state " << state;
}

TEST(CommandEnablingTest, WithoutADocumentOnlyStopPauseAndTheReplayEndsRemain) {
  for (int state = 0; state <= 10; ++state) {
    std::set<int> expected;
    if (state == 1) expected = {kPause, kStop};
    if ((state >= 2 && state <= 4) || state == 7) expected = {kStop};
    if (state == 8) expected = {kStopReplay, kPauseReplay};
    if (state == 9) expected = {kStopReplay};
    EXPECT_EQ(EnabledRunCommands(false, state), expected) << "state " << state;
  }
  for (const int id : {57602, 230, 57603, 57604, 229, 57607, 57609, 214, 223, 226}) {
    EXPECT_FALSE(CommandEnabled(id, false, kRunIdle, 10)) << id;
    EXPECT_TRUE(CommandEnabled(id, true, kRunRunning, -1)) << id;
  }
}

TEST(CommandEnablingTest, ExportVrmlNeedsADocumentAndARun) {
  EXPECT_FALSE(CommandEnabled(kExportVrml, true, kRunIdle, -1));
  EXPECT_FALSE(CommandEnabled(kExportVrml, false, kRunIdle, 10));
  EXPECT_TRUE(CommandEnabled(kExportVrml, true, kRunIdle, 10));
  // Commands the table does not know stay on.
  EXPECT_TRUE(CommandEnabled(57600, false, kRunRunning, -1));
}

// --- The frame ---------------------------------------------------------------------------------------

class MainFrameCommandsTest : public FrameTest {
protected:
  CMainFrame& OpenFrame() {
    FrameTest::OpenFrame();
    frame_->activateWindow();
    return *frame_;
  }

  void FocusOn(QWidget* widget) {
    widget->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return widget->hasFocus(); }));
  }

  // The items of "Graphs/Canvas...": text and command id.
  std::vector<std::pair<QString, int>> GraphItems() const {
    std::vector<std::pair<QString, int>> items;
    for (QAction* action : frame_->GraphsMenu()->actions()) items.emplace_back(action->text(), action->data().toInt());
    return items;
  }

  std::vector<QString> PaneTitles() const {
    std::vector<QString> titles;
    for (QDockWidget* dock : frame_->ScriptPaneDocks()) titles.push_back(dock->windowTitle());
    return titles;
  }

  bool Enabled(int id) const { return frame_->Command(id)->isEnabled(); }
};

TEST_F(MainFrameCommandsTest, BeforeAnySimulationTheTimePaneShowsTheStartingStep) {
  CMainFrame& frame = OpenFrame();
  EXPECT_EQ(frame.StatusPane(1)->text(), "t=0, dt=0.001");
  EXPECT_EQ(frame.StatusPane(2)->text(), "");
}

TEST_F(MainFrameCommandsTest, TheCommandsFollowTheDocumentsAndTheRunState) {
  CMainFrame& frame = OpenFrame();
  EXPECT_FALSE(Enabled(kStart));
  EXPECT_FALSE(Enabled(cmd::kSave));
  EXPECT_FALSE(Enabled(kStop));
  CScriptView& view = OpenScript("loop.orx", "var i = 0;\nwhile (1) { i = i + 1; }\n");
  EXPECT_TRUE(Enabled(kStart));
  EXPECT_TRUE(Enabled(cmd::kSave));
  EXPECT_FALSE(Enabled(kExportVrml)) << "nothing has run yet";

  frame.Start(view);
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Control().GetRunState() == kRunRunning && Enabled(kPause); }));
  EXPECT_FALSE(Enabled(kStart));
  EXPECT_FALSE(Enabled(kStep));
  EXPECT_TRUE(Enabled(kStop));
  EXPECT_EQ(frame.StatusPane(2)->text(), "Running");

  // Pause: a break enables Start, Step and Stop again.
  frame.Command(kPause)->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Control().GetRunState() == kRunBreak && Enabled(kStart); }));
  EXPECT_TRUE(Enabled(kStop));
  EXPECT_FALSE(Enabled(kPause));
  EXPECT_EQ(frame.StatusPane(2)->text(), "Break");

  frame.Command(kStop)->trigger();
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !Enabled(kStop) && Enabled(kStart); }));
  EXPECT_TRUE(Enabled(kExportVrml));
  EXPECT_EQ(frame.StatusPane(2)->text(), "");
}

TEST_F(MainFrameCommandsTest, WithTheFocusInOutputOnlyStartAndStepReachTheDocument) {
  CMainFrame& frame = OpenFrame();
  CScriptView& view = OpenScript("focus.orx", "var a = 1;\nvar b = 2;\n");
  view.insert("x");
  FocusOn(frame.OutputView());
  // F9 (Step to cursor) and Undo are the focused document's only.
  frame.Command(kStepToCursor)->trigger();
  frame.Command(57643)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(frame.Control().GetRunState(), kRunIdle);
  EXPECT_EQ(view.WideText(), L"xvar a = 1;\nvar b = 2;\n");
  // F5 starts the active document wherever the focus is.
  frame.Command(kStart)->trigger();
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  EXPECT_EQ(frame.Control().LastRunFileIndex(), view.FileIndex());

  FocusOn(&view);
  QApplication::processEvents();
  frame.Command(57643)->trigger();
  EXPECT_EQ(view.WideText(), L"var a = 1;\nvar b = 2;\n");
  EXPECT_EQ(frame.StatusPane(3)->text().left(3), "Ln ");
  // Find opens the find dialog for the focused editor.
  frame.Command(57636)->trigger();
  ASSERT_TRUE(g_findReplaceState.dialog);
  EXPECT_TRUE(g_findReplaceState.dialog->isVisible());
}

TEST_F(MainFrameCommandsTest, ReplayCommandsFromTheMenuAndTheRenderFrameReachTheReplay) {
  CMainFrame& frame = OpenFrame();
  // Five seconds of recorded motion, replayed in real time.
  CScriptView& view = OpenScript("frames.orx",
                                 "var b = Box({1, 1, 1});\n"
                                 "for (var i = 0; i < 50; i++) { simulator.run(0.1); b.move(0.1, 0, 0); WaitFrame(); }\n");
  frame.Start(view);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return Enabled(kStartReplay); }));
  emit frame.RenderFrame()->CommandRequested(kStartReplay);
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Control().GetRunState() == kRunReplay && Enabled(kPauseReplay); }));
  EXPECT_EQ(frame.StatusPane(2)->text(), "Replay");
  frame.Command(kPauseReplay)->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Control().GetRunState() == kRunReplayPaused && Enabled(kStartReplay); }));
  EXPECT_FALSE(Enabled(kPauseReplay));
  EXPECT_TRUE(Enabled(kStopReplay));
  // The render frame's buttons follow the same table.
  for (QAction* button : frame.RenderFrame()->Child(16)->actions()) {
    const int id = button->data().toInt();
    if (id == kStartReplay || id == kStopReplay || id == kPauseReplay) {
      EXPECT_EQ(button->isEnabled(), id != kPauseReplay) << id;
    }
  }
  frame.Command(kStopReplay)->trigger();
  ASSERT_TRUE(frame.Control().WaitForReplayEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.Control().GetRunState() == kRunIdle && !Enabled(kStopReplay); }));
}

TEST_F(MainFrameCommandsTest, TheCaptureMenuReachesTheRenderView) {
  CMainFrame& frame = OpenFrame();
  bool asked = false;
  WhenModal<CCaptureSettingsDialog>([&](CCaptureSettingsDialog* dialog) {
    asked = true;
    dialog->reject();
  });
  frame.Command(4001)->trigger();
  EXPECT_TRUE(asked);
}

// Output that a run writes brings the output pane to the front of its box; an error line does so
// even while the user types in the immediate pane, which plain output leaves in front.
TEST_F(MainFrameCommandsTest, ARunsOutputAndItsErrorLineBringTheOutputPaneToTheFront) {
  CMainFrame& frame = OpenFrame();
  QDockWidget* output = frame.PaneDock(CMainFrame::kOutput);
  QDockWidget* immediate = frame.PaneDock(CMainFrame::kImmediate);
  QAction* inspectCommand = frame.Command(cmd::kPaneFirst + CMainFrame::kInspect);
  QAction* immediateCommand = frame.Command(cmd::kPaneFirst + CMainFrame::kImmediate);
  CScriptView& view = OpenScript("prints.orx", "print(\"hello\", newline);\n");
  inspectCommand->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return output->visibleRegion().isEmpty(); }));
  FocusOn(&view);
  QTest::keyClick(&view, Qt::Key_F5);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  EXPECT_TRUE(ProcessEventsUntil([&] { return !output->visibleRegion().isEmpty(); })) << "output stays behind";

  // The user works in the immediate pane: a run's plain output leaves it in front.
  immediateCommand->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !immediate->visibleRegion().isEmpty(); }));
  FocusOn(frame.ImmediateView());
  view.SetWideText(L"print(\"again\", newline);\n");
  QTest::keyClick(frame.ImmediateView(), Qt::Key_F5);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.OutputView()->WideText().find(L"again") != std::wstring::npos; }));
  QApplication::processEvents();
  EXPECT_TRUE(output->visibleRegion().isEmpty());
  // An error line comes to the front all the same.
  view.SetWideText(L"var a = 1;\nundefinedName();\n");
  QTest::keyClick(frame.ImmediateView(), Qt::Key_F5);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  EXPECT_TRUE(ProcessEventsUntil([&] { return !output->visibleRegion().isEmpty(); }))
      << platform::WideToUtf8(frame.OutputView()->WideText());
  EXPECT_NE(frame.OutputView()->WideText().find(L"prints.orx (2, "), std::wstring::npos)
      << platform::WideToUtf8(frame.OutputView()->WideText());
}

// The render view's menu: "Maximize" floats and maximises the render window, "Normal" gives it its
// size back, and "Render size..." is the frame's command with its dialog.
TEST_F(MainFrameCommandsTest, TheRenderMenusWindowCommandsPlaceTheRenderWindow) {
  CMainFrame& frame = OpenFrame();
  QDockWidget* dock = frame.PaneDock(CMainFrame::kRender);
  emit frame.RenderFrame()->CommandRequested(228);
  EXPECT_TRUE(dock->isFloating());
  EXPECT_TRUE(dock->windowState() & Qt::WindowMaximized);
  emit frame.RenderFrame()->CommandRequested(227);
  EXPECT_FALSE(dock->windowState() & Qt::WindowMaximized);
  bool asked = false;
  WhenModal<CRenderSizeDialog>([&](CRenderSizeDialog* dialog) {
    asked = true;
    dialog->reject();
  });
  emit frame.RenderFrame()->CommandRequested(231);
  EXPECT_TRUE(asked);
}

// (The render frame is never narrower than its row of bands: the sizes here are wider.)
TEST_F(MainFrameCommandsTest, AScriptSizesAndMovesTheRenderPaneThroughTheFrame) {
  CMainFrame& frame = OpenFrame();
  QDockWidget* render = frame.PaneDock(CMainFrame::kRender);
  CScriptView& view = OpenScript("window.orx", "scene.windowSize = {900, 240};\nscene.windowPos = {50, 60};\n");
  frame.Start(view);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return render->isFloating() && render->frameGeometry().topLeft() == QPoint(50, 60); }));
  EXPECT_EQ(frame.RenderFrame()->ViewWidget()->size(), QSize(900, 240));
  // The render-size command's way in: the size again from a floating pane.
  frame.SetRenderClientSize(1000, 150);
  EXPECT_EQ(frame.RenderFrame()->ViewWidget()->size(), QSize(1000, 150));
  EXPECT_EQ(render->frameGeometry().topLeft(), QPoint(50, 60));
}

TEST_F(MainFrameCommandsTest, GraphsMadeOnAWorkerThreadGetPanesAndTheSubmenuFollows) {
  CMainFrame& frame = OpenFrame();
  EXPECT_EQ(GraphItems(), (std::vector<std::pair<QString, int>>{{"(empty)", 32786}}));
  CGraph* first = nullptr;
  CGraph* second = nullptr;
  std::thread worker([&] {
    first = new CGraph(ValueList{});
    second = new CGraph(ValueList{value(42)});
  });
  worker.join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.ScriptPaneDocks().size() == 2; }));
  EXPECT_EQ(PaneTitles(), (std::vector<QString>{"untitled", "42"}));
  EXPECT_EQ(GraphItems(), (std::vector<std::pair<QString, int>>{{"untitled", 10004}, {"42", 10005}}));
  auto* secondWindow = qobject_cast<CGraphicWnd*>(frame.ScriptPaneDocks()[1]->widget());
  ASSERT_NE(secondWindow, nullptr);

  std::thread([&] { delete first; }).join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.ScriptPaneDocks().size() == 1; }));
  EXPECT_EQ(PaneTitles(), (std::vector<QString>{"42"}));
  EXPECT_EQ(GraphItems(), (std::vector<std::pair<QString, int>>{{"42", 10004}}));
  // The renumbered item shows and hides the remaining pane (pane 4).
  QDockWidget* remaining = frame.ScriptPaneDocks()[0];
  EXPECT_EQ(remaining->widget(), secondWindow);
  frame.GraphsMenu()->actions()[0]->trigger();
  EXPECT_TRUE(remaining->isHidden());
  EXPECT_FALSE(frame.GraphsMenu()->actions()[0]->isChecked());
  frame.GraphsMenu()->actions()[0]->trigger();
  EXPECT_FALSE(remaining->isHidden());
  EXPECT_TRUE(frame.GraphsMenu()->actions()[0]->isChecked());
  delete second;
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.ScriptPaneDocks().empty(); }));
  EXPECT_EQ(GraphItems(), (std::vector<std::pair<QString, int>>{{"(empty)", 32786}}));
}

TEST_F(MainFrameCommandsTest, ANewRunClosesThePanesOfTheLastOne) {
  CMainFrame& frame = OpenFrame();
  CScriptView& view = OpenScript("graphs.orx", "var a = Graph(\"a\");\nvar b = Graph(\"b\");\n");
  frame.Start(view);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.ScriptPaneDocks().size() == 2; }));
  view.SetWideText(L"var c = 1;\n");
  frame.Start(view);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.ScriptPaneDocks().empty(); }));
  EXPECT_EQ(GraphItems(), (std::vector<std::pair<QString, int>>{{"(empty)", 32786}}));
}

TEST_F(MainFrameCommandsTest, TheFrameClosesWithGraphPanesOpen) {
  CMainFrame& frame = OpenFrame();
  CScriptView& view = OpenScript("open.orx", "var a = Graph(\"a\");\nvar b = Graph(\"b\");\n");
  frame.Start(view);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame.ScriptPaneDocks().size() == 2; }));
  EXPECT_TRUE(frame.close());
  EXPECT_TRUE(frame.ScriptPaneDocks().empty());
  QApplication::processEvents();
}

// A graph the run thread frees in its collection, under the scene mutex: the frame is asked to
// close the pane and nothing waits for this thread, which meanwhile takes the same mutex.
TEST_F(MainFrameCommandsTest, AGraphFreedOnTheRunThreadClosesItsPane) {
  CMainFrame& frame = OpenFrame();
  CScriptView& view = OpenScript("freed.orx",
                                 "function f() { var g = Graph(\"temporary\"); };\n"
                                 "f();\n"
                                 "var keep = Graph(\"kept\");\n"
                                 "while (1) { }\n");
  frame.Start(view);
  // The temporary graph's pane comes and goes; the kept one's stays.
  ASSERT_TRUE(ProcessEventsUntil([&] {
    CMutexLock lock(g_sceneMutex);
    return PaneTitles() == std::vector<QString>{"kept"};
  }));
  EXPECT_EQ(frame.Control().GetRunState(), kRunRunning) << "collected while the script runs";
  frame.Control().OnStop();
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
}

// The same when the run has ended and the frame's timer collects on this thread.
TEST_F(MainFrameCommandsTest, AGraphFreedByTheTimersCollectionClosesItsPane) {
  CMainFrame& frame = OpenFrame();
  CScriptView& view = OpenScript("freed.orx",
                                 "var keep = Graph(\"kept\");\n"
                                 "function f() { var g = Graph(\"temporary\"); };\n"
                                 "f();\n");
  frame.Start(view);
  ASSERT_TRUE(frame.Control().WaitForRunEnd(30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return PaneTitles() == std::vector<QString>{"kept"}; }));
  EXPECT_TRUE(frame.CollectionTimer()->isActive());
}

// A graph freed on this thread while it holds the scene mutex, as the timer's collection does.
TEST_F(MainFrameCommandsTest, AGraphFreedUnderTheSceneMutexOnThisThreadClosesItsPaneLater) {
  CMainFrame& frame = OpenFrame();
  {
    CMutexLock lock(g_sceneMutex);
    delete new CGraph(ValueList{value(L"short")});
  }
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(frame.ScriptPaneDocks().empty());
  EXPECT_EQ(GraphItems(), (std::vector<std::pair<QString, int>>{{"(empty)", 32786}}));
}

}  // namespace
