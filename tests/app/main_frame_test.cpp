#include "app/main_frame/main_frame.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/editor/script_view.h"
#include "app/main_frame/command_table.h"
#include "app/main_frame/mdi_tab_area.h"
#include "app/panes/output_view.h"
#include "interp/parser_server.h"
#include "platform/settings/settings.h"
#include "platform/text/utf8.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"

namespace {

// A document window whose save question the user cancels.
class RefusingDocument : public QWidget {
protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Answers the message boxes that come while it lives, as a user clicks their buttons: the answer
// is chosen from the box's text, and every text is recorded in order.
class MessageBoxClicker {
public:
  explicit MessageBoxClicker(std::function<QMessageBox::StandardButton(const QString& text)> choose)
      : choose_(std::move(choose)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerActiveBox(); });
    timer_.start(10);
  }
  const QStringList& Texts() const { return texts_; }

private:
  void AnswerActiveBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box == answered_) return;
    answered_ = box;
    texts_.push_back(box->text());
    QTest::mouseClick(box->button(choose_(box->text())), Qt::LeftButton);
  }

  std::function<QMessageBox::StandardButton(const QString&)> choose_;
  QTimer timer_;
  QStringList texts_;
  QPointer<QMessageBox> answered_;
};

const QString kExitQuestion = "Orrikan is used by another application. Would you like to exit anyway?";

class MainFrameTest : public AppTest {
protected:
  ~MainFrameTest() override { g_mainFrame = nullptr; }

  // A client of this process's own session connection calls the frame's server and stays on the
  // bus, so that the frame is used by another application.
  static void HoldByAClient(CMainFrame& frame) {
    platform::ComError error;
    ASSERT_TRUE(frame.PublishServer(error, platform::NameOwnership::Exclusive)) << platform::WideToUtf8(error.text);
    QDBusMessage call = QDBusMessage::createMethodCall("Orrikan.Parser._1", "/Orrikan/Parser/1", "Orrikan.IParser", "eval");
    call << QString("1+1;") << 0u;
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
    ASSERT_TRUE(ProcessEventsUntil([&] { return watcher.isFinished(); }));
    ASSERT_FALSE(watcher.isError()) << watcher.error().message().toStdString();
  }

  // A frame as the program makes it, once its layout is restored (it is then shown).
  std::unique_ptr<CMainFrame> OpenFrame() {
    auto frame = std::make_unique<CMainFrame>();
    // Scripts write through the main frame, as the program installs it.
    g_mainFrame = frame.get();
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame->isVisible(); }));
    return frame;
  }
};

TEST_F(MainFrameTest, AFirstStartIsMaximisedWithThreePanesTabbedBelowAndRenderOnTheRight) {
  auto frame = OpenFrame();
  EXPECT_TRUE(frame->isMaximized());
  QDockWidget* output = frame->PaneDock(CMainFrame::kOutput);
  const QList<QDockWidget*> tabbed = frame->tabifiedDockWidgets(output);
  EXPECT_TRUE(tabbed.contains(frame->PaneDock(CMainFrame::kImmediate)));
  EXPECT_TRUE(tabbed.contains(frame->PaneDock(CMainFrame::kInspect)));
  EXPECT_EQ(frame->dockWidgetArea(output), Qt::BottomDockWidgetArea);
  EXPECT_EQ(frame->dockWidgetArea(frame->PaneDock(CMainFrame::kRender)), Qt::RightDockWidgetArea);
  EXPECT_EQ(frame->windowTitle(), "Orrikan");
  EXPECT_TRUE(frame->CollectionTimer()->isActive());
}

TEST_F(MainFrameTest, CommandsCarryTheirTextsAndKeys) {
  auto frame = OpenFrame();
  struct Expected {
    int id;
    const char* text;
    const char* key;
  };
  for (const Expected& e : {Expected{220, "&Start\tF5", "F5"}, Expected{221, "S&top\tESC", "Esc"},
                            Expected{57643, "&Undo\tCtrl+Z", "Ctrl+Z"}, Expected{57665, "E&xit", ""},
                            Expected{10003, "&Render Window", ""}, Expected{57616, "(empty)", ""}}) {
    QAction* action = frame->Command(e.id);
    ASSERT_NE(action, nullptr) << e.id;
    EXPECT_EQ(action->text(), e.text);
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(e.key))) << e.id;
  }
  // Keys without a menu item, and a second key of a command.
  EXPECT_EQ(frame->Command(57642)->shortcut(), QKeySequence("Ctrl+A"));
  EXPECT_TRUE(frame->Command(57635)->shortcuts().contains(QKeySequence("Shift+Del")));
  EXPECT_FALSE(frame->Command(57616)->isEnabled());
}

TEST_F(MainFrameTest, ThePaneCommandsHideAndShowTheirPane) {
  auto frame = OpenFrame();
  QAction* render = frame->Command(10003);
  render->trigger();
  EXPECT_TRUE(frame->PaneDock(CMainFrame::kRender)->isHidden());
  EXPECT_FALSE(render->isChecked());
  render->trigger();
  EXPECT_FALSE(frame->PaneDock(CMainFrame::kRender)->isHidden());
  EXPECT_TRUE(render->isChecked());
}

TEST_F(MainFrameTest, TheLayoutIsStoredOnCloseAndAFloatingRenderPaneComesBackFloating) {
  {
    auto frame = OpenFrame();
    frame->PaneDock(CMainFrame::kRender)->setFloating(true);
    ASSERT_TRUE(frame->close());
  }
  EXPECT_TRUE(platform::ReadSettingBinary(kWindowStateKey, "Main Window").has_value());
  EXPECT_TRUE(platform::ReadSettingBinary(kWindowStateKey, "Panes").has_value());
  auto frame = OpenFrame();
  EXPECT_TRUE(frame->PaneDock(CMainFrame::kRender)->isFloating());
  EXPECT_FALSE(frame->PaneDock(CMainFrame::kOutput)->isFloating());
}

TEST_F(MainFrameTest, ADocumentThatRefusesKeepsTheFrameOpenAndCancelsTheSessionEnd) {
  auto frame = OpenFrame();
  frame->Documents()->AddDocument(new QWidget);
  // Documents that close do not veto the session end.
  EXPECT_FALSE(frame->OnSessionEndRequested());
  frame->Documents()->AddDocument(new RefusingDocument);
  EXPECT_TRUE(frame->OnSessionEndRequested());
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(MainFrameTest, DocumentTabsFollowTheWindows) {
  auto frame = OpenFrame();
  auto* first = new QWidget;
  first->setWindowTitle("a.orx");
  auto* second = new QWidget;
  second->setWindowTitle("b.orx");
  QMdiSubWindow* firstWindow = frame->Documents()->AddDocument(first);
  frame->Documents()->AddDocument(second);
  QTabBar* tabs = frame->Documents()->Tabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->currentIndex(), 1);
  tabs->setCurrentIndex(0);
  EXPECT_EQ(frame->Documents()->Area()->activeSubWindow(), firstWindow);
  EXPECT_TRUE(firstWindow->isMaximized());
  second->setWindowTitle("c.orx");
  EXPECT_EQ(tabs->tabText(1), "c.orx");
  firstWindow->close();
  ASSERT_TRUE(ProcessEventsUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return tabs->count() == 1;
  }));
  EXPECT_EQ(tabs->tabText(0), "c.orx");
}

TEST_F(MainFrameTest, AScriptStartedThroughTheControlPrintsIntoOutput) {
  auto frame = OpenFrame();
  const std::wstring path = ConfigFolder().Write("hello.orx", "print(\"from the frame\", newline);\n");
  // A run starts from a document: names that no document shows are forgotten when it starts.
  ASSERT_EQ(frame->OpenScriptFile(path), 0);
  ASSERT_TRUE(frame->Control().Start(frame->GetFileIndex(path)));
  EXPECT_TRUE(ProcessEventsUntil([&] {
    return frame->OutputView()->WideText().find(L"from the frame") != std::wstring::npos;
  })) << platform::WideToUtf8(frame->OutputView()->WideText());
  ASSERT_TRUE(frame->Control().WaitForRunEnd(30000));
}

TEST_F(MainFrameTest, ClosingWithAClientOnTheBusAsksAndNoKeepsTheProgram) {
  auto frame = OpenFrame();
  platform::ComError error;
  ASSERT_TRUE(frame->PublishServer(error, platform::NameOwnership::Exclusive)) << platform::WideToUtf8(error.text);
  int asked = 0;
  bool answer = false;
  frame->askExitAnyway = [&] {
    ++asked;
    return answer;
  };
  // This process's session connection calls the server and stays on the bus.
  QDBusMessage call = QDBusMessage::createMethodCall("Orrikan.Parser._1", "/Orrikan/Parser/1", "Orrikan.IParser", "eval");
  call << QString("1+1;") << 0u;
  QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
  ASSERT_TRUE(ProcessEventsUntil([&] { return watcher.isFinished(); }));
  ASSERT_FALSE(watcher.isError()) << watcher.error().message().toStdString();
  EXPECT_EQ(watcher.reply().arguments().value(0).value<QDBusVariant>().variant().toInt(), 2);

  EXPECT_FALSE(frame->close());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(frame->isVisible());
  answer = true;
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(asked, 2);
}

TEST_F(MainFrameTest, ClosingWithoutClientsAsksNothing) {
  auto frame = OpenFrame();
  platform::ComError error;
  ASSERT_TRUE(frame->PublishServer(error, platform::NameOwnership::Exclusive)) << platform::WideToUtf8(error.text);
  int asked = 0;
  frame->askExitAnyway = [&] { return ++asked, false; };
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(asked, 0);
}

// The close asks each document first and closes none before the question about the clients: No
// there keeps every document open as it was; Yes closes them without asking them again.
TEST_F(MainFrameTest, NoToTheClientsQuestionAfterTheSaveQuestionKeepsTheDocumentOpen) {
  auto frame = OpenFrame();
  HoldByAClient(*frame);
  const std::wstring path = ConfigFolder().Write("kept.orx", "var a = 1;\n");
  ASSERT_EQ(frame->OpenScriptFile(path), 0);
  CScriptView* view = frame->ActiveView();
  ASSERT_NE(view, nullptr);
  QTest::keyClicks(view, "x");
  ASSERT_TRUE(view->isModified());

  QMessageBox::StandardButton exitAnswer = QMessageBox::No;
  MessageBoxClicker clicker([&](const QString& text) { return text == kExitQuestion ? exitAnswer : QMessageBox::No; });
  frame->Command(cmd::kExit)->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return clicker.Texts().size() == 2; }));
  EXPECT_EQ(clicker.Texts(), (QStringList{"Do you want to save changes to 'kept.orx'?", kExitQuestion}));
  EXPECT_TRUE(frame->isVisible());
  ASSERT_EQ(frame->ScriptViews(), std::vector<CScriptView*>{view});
  EXPECT_TRUE(view->isModified());
  EXPECT_EQ(view->WideText(), L"xvar a = 1;\n");

  // Yes: the document the user let go without saving closes without a second question.
  exitAnswer = QMessageBox::Yes;
  frame->Command(cmd::kExit)->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !frame->isVisible(); }));
  QApplication::processEvents();
  EXPECT_EQ(clicker.Texts().size(), 4);
  EXPECT_EQ(clicker.Texts().value(3), kExitQuestion);
  EXPECT_TRUE(frame->ScriptViews().empty());
  std::ifstream file(ConfigFolder().Path() / "kept.orx", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "var a = 1;\n");
}

// A frame in a process that goes on (as the tests' own) leaves the application's event loops
// running when it closes: a dialog opened afterwards waits for its answer.
TEST_F(MainFrameTest, AClosedFrameLeavesLaterEventLoopsRunning) {
  int closed = 0;
  {
    auto frame = OpenFrame();
    frame->onClosed = [&] { ++closed; };
    frame->Command(cmd::kExit)->trigger();
    EXPECT_FALSE(frame->isVisible());
  }
  EXPECT_EQ(closed, 1);
  QEventLoop loop;
  QTimer::singleShot(20, &loop, [&] { loop.exit(7); });
  EXPECT_EQ(loop.exec(), 7) << "the loop returned at once";
}

// Immediate and Inspect are tabs behind Output on a first start: their commands are not ticked,
// and choosing one brings its pane to the front instead of hiding it.
TEST_F(MainFrameTest, APaneBehindAnotherTabIsNotTickedAndItsCommandBringsItForward) {
  auto frame = OpenFrame();
  QDockWidget* output = frame->PaneDock(CMainFrame::kOutput);
  QDockWidget* immediate = frame->PaneDock(CMainFrame::kImmediate);
  QAction* outputCommand = frame->Command(cmd::kPaneFirst + CMainFrame::kOutput);
  QAction* immediateCommand = frame->Command(cmd::kPaneFirst + CMainFrame::kImmediate);
  QAction* inspectCommand = frame->Command(cmd::kPaneFirst + CMainFrame::kInspect);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !output->visibleRegion().isEmpty(); }));
  EXPECT_TRUE(ProcessEventsUntil([&] { return !immediateCommand->isChecked() && !inspectCommand->isChecked(); }));
  EXPECT_TRUE(outputCommand->isChecked());

  immediateCommand->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !immediate->visibleRegion().isEmpty(); }));
  EXPECT_FALSE(immediate->isHidden());
  EXPECT_TRUE(immediateCommand->isChecked());
  ASSERT_TRUE(ProcessEventsUntil([&] { return !outputCommand->isChecked(); }));
  EXPECT_TRUE(output->visibleRegion().isEmpty());

  // Shown in front, it hides; the box shows another of its tabs.
  immediateCommand->trigger();
  EXPECT_TRUE(immediate->isHidden());
  EXPECT_FALSE(immediateCommand->isChecked());
  immediateCommand->trigger();
  EXPECT_TRUE(ProcessEventsUntil([&] { return !immediate->visibleRegion().isEmpty() && immediateCommand->isChecked(); }));
}

// "Ready" fills the prompt pane whenever no prompt is shown; the pointer on a menu item or a tool
// button shows the command's prompt, and the tool tips are the commands' short names.
TEST_F(MainFrameTest, ThePromptPaneShowsACommandsPromptWhileThePointerIsOnItAndReadyAfter) {
  auto frame = OpenFrame();
  // Start and Step are enabled with a document.
  ASSERT_EQ(frame->OpenScriptFile(ConfigFolder().Write("prompt.orx", "var a = 1;\n")), 0);
  frame->UpdateCommandStates();
  QStatusBar* status = frame->statusBar();
  EXPECT_EQ(status->currentMessage(), "Ready");
  // The Script menu, opened by a click on its title.
  QAction* scriptTitle = nullptr;
  for (QAction* popup : frame->menuBar()->actions()) {
    if (popup->text() == "&Script") scriptTitle = popup;
  }
  ASSERT_NE(scriptTitle, nullptr);
  QMenu* script = scriptTitle->menu();
  QTest::mouseClick(frame->menuBar(), Qt::LeftButton, Qt::NoModifier, frame->menuBar()->actionGeometry(scriptTitle).center());
  ASSERT_TRUE(ProcessEventsUntil([&] { return script->isVisible(); }));
  // The arrow keys walk the items: each one's prompt shows while it is the current item.
  QTest::keyClick(script, Qt::Key_Down);
  EXPECT_TRUE(ProcessEventsUntil([&] { return status->currentMessage() == "Start or continue parsing script"; }))
      << status->currentMessage().toStdString();
  QTest::keyClick(script, Qt::Key_Down);
  EXPECT_TRUE(ProcessEventsUntil([&] { return status->currentMessage() == "Execute the next statement"; }))
      << status->currentMessage().toStdString();
  QTest::keyClick(script, Qt::Key_Escape);
  EXPECT_TRUE(ProcessEventsUntil([&] { return !script->isVisible() && status->currentMessage() == "Ready"; }))
      << status->currentMessage().toStdString();

  // A tool button's prompt, and Ready once the pointer has left it.
  QWidget* startButton = frame->MainToolBar()->widgetForAction(frame->Command(220));
  ASSERT_NE(startButton, nullptr);
  QTest::mouseMove(startButton);
  EXPECT_TRUE(ProcessEventsUntil([&] { return status->currentMessage() == "Start or continue parsing script"; }));
  QTest::mouseMove(frame->Documents(), frame->Documents()->rect().center());
  EXPECT_TRUE(ProcessEventsUntil([&] { return status->currentMessage() == "Ready"; }))
      << status->currentMessage().toStdString();

  struct Texts {
    int id;
    const char* prompt;
    const char* tip;
  };
  for (const Texts& t : {Texts{220, "Start or continue parsing script", "Start/Continue"},
                         Texts{218, "Export scene as VRML file", "VRML export"},
                         Texts{32811, "List installed COM objects", "List COM objects"},
                         Texts{4002, "Start capturing render output", "Start capture"},
                         Texts{4003, "Stop capturing render output", "Stop capture"},
                         Texts{4004, "Take a snapshot of current screen", "Snapshot"}}) {
    EXPECT_EQ(frame->Command(t.id)->statusTip(), t.prompt) << t.id;
    EXPECT_EQ(frame->Command(t.id)->toolTip(), t.tip) << t.id;
  }
  // Every command of the menus and the tool bar has a prompt and a tip.
  for (const MenuPopup& popup : MainMenu()) {
    for (const MenuItem& item : popup.items) {
      if (item.id <= 0) continue;
      const char* text = CommandPrompt(item.id);
      ASSERT_NE(text, nullptr) << item.id;
      EXPECT_TRUE(QString::fromLatin1(text).contains('\n')) << item.id;
    }
  }
}

}  // namespace
