// The help window driven as a user drives it, on the display: F1 on a word in the editor and the
// Help menu open the window at the word's entry, a click on a link follows it, Back and Forward
// walk the pages seen, and a search typed into the box lists the pages that hold the words.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <memory>

#include "app/dialogs/dialog_commands.h"
#include "app/help/help_system.h"
#include "app/help/help_window.h"
#include "app/main_frame/main_frame.h"
#include "tests/app/app_test_support.h"
#include "tests/app/pane_test_host.h"
#include "tests/app/shown_frame_test.h"

namespace {

class HelpWindowTest : public ShownFrameTest {
protected:
  ~HelpWindowTest() override {
    CloseHelpWindow();
    g_mainFrame = nullptr;
  }

  // The help window once it is shown on the display.
  static CHelpWindow* ShownHelp() {
    EXPECT_TRUE(ProcessEventsUntil([] { return OpenHelpWindow() && OpenHelpWindow()->isVisible(); }));
    return OpenHelpWindow();
  }

  static QString PageOf(const CHelpWindow& help) { return help.Browser()->source().fileName(); }

  // Clicks the first link on the shown page whose address is the target, at its place on screen.
  static void ClickLink(CHelpWindow& help, const QString& target) {
    QTextBrowser* browser = help.Browser();
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().anchorHref() != target) continue;
        QTextCursor cursor(browser->document());
        cursor.setPosition(fragment.position() + 1);
        browser->setTextCursor(cursor);
        browser->ensureCursorVisible();
        const QPoint at = browser->cursorRect(cursor).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
        return;
      }
    }
    ADD_FAILURE() << "no link to " << target.toStdString() << " on " << PageOf(help).toStdString();
  }
};

TEST_F(HelpWindowTest, F1OnAWordOpensTheWindowAtItsEntryWithoutABrowser) {
  auto frame = OpenFrame();
  CScriptView* view = frame->OnFileNew();
  view->SetWideText(L"var s = Sphere(1);\ns.position = {0, 1, 0};\n");
  view->SetSelection(21, 29);  // "position"
  Focus(view);
  QTest::keyClick(view, Qt::Key_F1);
  CHelpWindow* help = ShownHelp();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(PageOf(*help), "keywords.html");
  EXPECT_EQ(help->Browser()->source().fragment(), "position");
  // The entry is on screen: the index scrolled down to it.
  EXPECT_GT(help->Browser()->verticalScrollBar()->value(), 0);

  // A word in another case finds its entry; one without an entry is searched for.
  view->SetSelection(8, 14);  // "Sphere"
  Focus(view);
  QTest::keyClick(view, Qt::Key_F1);
  EXPECT_EQ(help->Browser()->source().fragment(), "Sphere");
  view->SetWideText(L"sphere zzyzx");
  view->SetSelection(0, 6);
  Focus(view);
  QTest::keyClick(view, Qt::Key_F1);
  EXPECT_EQ(help->Browser()->source().fragment(), "Sphere");
  view->SetSelection(7, 12);
  Focus(view);
  QTest::keyClick(view, Qt::Key_F1);
  EXPECT_EQ(help->SearchBox()->text(), "zzyzx");
  ASSERT_EQ(help->Results()->count(), 1);
  EXPECT_FALSE(help->Results()->item(0)->data(Qt::UserRole).isValid());
}

TEST_F(HelpWindowTest, TheHelpMenuOpensTheContentsAndItsLinksBackAndForwardWalkThePages) {
  auto frame = OpenFrame();
  frame->Command(dialog_cmd::kHelpContents)->trigger();
  CHelpWindow* help = ShownHelp();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(PageOf(*help), "index.html");
  EXPECT_FALSE(help->BackButton()->isEnabled());

  ClickLink(*help, "language.html");
  ASSERT_TRUE(ProcessEventsUntil([&] { return PageOf(*help) == "language.html"; }));
  ClickLink(*help, "classes.html");
  ASSERT_TRUE(ProcessEventsUntil([&] { return PageOf(*help) == "classes.html"; }));
  EXPECT_TRUE(help->BackButton()->isEnabled());
  EXPECT_FALSE(help->ForwardButton()->isEnabled());

  QTest::mouseClick(help->BackButton(), Qt::LeftButton);
  EXPECT_EQ(PageOf(*help), "language.html");
  QTest::mouseClick(help->BackButton(), Qt::LeftButton);
  EXPECT_EQ(PageOf(*help), "index.html");
  EXPECT_FALSE(help->BackButton()->isEnabled());
  QTest::mouseClick(help->ForwardButton(), Qt::LeftButton);
  EXPECT_EQ(PageOf(*help), "language.html");
  EXPECT_TRUE(help->ForwardButton()->isEnabled());

  QTest::mouseClick(help->IndexButton(), Qt::LeftButton);
  EXPECT_EQ(PageOf(*help), "keywords.html");
  QTest::mouseClick(help->ContentsButton(), Qt::LeftButton);
  EXPECT_EQ(PageOf(*help), "index.html");
}

TEST_F(HelpWindowTest, ASearchTypedIntoTheBoxListsThePagesThatHoldEveryWord) {
  auto frame = OpenFrame();
  frame->Command(dialog_cmd::kHelpContents)->trigger();
  CHelpWindow* help = ShownHelp();
  ASSERT_NE(help, nullptr);
  // The pages' own search link leads to the window's search box, not to a script page.
  ClickLink(*help, "search.html");
  EXPECT_EQ(PageOf(*help), "index.html");
  ASSERT_TRUE(ProcessEventsUntil([&] { return help->SearchBox()->hasFocus(); }));

  QTest::keyClicks(help->SearchBox(), "call depth");
  QTest::keyClick(help->SearchBox(), Qt::Key_Return);
  ASSERT_GT(help->Results()->count(), 0);
  EXPECT_TRUE(help->Results()->isVisible());
  // The best page is shown at once, with the first word selected.
  EXPECT_EQ(PageOf(*help), help->Results()->item(0)->data(Qt::UserRole).toString());
  EXPECT_EQ(help->Browser()->textCursor().selectedText().toLower(), "call");
  for (int row = 0; row < help->Results()->count(); ++row) {
    const QString page = help->Results()->item(row)->data(Qt::UserRole).toString();
    EXPECT_NE(page, "search.html");
    EXPECT_FALSE(page.isEmpty());
  }

  // Clicking another result opens its page.
  if (help->Results()->count() > 1) {
    QListWidgetItem* second = help->Results()->item(1);
    QTest::mouseClick(help->Results()->viewport(), Qt::LeftButton, {},
                      help->Results()->visualItemRect(second).center());
    EXPECT_EQ(PageOf(*help), second->data(Qt::UserRole).toString());
  }

  // Words that no page holds together say so.
  help->SearchBox()->clear();
  QTest::keyClicks(help->SearchBox(), "Sphere zzyzx");
  QTest::keyClick(help->SearchBox(), Qt::Key_Return);
  ASSERT_EQ(help->Results()->count(), 1);
  EXPECT_TRUE(help->Results()->item(0)->text().contains("zzyzx"));
}

}  // namespace
