// Syntax colours as the user sees them: the editor drawn on the display.
#include <QImage>
#include <QTest>

#include "app/editor/editor_ctrl.h"
#include "app/editor/syntax_lexer.h"
#include "app_test_support.h"

namespace {

class SyntaxPixelTest : public AppTest {};

TEST_F(SyntaxPixelTest, StringLiteralStandsOnYellow) {
  CEditorCtrl editor;
  CSyntaxLexer lexer;
  editor.SetStyler(&lexer);
  editor.SetWideText(L"print(\"yellow background\");");
  editor.resize(400, 120);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  // A point inside the string, half a line down.
  const long position = 12;
  const int x = static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
  const int y = static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
  const int height = static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
  const QImage image = editor.viewport()->grab().toImage();
  // Between two letters the background shows: look along the row for the string's paper.
  bool yellow = false;
  for (int dx = 0; dx < 8 && !yellow; ++dx) yellow = image.pixelColor(x + dx, y + height / 2) == QColor(255, 255, 0);
  EXPECT_TRUE(yellow);
  // Plain text stands on the editor's own background.
  const int plainX = static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 1L));
  EXPECT_NE(image.pixelColor(plainX, y + 1), QColor(255, 255, 0));
}

}  // namespace
