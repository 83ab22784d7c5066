// Syntax colouring: the scanner as a table of texts and the tokens it names, the keyword map, and
// the lexer's styles in an editor.
#include <Qsci/qsciscintillabase.h>

#include <QColor>
#include <QFontInfo>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "app/editor/editor_ctrl.h"
#include "app/editor/editor_font.h"
#include "app/editor/keyword_categories.h"
#include "app/editor/syntax_lexer.h"
#include "app/editor/syntax_scanner.h"
#include "app_test_support.h"

namespace {

// The tokens of a text as "key@position+length", scanned as colouring scans it.
std::vector<std::wstring> Tokens(std::wstring_view text) {
  std::vector<std::wstring> tokens;
  for (std::size_t pos = SkipToToken(text, 0);; pos = SkipToToken(text, pos)) {
    const SyntaxToken token = ReadToken(text, pos);
    if (token.key.empty()) break;
    tokens.push_back(token.key + L"@" + std::to_wstring(pos) + L"+" + std::to_wstring(token.length));
    pos += token.length;
  }
  return tokens;
}

struct ScanCase {
  const wchar_t* text;
  std::vector<std::wstring> tokens;
};

TEST(SyntaxScannerTest, CutsTextIntoTokens) {
  const ScanCase cases[] = {
      {L"var x_1 = Box;", {L"var@0+3", L"x_1@4+3", L"Box@10+3"}},
      // A word glued to a number is skipped whole; alone it is looked up.
      {L"2abs + abs(3.5e2)", {L"abs@7+3"}},
      {L"#include \"a.orx\"", {L"#include@0+8", L"@@STR@9+7"}},
      // A number sign not followed by a word character names nothing; the scan goes on.
      {L"# include", {L"#@0+1", L"include@2+7"}},
      {L"a#", {L"a@0+1", L"#@1+1"}},
      {L"\"say \\\"hi\\\"\" x", {L"@@STR@0+12", L"x@13+1"}},
      {L"'a''b'", {L"@@STR@0+3", L"@@STR@3+3"}},
      // Unclosed strings and comments stop at any line end: CR, LF or CR LF.
      {L"\"open\nif", {L"@@STR@0+5", L"if@6+2"}},
      {L"'open\r\nif", {L"@@STR@0+5", L"if@7+2"}},
      {L"x // if Box\rwhile", {L"x@0+1", L"//@2+9", L"while@12+5"}},
      {L"// a \"string\nb", {L"//@0+12", L"b@13+1"}},
      {L"a/b/c", {L"a@0+1", L"b@2+1", L"c@4+1"}},
      {L"\"unclosed at the end", {L"@@STR@0+20"}},
      {L"", {}},
      {L"   \t 12 ", {}},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << "text: " << c.text;
}

TEST(KeywordCategoriesTest, HoldsTheVocabularyOfEachCategory) {
  FillKeywordCategories();
  std::map<int, int> counts;
  for (const auto& [key, category] : g_keywordCategories) ++counts[category];
  EXPECT_EQ(counts, (std::map<int, int>{{0, 1}, {1, 1}, {2, 15}, {3, 29}, {4, 68}, {5, 59}, {6, 42}}));
  EXPECT_EQ(g_keywordCategories.size(), 215u);
  // Exact, case-sensitive keys.
  EXPECT_EQ(g_keywordCategories.at(L"filePath"), kPropertyCategory);
  EXPECT_FALSE(g_keywordCategories.contains(L"FilePath"));
  EXPECT_FALSE(g_keywordCategories.contains(L"box"));
  EXPECT_EQ(g_keywordCategories.at(L"#include"), kKeywordCategory);
  EXPECT_FALSE(g_keywordCategories.contains(L"include"));
  FillKeywordCategories();
  EXPECT_EQ(g_keywordCategories.size(), 215u);
}

class SyntaxLexerTest : public AppTest {
protected:
  SyntaxLexerTest() {
    editor.SetStyler(&lexer);
    editor.resize(400, 300);
  }
  // Styles every character of the text, as drawing would.
  std::wstring Styles(std::wstring_view text) {
    editor.SetWideText(text);
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    std::wstring styles;
    for (int i = 0; i < editor.TextLength(); ++i)
      styles += static_cast<wchar_t>(L'0' + editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i));
    return styles;
  }

  CEditorCtrl editor;
  CSyntaxLexer lexer;
};

// Style digits: 0 plain, 1 comment, 2 string, 3 keyword, 4 class, 5 function, 6 property, 7 constant.
TEST_F(SyntaxLexerTest, ColoursEachCategory) {
  EXPECT_EQ(Styles(L"var b = Box; // if\nprint(\"x\", true);"),
            L"3330000044400111110" L"55555022200777700");
  EXPECT_EQ(Styles(L"b.filePath = 2abs;"), L"006666666600000000");
  // Characters beyond Latin-1 never reach the control; Latin-1 letters are no word characters.
  EXPECT_EQ(Styles(L"\u00e9if 'a'"), L"0330222");
}

TEST_F(SyntaxLexerTest, EditRecoloursItsLineOnly) {
  Styles(L"\"s\nif x\n// c");
  // Closing nothing on line 1 and typing on line 2 leaves the other lines as they were.
  editor.SetSelection(3, 3);
  QTest::keyClicks(&editor, "while ");
  editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  std::wstring styles;
  for (int i = 0; i < editor.TextLength(); ++i)
    styles += static_cast<wchar_t>(L'0' + editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i));
  EXPECT_EQ(editor.WideText(), L"\"s\nwhile if x\n// c");
  EXPECT_EQ(styles, L"220333330330001111");
  // Colouring is no edit: one undo takes the typing away, and the text is as loaded.
  editor.undo();
  EXPECT_EQ(editor.WideText(), L"\"s\nif x\n// c");
}

TEST_F(SyntaxLexerTest, StylesTakeTheCategoryColoursAndTheEditorFont) {
  const QColor yellow(255, 255, 0);
  EXPECT_EQ(lexer.paper(CSyntaxLexer::StyleOf(kStringCategory)), yellow);
  EXPECT_EQ(lexer.color(CSyntaxLexer::StyleOf(kCommentCategory)), QColor(0, 128, 0));
  EXPECT_EQ(lexer.color(CSyntaxLexer::StyleOf(kClassCategory)), QColor(255, 0, 0));
  EXPECT_TRUE(lexer.font(CSyntaxLexer::StyleOf(kKeywordCategory)).bold());
  EXPECT_FALSE(lexer.font(CSyntaxLexer::StyleOf(kClassCategory)).bold());
  EXPECT_EQ(LogFontFromFont(lexer.font(CSyntaxLexer::StyleOf(kClassCategory))).height, -13);

  SyntaxCategories changed = DefaultSyntaxCategories();
  changed[kClassCategory].bold = true;
  changed[kClassCategory].textColor = 0x00FF00;
  lexer.ApplyCategories(changed);
  EXPECT_TRUE(lexer.font(CSyntaxLexer::StyleOf(kClassCategory)).bold());
  EXPECT_EQ(lexer.color(CSyntaxLexer::StyleOf(kClassCategory)), QColor(0, 255, 0));

  platform::LogFont big = platform::DefaultEditorLogFont();
  big.height = -20;
  editor.SetEditorFont(big);
  EXPECT_EQ(LogFontFromFont(lexer.font(CSyntaxLexer::kPlainStyle)).height, -20);
  EXPECT_EQ(LogFontFromFont(lexer.font(CSyntaxLexer::StyleOf(kClassCategory))).height, -20);
  EXPECT_TRUE(lexer.font(CSyntaxLexer::StyleOf(kClassCategory)).bold());
}

}  // namespace
