// Find and replace: the search step with its single wrap, Replace, Replace All and the dialog.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/editor/editor_ctrl.h"
#include "app_test_support.h"

namespace {

class FindReplaceTest : public AppTest {
protected:
  // Starts a search sequence for the text, as opening the dialog does, with the caret at a point.
  void Start(const std::wstring& text, int caret, const std::wstring& find, bool down = true) {
    editor.SetWideText(text);
    editor.SetSelection(caret, caret);
    g_findReplaceState.findText = find;
    g_findReplaceState.down = down;
    editor.OpenFindDialog(false);
  }
  std::pair<int, int> FindNext() {
    editor.OnFindNext();
    return editor.Selection();
  }

  CEditorCtrl editor;
  QSignalSpy beeps{&editor, &CEditorCtrl::Beeped};
};

TEST_F(FindReplaceTest, FindNextWrapsOnceAroundItsStart) {
  Start(L"ab x ab x ab", 4, L"ab");
  EXPECT_EQ(FindNext(), std::make_pair(5, 7));
  EXPECT_EQ(FindNext(), std::make_pair(10, 12));
  // The end reached: on from the beginning, up to where the sequence began.
  EXPECT_EQ(FindNext(), std::make_pair(0, 2));
  EXPECT_EQ(beeps.count(), 0);
}

TEST_F(FindReplaceTest, SearchFromTheStartDoesNotWrap) {
  Start(L"ab x ab", 0, L"ab");
  EXPECT_EQ(FindNext(), std::make_pair(0, 2));
  EXPECT_EQ(FindNext(), std::make_pair(5, 7));
  FindNext();
  EXPECT_EQ(beeps.count(), 1);
  // After the failure a new sequence begins at the selection.
  EXPECT_EQ(FindNext(), std::make_pair(0, 2));
}

TEST_F(FindReplaceTest, SearchUpWrapsFromTheEnd) {
  Start(L"ab x ab x ab", 6, L"ab", false);
  EXPECT_EQ(FindNext(), std::make_pair(0, 2));
  EXPECT_EQ(FindNext(), std::make_pair(10, 12));
}

TEST_F(FindReplaceTest, NothingToFindBeeps) {
  Start(L"abc", 1, L"zz");
  FindNext();
  EXPECT_EQ(beeps.count(), 1);
  // An empty find text finds nothing either, and Replace All then never loops.
  g_findReplaceState.findText.clear();
  FindNext();
  editor.OnReplaceAll();
  EXPECT_EQ(beeps.count(), 3);
  EXPECT_EQ(editor.WideText(), L"abc");
}

TEST_F(FindReplaceTest, MatchCaseAndWholeWord) {
  Start(L"Box boxes box", 0, L"box");
  EXPECT_EQ(FindNext(), std::make_pair(0, 3));
  g_findReplaceState.matchCase = true;
  g_findReplaceState.wholeWord = true;
  EXPECT_EQ(FindNext(), std::make_pair(10, 13));
}

TEST_F(FindReplaceTest, ReplaceReplacesOnlyTheFoundTextThenFindsTheNext) {
  Start(L"a x a x", 0, L"a");
  g_findReplaceState.replaceText = L"bb";
  // The selection is not the find text: Replace only finds.
  editor.OnReplace();
  EXPECT_EQ(editor.WideText(), L"a x a x");
  EXPECT_EQ(editor.Selection(), std::make_pair(0, 1));
  editor.OnReplace();
  EXPECT_EQ(editor.WideText(), L"bb x a x");
  EXPECT_EQ(editor.Selection(), std::make_pair(5, 6));
  editor.undo();
  EXPECT_EQ(editor.WideText(), L"a x a x");
}

struct ReplaceAllCase {
  const wchar_t* text;
  int caret;
  const wchar_t* find;
  const wchar_t* replacement;
  const wchar_t* result;
};

// Each occurrence that exists when Replace All starts is replaced once, and text it inserted is
// never searched again.
TEST_F(FindReplaceTest, ReplaceAllReplacesEachOccurrenceOnce) {
  const ReplaceAllCase cases[] = {
      {L"a x a", 2, L"a", L"aa", L"aa x aa"},
      {L"aaa", 0, L"a", L"aa", L"aaaaaa"},
      {L"a x a", 5, L"a", L"aa", L"aa x aa"},
      {L"ab ab ab", 4, L"ab", L"b", L"b b b"},
      {L"xyz", 1, L"xyz", L"", L""},
      {L"Ab ab", 0, L"ab", L"c", L"c c"},
  };
  for (const ReplaceAllCase& c : cases) {
    Start(c.text, c.caret, c.find);
    g_findReplaceState.replaceText = c.replacement;
    const int beepsBefore = static_cast<int>(beeps.count());
    editor.OnReplaceAll();
    EXPECT_EQ(editor.WideText(), c.result) << "text: " << c.text;
    EXPECT_EQ(beeps.count(), beepsBefore + 1);
    // One undo step takes the whole Replace All back.
    editor.undo();
    EXPECT_EQ(editor.WideText(), c.text);
  }
}

TEST_F(FindReplaceTest, ReplaceAllFromAFoundSelection) {
  Start(L"a x a", 0, L"a");
  editor.SetSelection(4, 5);
  g_findReplaceState.replaceText = L"aa";
  editor.OnReplaceAll();
  EXPECT_EQ(editor.WideText(), L"aa x aa");
}

TEST_F(FindReplaceTest, DialogTakesTheSelectionAndDrivesTheSearch) {
  editor.SetWideText(L"one abc two abc");
  editor.SetSelection(4, 7);
  editor.OpenFindDialog(false);
  CFindReplaceDialog* dialog = g_findReplaceState.dialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->IsFindOnly());
  EXPECT_EQ(dialog->FindText(), L"abc");
  dialog->ReplaceEdit()->setText("X");
  QTest::mouseClick(dialog->ReplaceAllButton(), Qt::LeftButton);
  EXPECT_EQ(editor.WideText(), L"one X two X");
  EXPECT_EQ(g_findReplaceState.findText, L"abc");
  EXPECT_EQ(g_findReplaceState.replaceText, L"X");
  EXPECT_TRUE(g_findReplaceState.down);

  // Two lines selected: the dialog shows the last find text. Find replaces the Replace dialog.
  editor.SetWideText(L"x\ny abc");
  editor.SetSelection(0, 3);
  editor.OpenFindDialog(true);
  QTest::qWait(0);
  dialog = g_findReplaceState.dialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsFindOnly());
  EXPECT_EQ(dialog->FindText(), L"abc");
  QTest::mouseClick(dialog->FindNextButton(), Qt::LeftButton);
  EXPECT_EQ(editor.Selection(), std::make_pair(4, 7));
  // Opening the same kind again keeps the open dialog.
  editor.OpenFindDialog(true);
  EXPECT_EQ(g_findReplaceState.dialog, dialog);
}

TEST_F(FindReplaceTest, AltAndALabelsLetterTakeTheFocusToItsField) {
  Start(L"ab", 0, L"ab");
  CFindReplaceDialog* dialog = g_findReplaceState.dialog;
  ASSERT_NE(dialog, nullptr);
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  QTest::keyClick(dialog, Qt::Key_P, Qt::AltModifier);
  EXPECT_TRUE(dialog->ReplaceEdit()->hasFocus());
  QTest::keyClick(dialog, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(dialog->FindEdit()->hasFocus());
  // A label with a mnemonic but no buddy would show its ampersand.
  for (const QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text().contains('&')) {
      EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    }
  }
}

}  // namespace
