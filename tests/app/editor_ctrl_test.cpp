// The editor control: 8-bit text, settings, the caret text, wheel scrolling, keys and help.
#include <QAction>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include "app/editor/editor_ctrl.h"
#include "app/editor/editor_font.h"
#include "app_test_support.h"
#include "platform/settings/settings.h"

namespace {

// Drives a real editor control through its public calls and through synthesized key, wheel and
// context menu events, then checks the text, selection, caret text, scroll position or command
// states that result. Positions are zero-based character offsets in which CR and LF count
// separately, and a selection is a start and end pair with the end exclusive. Tests about settings
// write them before constructing the control that should pick them up. Tests that depend on window
// geometry or shortcuts show the window and wait for it before sending input.
class EditorCtrlTest : public AppTest {};

TEST_F(EditorCtrlTest, KeepsLatin1TextByteForByte) {
  CEditorCtrl editor;
  // Eleven characters: three letters, tab, b, CR, LF, c, CR, d, LF. Mixed line ends would expose
  // any normalisation, and the two accented letters any multi-byte storage, since both would
  // change the length or shift the offsets.
  const std::wstring text = L"a\u00e9\u00ff\tb\r\nc\rd\n";
  editor.SetWideText(text);
  EXPECT_EQ(editor.WideText(), text);
  EXPECT_EQ(editor.TextLength(), 11);
  editor.SetSelection(1, 3);
  EXPECT_EQ(editor.SelectedWideText(), L"\u00e9\u00ff");
}

TEST_F(EditorCtrlTest, TakesFontAndTabSizeFromTheSettings) {
  {
    // Built in its own scope before anything is written, so it shows the defaults. A negative
    // height is a character height in pixels, so -13 means 13 pixels.
    CEditorCtrl fresh;
    EXPECT_EQ(fresh.TabSize(), 4);
    EXPECT_EQ(LogFontFromFont(fresh.EditorFont()).height, -13);
    EXPECT_TRUE(QFontInfo(fresh.EditorFont()).fixedPitch());
  }
  // Starting from the default font keeps the encoded value complete, with the height as the one
  // difference.
  platform::LogFont font = platform::DefaultEditorLogFont();
  font.height = -17;
  platform::WriteSettingBinary(platform::kEditKey, platform::kFontValue, platform::EncodeLogFont(font));
  platform::WriteSettingDword(platform::kEditKey, platform::kTabStopValue, 8);
  CEditorCtrl configured;
  EXPECT_EQ(configured.TabSize(), 8);
  EXPECT_EQ(configured.tabWidth(), 8);
  EXPECT_EQ(LogFontFromFont(configured.EditorFont()).height, -17);
}

// Scintilla sizes its styles from the font's point size: a pixel-sized font reached it as -1 and
// the panes drew their text one pixel high.
TEST_F(EditorCtrlTest, DrawsTextInTheEditorFontSize) {
  CEditorCtrl editor;
  constexpr unsigned long kPlainStyle = 0;
  // Both styles are checked because text without highlighting is drawn in style 0, while
  // STYLE_DEFAULT is the template other styles are reset from.
  for (unsigned long style : {kPlainStyle, static_cast<unsigned long>(QsciScintillaBase::STYLE_DEFAULT)}) {
    // 13 pixels at 96 dots per inch are 9.75 points, in hundredths.
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, style), 975) << style;
  }
}

TEST_F(EditorCtrlTest, TabSizeOfZeroOrLessGivesFourAndKeepsTheModifiedFlag) {
  CEditorCtrl editor;
  editor.SetWideText(L"x");
  // Clears the flag after the text is set, so the check at the end answers for the tab size calls
  // alone.
  editor.setModified(false);
  for (int size : {0, -2}) {
    editor.SetTabSize(size);
    EXPECT_EQ(editor.TabSize(), 4);
    EXPECT_EQ(editor.tabWidth(), 4);
  }
  editor.SetTabSize(2);
  EXPECT_EQ(editor.tabWidth(), 2);
  EXPECT_FALSE(editor.isModified());
}

TEST_F(EditorCtrlTest, CaretTextCountsATabAsOneColumn) {
  CEditorCtrl editor;
  editor.SetWideText(L"\tab\r\nxy\rz\n\tq");
  editor.SetSelection(0, 0);
  EXPECT_EQ(editor.GetCaretText(), L"Ln 1, Col 1");
  editor.SetSelection(3, 3);
  // Offset 3 has the tab, a and b before it, hence column 4. Expanding the tab to its width would
  // give a larger column.
  EXPECT_EQ(editor.GetCaretText(), L"Ln 1, Col 4");
  // Every line end counts: CR LF, CR and LF; a selection reports its start.
  editor.SetSelection(6, 7);
  EXPECT_EQ(editor.GetCaretText(), L"Ln 2, Col 2");
  editor.SetSelection(9, 9);
  EXPECT_EQ(editor.GetCaretText(), L"Ln 3, Col 2");
  editor.SetSelection(12, 11);
  EXPECT_EQ(editor.GetCaretText(), L"Ln 4, Col 2");
}

TEST_F(EditorCtrlTest, EditCommandStatesFollowTextSelectionAndHistory) {
  CEditorCtrl editor;
  EditCommandStates states = editor.UpdateEditCommands();
  EXPECT_FALSE(states.find || states.cut || states.copy || states.undo || states.redo);
  editor.SetWideText(L"abc");
  // Setting the text leaves no undo step; the typed character below creates the first one.
  EXPECT_FALSE(editor.UpdateEditCommands().undo);
  QTest::keyClicks(&editor, "x");
  editor.SetSelection(0, 2);
  states = editor.UpdateEditCommands();
  EXPECT_TRUE(states.find && states.cut && states.copy && states.undo);
  editor.undo();
  EXPECT_TRUE(editor.UpdateEditCommands().redo);
}

TEST_F(EditorCtrlTest, WheelScrollsOneLinePerNotchInEachMessage) {
  CEditorCtrl editor;
  std::wstring text;
  // Far more lines than a 200 pixel high window can show, so the end of the text never limits the
  // scrolling.
  for (int i = 0; i < 200; ++i) text += L"line\n";
  editor.SetWideText(text);
  editor.resize(300, 200);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  const auto wheel = [&](int delta) {
    const QPointF at(50, 50);
    // A notch is 120 units of angle delta, negative towards the end of the text. So -1200 is ten
    // notches and moves ten lines, where handling each message as a single step would move one.
    QWheelEvent event(at, editor.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &event);
    return editor.firstVisibleLine();
  };
  EXPECT_EQ(wheel(-1200), 10);  // a fast spin delivered as one message
  EXPECT_EQ(wheel(-120), 11);
  EXPECT_EQ(wheel(0), 11);
  EXPECT_EQ(wheel(120), 10);
}

TEST_F(EditorCtrlTest, FrameAcceleratorsAreNeverSwallowed) {
  QWidget window;
  auto* editor = new CEditorCtrl(&window);
  (new QVBoxLayout(&window))->addWidget(editor);
  editor->SetWideText(L"text");
  int triggered = 0;
  for (QKeySequence key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_F9),
                           QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::CTRL | Qt::Key_L)}) {
    auto* action = new QAction(&window);
    action->setShortcut(key);
    QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    window.addAction(action);
  }
  window.show();
  window.activateWindow();
  // Window shortcuts fire only in the active window, so the keys must wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_Escape);
  QTest::keyClick(editor, Qt::Key_F5);
  QTest::keyClick(editor, Qt::Key_F9);
  // Keys the program's editor never had pass to the window too, and change no text.
  QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(triggered, 5);
  EXPECT_EQ(editor->WideText(), L"text");
  // Typing still reaches the editor.
  QTest::keyClicks(editor, "ab");
  // The caret is still at offset 0, so the typed letters land before the old text.
  EXPECT_EQ(editor->WideText(), L"abtext");
}

TEST_F(EditorCtrlTest, DroppedBindingsDoNothingWithoutAWindowShortcut) {
  CEditorCtrl editor;
  editor.SetWideText(L"one\ntwo");
  editor.SetSelection(0, 0);
  // Scintilla binds these keys by default to line and case commands, such as duplicating or
  // cutting the line; one left bound here could alter the text.
  for (Qt::Key key : {Qt::Key_D, Qt::Key_L, Qt::Key_T, Qt::Key_U}) {
    QTest::keyClick(&editor, key, Qt::ControlModifier);
    QTest::keyClick(&editor, key, Qt::ControlModifier | Qt::ShiftModifier);
  }
  EXPECT_EQ(editor.WideText(), L"one\ntwo");
}

TEST_F(EditorCtrlTest, HelpGetsTheSelectedWord) {
  std::vector<std::pair<HelpRequest, std::wstring>> requests;
  SetHelpHandler([&](HelpRequest request, const std::wstring& word) { requests.emplace_back(request, word); });
  CEditorCtrl editor;
  editor.SetWideText(L"var b = Box;");
  editor.SetSelection(8, 11);
  QTest::keyClick(&editor, Qt::Key_F1);
  editor.ShowHelpSearch();
  // The handler holds a reference to the local vector, so it is removed before the first assertion
  // that can leave the test early.
  SetHelpHandler(nullptr);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], std::make_pair(HelpRequest::Index, std::wstring(L"Box")));
  EXPECT_EQ(requests[1], std::make_pair(HelpRequest::Search, std::wstring(L"Box")));
}

TEST_F(EditorCtrlTest, ContextMenuOffersEditCommandsAndRemembersItsPoint) {
  CEditorCtrl editor;
  editor.SetWideText(L"abc");
  editor.resize(200, 100);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  EXPECT_FALSE(editor.MenuPoint().has_value());
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10), editor.mapToGlobal(QPoint(20, 10)));
  // The call returns while the menu is still open, which lets the test inspect its actions and
  // close it itself.
  QApplication::sendEvent(editor.viewport(), &event);
  EXPECT_EQ(editor.MenuPoint(), QPoint(20, 10));
  QMenu* menu = editor.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(texts, QStringList({"Cut", "Copy", "Paste", "-", "Help"}));
  // Nothing selected: nothing to cut or copy.
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  menu->close();
  editor.ForgetMenuPoint();
  EXPECT_FALSE(editor.MenuPoint().has_value());
}

}  // namespace
