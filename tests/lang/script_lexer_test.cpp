/*
 * Lexes short script texts and compares what comes out with expected strings. The table-driven
 * tests turn a whole text into one string through DumpTokens, or the error it raises through
 * LexErrorOf, so a wrong type, text or position shows up as a string difference. Later tests drive
 * CTextLexer or its input buffer by hand, and the include tests give the lexer a host that records
 * calls and throws the runtime's retry exception. Tests that change the process-wide source
 * position set it back to -1 at their end, because a lexer made without a file index reads it.
 */
#include <gtest/gtest.h>

#include <antlr/TokenStreamRetryException.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "lang/script_token.h"
#include "lang/text_lexer.h"
#include "lang/token_names.h"
#include "script/error.h"
#include "script/source_position.h"
#include "tests/lang/token_dump.h"
#include "tests/support/fake_main_frame.h"

namespace {

// Tokens are written as type:text@line:column with one space between them, and lines and columns
// count from 1. The text "a.b" gives "239:a@1:1 85:.@1:2 239:b@1:3".
struct LexCase {
  std::wstring text;
  std::wstring tokens;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter; without
// it the struct would be printed as raw bytes.
void PrintTo(const LexCase& lexCase, std::ostream* os) {
  *os << EscapedText(lexCase.text);
}

class LexerTokens : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, GivesTypesTextsAndPositions) {
  EXPECT_EQ(DumpTokens(GetParam().text), GetParam().tokens);
}

// A number takes the longest run it can, including a dot after its digits: "1..2" is "1." and ".2"
// with no dot token left, while "a..b" keeps both dots. "1.2.3" splits after the second digit
// because a number holds one dot. A letter that cannot continue a number begins a name, as in
// "0x1G" and "3x".
INSTANTIATE_TEST_SUITE_P(
    Numbers, LexerTokens,
    ::testing::Values(LexCase{L"a..b", L"239:a@1:1 85:.@1:2 85:.@1:3 239:b@1:4"},
                      LexCase{L"a.b", L"239:a@1:1 85:.@1:2 239:b@1:3"},
                      LexCase{L"x.5", L"239:x@1:1 282:.5@1:2"},
                      LexCase{L"1.2.3", L"282:1.2@1:1 282:.3@1:4"},
                      LexCase{L"1..2", L"282:1.@1:1 282:.2@1:3"},
                      LexCase{L"1e5 1.e5 2.5e-3 3E8 .5E+2",
                              L"282:1e5@1:1 282:1.e5@1:5 282:2.5e-3@1:10 282:3E8@1:17 "
                              L"282:.5E+2@1:21"},
                      LexCase{L"007 42", L"279:007@1:1 279:42@1:5"},
                      LexCase{L"0x1F 0XaB", L"281:0x1F@1:1 281:0XaB@1:6"},
                      LexCase{L"0x1G", L"281:0x1@1:1 239:G@1:4"},
                      LexCase{L"3x", L"279:3@1:1 239:x@1:2"}));

// Keywords match in their exact case and only as whole words, so "For" and "forx" are plain names
// of type 239. A keyword stays a keyword after a dot: "size" in "a.size" has its own type, and
// telling members apart is left to the parser.
INSTANTIATE_TEST_SUITE_P(
    NamesAndKeywords, LexerTokens,
    ::testing::Values(LexCase{L"For FOR Print", L"239:For@1:1 239:FOR@1:5 239:Print@1:9"},
                      LexCase{L"for print", L"64:for@1:1 61:print@1:5"},
                      LexCase{L"$x _1 x$y forx", L"239:$x@1:1 239:_1@1:4 239:x$y@1:7 239:forx@1:11"},
                      LexCase{L"a.size", L"239:a@1:1 85:.@1:2 148:size@1:3"}));

// The longest operator wins, and the rest is read afresh: "+++" is "++" at column 1 and "+" at
// column 3. There is no shift-and-assign operator, so ">>=" falls apart into ">>" and "=".
// Operators inside comments give no tokens.
INSTANTIATE_TEST_SUITE_P(
    Operators, LexerTokens,
    ::testing::Values(LexCase{L">>=", L"266:>>@1:1 240:=@1:3"},
                      LexCase{L"+++", L"277:++@1:1 267:+@1:3"},
                      LexCase{L"a/=b/c", L"239:a@1:1 251:/=@1:2 239:b@1:4 269:/@1:5 239:c@1:6"},
                      LexCase{L"a // note /= b\nc /* x */ d/*y*/e",
                              L"239:a@1:1 239:c@2:1 239:d@2:11 239:e@2:17"},
                      LexCase{L"a<<=b", L"239:a@1:1 265:<<@1:2 240:=@1:4 239:b@1:5"}));

// The token's text leaves out the quotes and has its escapes already replaced, so an empty string
// literal is a token with empty text, written "274:@1:6".
INSTANTIATE_TEST_SUITE_P(
    Literals, LexerTokens,
    ::testing::Values(LexCase{L"\"ab\" \"\"", L"274:ab@1:1 274:@1:6"},
                      LexCase{L"'c' '\"'", L"280:c@1:1 280:\"@1:5"},
                      LexCase{L"\"\\n\\r\\t\\'\\\\\\\"\"", L"274:\n\r\t'\\\"@1:1"},
                      LexCase{L"'\\n' '\\''", L"280:\n@1:1 280:'@1:6"},
                      LexCase{L"\"caf\u00e9\"", L"274:caf\u00e9@1:1"}));

INSTANTIATE_TEST_SUITE_P(
    Positions, LexerTokens,
    ::testing::Values(LexCase{L"\tx", L"239:x@1:2"},
                      LexCase{L"a\r\nb\rc\nd\n\re", L"239:a@1:1 239:b@2:1 239:c@3:1 239:d@4:1 239:e@6:1"},
                      LexCase{L"  \f x", L"239:x@1:5"},
                      LexCase{L"\"a\r\nb\" c", L"274:a\r\nb@1:1 239:c@2:4"},
                      LexCase{L"\"x\ny\rz\" w", L"274:x\ny\rz@1:1 239:w@3:4"},
                      LexCase{L"/* a\r\n b\r c\n */ d", L"239:d@4:5"},
                      LexCase{L"// a\r\n// b\rx", L"239:x@3:1"},
                      LexCase{L"/* \u00e9 */ // \u00ff\nx", L"239:x@2:1"},
                      LexCase{L"a // end without a line break", L"239:a@1:1"},
                      LexCase{L"a //", L"239:a@1:1"}));

TEST(ScriptLexer, DeliversEveryOperatorAsItsOwnType) {
  std::wstring text;
  std::wstring expected;
  for (int type = 240; type <= 278; ++type) {
    // 274 is the type of string literals, which lies inside the operator range but has no fixed
    // text to look up.
    if (type == 274) continue;
    const std::wstring op = kTokenNames[static_cast<std::size_t>(type)];
    // The space keeps neighbouring operators from being read as one longer operator.
    text += op + L" ";
    if (!expected.empty()) expected += L" ";
    // The text already ends in the operator and one space, so its size less the operator's length
    // is the column counted from 1. With "= " in place, adding "== " makes the size 5, and 5 - 2
    // gives column 3.
    expected += std::to_wstring(type) + L":" + op + L"@1:" + std::to_wstring(text.size() - op.size());
  }
  EXPECT_EQ(DumpTokens(text), expected);
}

TEST(ScriptLexer, DeliversEveryKeywordAsItsOwnType) {
  for (int type = 24; type <= 238; ++type) {
    // 85 is the dot, the one type in this range that is no word.
    if (type == 85) continue;
    const std::wstring quoted = kTokenNames[static_cast<std::size_t>(type)];
    // The table holds keywords in quotes, which are cut off at both ends.
    const std::wstring keyword = quoted.substr(1, quoted.size() - 2);
    EXPECT_EQ(DumpTokens(keyword), std::to_wstring(type) + L":" + keyword + L"@1:1");
  }
}

TEST(ScriptLexer, EndsWithAnEmptyEndOfInputTokenAtTheEndPosition) {
  CTextLexer lexer(L"ab\n", 10, nullptr);
  lexer.Lexer().nextToken();
  const antlr::RefToken end = lexer.Lexer().nextToken();
  EXPECT_EQ(end->getType(), antlr::Token::EOF_TYPE);
  EXPECT_EQ(end->getText(), "");
  // The line break after "ab" has been counted, so the end lies at the start of the second line.
  EXPECT_EQ(end->getLine(), 2);
  EXPECT_EQ(end->getColumn(), 1);
}

TEST(ScriptLexer, TokensCarryTheLexersFileIndex) {
  CTextLexer lexer(L"a", 17, nullptr);
  EXPECT_EQ(TokenFileIndex(lexer.Lexer().nextToken()), 17);
  EXPECT_EQ(TokenFileIndex(lexer.Lexer().nextToken()), 17);  // the end of input too
}

TEST(ScriptLexer, TakesTheCurrentSourceFileByDefault) {
  SetSourcePosition(23, -1, -1);
  CWideStringInputBuffer input(L"b");
  CScriptLexer lexer(input);
  // The position is cleared before the first token is read, so the test passes only if the lexer
  // took the file index when it was made.
  SetSourcePosition(-1, -1, -1);
  EXPECT_EQ(TokenFileIndex(lexer.nextToken()), 23);
}

// The buffer reads the text where it lies: lookahead past the end is the end of input, and a
// rewind returns to the marked place however far the lexer read on.
TEST(ScriptLexer, InputBufferLooksAheadAndRewindsInTheText) {
  // The text is three units long: a, b and U+0100. LA counts from 1, so LA(3) is the last unit and
  // LA(4) is past the end.
  CWideStringInputBuffer input(L"ab\x0100");
  EXPECT_EQ(input.LA(1), 'a');
  EXPECT_EQ(input.LA(3), 0x100);
  EXPECT_EQ(input.LA(4), EOF);
  const unsigned int mark = input.mark();
  EXPECT_TRUE(input.isMarked());
  input.consume();
  input.consume();
  EXPECT_EQ(input.LA(1), 0x100);
  // entries() counts the units still ahead: two of the three have been consumed.
  EXPECT_EQ(input.entries(), 1u);
  input.rewind(mark);
  EXPECT_FALSE(input.isMarked());
  EXPECT_EQ(input.LA(1), 'a');
  // getChar returns the current unit and also moves past it, so the next LA(1) sees "b".
  EXPECT_EQ(input.getChar(), 'a');
  EXPECT_EQ(input.LA(1), 'b');
}

struct LexErrorCase {
  std::wstring text;
  std::wstring error;
};

void PrintTo(const LexErrorCase& errorCase, std::ostream* os) {
  *os << EscapedText(errorCase.text);
}

class LexerErrors : public ::testing::TestWithParam<LexErrorCase> {};

TEST_P(LexerErrors, RaiseTheRuntimesRecognitionErrorAtTheOffendingCharacter) {
  EXPECT_EQ(LexErrorOf(GetParam().text), GetParam().error);
}

// Printable ASCII characters are quoted in the message and others are given in hex with an even
// number of digits, so U+01AC is 0x01AC. Characters up to 0xFF may stand in strings and comments
// but cannot begin a token; a higher one such as U+20AC is an error even inside a comment.
INSTANTIATE_TEST_SUITE_P(
    UnexpectedCharacters, LexerErrors,
    ::testing::Values(LexErrorCase{L"a @", L"unexpected char: '@'@1:3"},
                      LexErrorCase{L"a\n \\", L"unexpected char: '\\'@2:2"},
                      LexErrorCase{L"`", L"unexpected char: '`'@1:1"},
                      LexErrorCase{L"x\x01", L"unexpected char: 0x01@1:2"},
                      LexErrorCase{L"\x7f", L"unexpected char: 0x7F@1:1"},
                      LexErrorCase{L"\u00e9", L"unexpected char: 0xE9@1:1"},
                      LexErrorCase{L"x \u20ac", L"unexpected char: 0x20AC@1:3"},
                      LexErrorCase{L"x\u01ac", L"unexpected char: 0x01AC@1:2"},
                      LexErrorCase{L"// \u20ac", L"unexpected char: 0x20AC@1:4"}));

// The position is that of the first character that cannot continue the token, not of the token's
// start: "#inclde" fails at its sixth character, where a "u" is due. When the text runs out, the
// error lies one past its last character.
INSTANTIATE_TEST_SUITE_P(
    MalformedTokens, LexerErrors,
    ::testing::Values(LexErrorCase{L"1e+ ", L"unexpected char: ' '@1:4"},
                      LexErrorCase{L"0x", L"unexpected char: EOF@1:3"},
                      LexErrorCase{L"''", L"unexpected char: '''@1:2"},
                      LexErrorCase{L"'ab'", L"expecting ''''', found ''b''@1:3"},
                      LexErrorCase{L"\"\\q\"", L"unexpected char: 'q'@1:3"},
                      LexErrorCase{L"\"ab", L"expecting ''\"'', found 'EOF'@1:4"},
                      LexErrorCase{L"\"ab\u20ac\"", L"expecting ''\"'', found '0x20AC'@1:4"},
                      LexErrorCase{L"/* a\n", L"expecting ''*'', found 'EOF'@2:1"},
                      LexErrorCase{L"#inclde \"x\"", L"expecting ''u'', found ''d''@1:6"},
                      LexErrorCase{L"#include  \"x\"", L"expecting ''\"'', found '' ''@1:10"},
                      LexErrorCase{L"#include x", L"expecting ''\"'', found ''x''@1:10"},
                      LexErrorCase{L"#includex", L"unexpected char: 'x'@1:9"}));

// Stands in for execution control: records each `#include` and switches nothing, throwing the
// retry exception as a real switch would.
class RecordingHost : public ILexerHost {
public:
  struct Include {
    std::wstring name;
    int line;
    int column;
  };

  void IncludeFile(const std::wstring& fileName, int line, int column) override {
    includes.push_back({fileName, line, column});
    // Control never returns to the lexer from here, so the call must be recorded first.
    throw antlr::TokenStreamRetryException();
  }
  // This one returns normally, and the lexer then goes on to deliver its end token.
  void OnLexerEndOfFile() override { ++endsOfFile; }

  std::vector<Include> includes;
  int endsOfFile = 0;
};

// The texts of a text's tokens, read by a lexer that reports to the host, going on after each
// retry as the include stream would.
std::wstring TextsThroughHost(const std::wstring& text, RecordingHost& host) {
  CTextLexer lexer(text, 10, &host);
  std::wstring texts;
  for (;;) {
    // The try block lies inside the loop so that a retry goes back to the same lexer, which
    // continues after the directive. Exceptions of other types leave the function.
    try {
      const antlr::RefToken token = lexer.Lexer().nextToken();
      if (token->getType() == antlr::Token::EOF_TYPE) return texts + L"<EOF>";
      texts += TokenWideText(token) + L" ";
    } catch (const antlr::TokenStreamRetryException&) {
    }
  }
}

TEST(ScriptLexerInclude, HandsTheNameAndThePositionOfTheHashToTheHost) {
  RecordingHost host;
  EXPECT_EQ(TextsThroughHost(L"a\n  #include \"b.orx\" c", host), L"a c <EOF>");
  ASSERT_EQ(host.includes.size(), 1u);
  EXPECT_EQ(host.includes[0].name, L"b.orx");
  EXPECT_EQ(host.includes[0].line, 2);
  EXPECT_EQ(host.includes[0].column, 3);
}

TEST(ScriptLexerInclude, AcceptsAtMostOneWhiteSpaceUnitBeforeTheName) {
  RecordingHost host;
  // "\r\n" passes as one unit, although two spaces are refused. Each of the four names follows a
  // different form: nothing, a tab, "\r\n" and "\n".
  EXPECT_EQ(TextsThroughHost(L"#include\"a\" #include\t\"b\" #include\r\n\"c\" x #include\n\"d\" y", host),
            L"x y <EOF>");
  ASSERT_EQ(host.includes.size(), 4u);
  EXPECT_EQ(host.includes[2].name, L"c");
  EXPECT_EQ(host.includes[3].line, 2);  // the line break before "c" is counted
  EXPECT_EQ(host.includes[3].column, 7);
}

TEST(ScriptLexerInclude, ReplacesEscapesInTheName) {
  RecordingHost host;
  TextsThroughHost(L"#include \"dir\\\\a.orx\" #include \"dir/b.orx\" #include \"x\\ty\"", host);
  ASSERT_EQ(host.includes.size(), 3u);
  // An escaped backslash arrives as one, a forward slash is left alone, and "\t" becomes a tab
  // just as in a string literal.
  EXPECT_EQ(host.includes[0].name, L"dir\\a.orx");
  EXPECT_EQ(host.includes[1].name, L"dir/b.orx");
  EXPECT_EQ(host.includes[2].name, L"x\ty");
}

TEST(ScriptLexerInclude, TellsTheHostOfTheEndOfTheTextOnceBeforeTheEndToken) {
  RecordingHost host;
  EXPECT_EQ(TextsThroughHost(L"a b", host), L"a b <EOF>");
  EXPECT_EQ(host.endsOfFile, 1);
}

TEST(ScriptLexerInclude, WithoutAHostIncludingIsNotPossibleAtTheHash) {
  FakeMainFrame frame;
  ScopedMainFrame scoped(frame);
  // The index must come from the fake frame, since the error text turns it back into the name
  // "main.orx".
  const std::int32_t fileIndex = frame.GetFileIndex(L"main.orx");
  CTextLexer lexer(L"a\n\t#include \"b.orx\"", fileIndex, nullptr);
  lexer.Lexer().nextToken();
  try {
    lexer.Lexer().nextToken();
    FAIL() << "no error";
  } catch (const CError& error) {
    // The tab takes column 1 of the second line, so the "#" stands at column 2.
    EXPECT_EQ(error.GetMessage(), L"main.orx (2, 2): Including not possible");
  }
  // Leaves no current position behind for tests that run later in the same process.
  SetSourcePosition(-1, -1, -1);
}

}  // namespace
