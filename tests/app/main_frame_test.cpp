#include "app/main_frame/main_frame.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <memory>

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

class MainFrameTest : public AppTest {
protected:
  ~MainFrameTest() override { g_mainFrame = nullptr; }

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

}  // namespace
