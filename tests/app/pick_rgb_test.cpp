// Pick RGB: reading the selection, the dialog's start colour, and the text written back.
#include "app/editor/editor_ctrl.h"
#include "app/editor/pick_rgb.h"
#include "app_test_support.h"

namespace {

// Runs the colour picker on a real editor with the colour dialog replaced by a function that
// records the start colour it is given and returns a preset answer. Tests set the text and
// selection, call the picker, then compare the recorded colour and the resulting text. Colours are
// packed with red in the lowest byte and blue in the third.
class PickRgbTest : public AppTest {
protected:
  PickRgbTest() {
    SetColourDialogFunction([this](QWidget*, std::uint32_t start) -> std::optional<std::uint32_t> {
      shownWith = start;
      return answer;
    });
  }
  // The installed function captures this fixture, so it must be withdrawn before the fixture goes.
  ~PickRgbTest() override { SetColourDialogFunction(nullptr); }

  // Selects the whole text and picks; the text afterwards.
  std::wstring Pick(const std::wstring& text) {
    editor.SetWideText(text);
    editor.SetSelection(0, editor.TextLength());
    PickRgb(editor);
    return editor.WideText();
  }

  CEditorCtrl editor;
  // Empty until the dialog function runs, so comparing it with a colour also proves that the
  // dialog was asked.
  std::optional<std::uint32_t> shownWith;
  std::optional<std::uint32_t> answer = 0x030201;  // red 1, green 2, blue 3
};

TEST_F(PickRgbTest, StartsFromTheLowBitsOfTheTruncatedComponents) {
  EXPECT_EQ(Pick(L"RGB(1.7, 300, -2)"), L"RGB(1, 2, 3)");
  // 300 is 0x12C and keeps 0x2C; -2 keeps 0xFE; 1.7 truncates to 1.
  EXPECT_EQ(shownWith, 0xFE2C01u);  // red 1, green 44, blue 254
}

TEST_F(PickRgbTest, KeepsTheAlphaThatWasRead) {
  EXPECT_EQ(Pick(L"RGB(10, 20, 30, 0.5)"), L"RGB(1, 2, 3, 0.5)");
  EXPECT_EQ(shownWith, 0x1E140Au);
  // The alpha is formatted anew from its value, not copied: 1e-7 comes back as 1e-07.
  EXPECT_EQ(Pick(L"RGB ( 10 ,20,30 ,  1e-7 )"), L"RGB(1, 2, 3, 1e-07)");
}

TEST_F(PickRgbTest, ReadsWhatTheFormatReads) {
  struct Case {
    const wchar_t* text;
    int count;
    std::uint32_t start;
  };
  const Case cases[] = {
      {L"RGB(255,128,0)", 3, 0x0080FF},
      {L"RGB\t(\n1,2,3)", 3, 0x030201},
      {L"RGB(1,2,3", 3, 0x030201},  // the closing bracket is not checked
      {L" RGB(1,2,3)", 0, 0},       // the text must start with RGB
      {L"RGB(1,2)", 0, 0},
      {L"rgb(1,2,3)", 0, 0},
      {L"RGB(1,2,x)", 0, 0},
      {L"RGB(1,2,3,)", 3, 0x030201},
      {L"", 0, 0},
      {L"RGB(1e300, nan, +5)", 3, 0x050000},
  };
  for (const Case& c : cases) {
    const RgbText rgb = ReadRgbText(c.text);
    EXPECT_EQ(rgb.count, c.count) << "text: " << c.text;
    EXPECT_EQ(StartColour(rgb), c.start) << "text: " << c.text;
  }
}

TEST_F(PickRgbTest, NothingSelectedInsertsAtTheCaretAndOneUndoTakesItBack) {
  editor.SetWideText(L"c = ;");
  editor.SetSelection(4, 4);
  ASSERT_TRUE(PickRgb(editor));
  EXPECT_EQ(shownWith, 0u);  // black
  EXPECT_EQ(editor.WideText(), L"c = RGB(1, 2, 3);");
  editor.undo();
  EXPECT_EQ(editor.WideText(), L"c = ;");
}

TEST_F(PickRgbTest, CancelChangesNothing) {
  answer.reset();
  EXPECT_EQ(Pick(L"RGB(1, 2, 3)"), L"RGB(1, 2, 3)");
  // The text alone proves little here, since the default answer would write the same characters.
  EXPECT_FALSE(editor.isUndoAvailable());
}

}  // namespace
