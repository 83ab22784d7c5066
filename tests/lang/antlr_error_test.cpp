/*
 * Checks the message DescribeAntlrError builds for lexer, parser and plain ANTLR exceptions, and
 * what it does to the global source position. Errors come either from really lexing a text or from
 * exceptions built by hand around a token. The fixture makes one of two known files current first,
 * so a test can tell whether the file in a message came from the token or from the globals.
 */
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>

#include "lang/antlr_error.h"
#include "lang/script_token.h"
#include "lang/text_lexer.h"
#include "lang/token_names.h"
#include "script/source_position.h"
#include "tests/support/fake_main_frame.h"

namespace {

// Errors described while main.orx is the current source file and other.orx is known too.
class DescribeAntlrErrorTest : public ::testing::Test {
protected:
  DescribeAntlrErrorTest() : scoped_(frame_) {
    mainIndex_ = frame_.GetFileIndex(L"main.orx");
    otherIndex_ = frame_.GetFileIndex(L"other.orx");
    // Line and column start at -1, so a test can see whether describing an error set them.
    SetSourcePosition(mainIndex_, -1, -1);
  }
  ~DescribeAntlrErrorTest() override { SetSourcePosition(-1, -1, -1); }

  // The lexical error of a text read as the current file.
  static antlr::TokenStreamRecognitionException LexicalError(const std::wstring& text) {
    // The lexer takes its file from the global index, which the constructor has already pointed at
    // main.orx.
    CTextLexer lexer(text, g_sourceFileIndex.load(), nullptr);
    try {
      for (;;) {
        if (lexer.Lexer().nextToken()->getType() == antlr::Token::EOF_TYPE) break;
      }
    } catch (const antlr::TokenStreamRecognitionException& error) {
      // Returned by value, so the error outlives the lexer that raised it.
      return error;
    }
    throw std::logic_error("no lexical error");
  }

  // A token of other.orx at line 3, column 7.
  antlr::RefToken OtherFileToken() {
    antlr::RefToken token = CScriptToken::factory();
    // The cast holds because CScriptToken::factory made the token; the file index is a field of
    // that class, not of the ANTLR token.
    static_cast<CScriptToken*>(token.get())->fileIndex = otherIndex_;
    token->setType(245);
    token->setText("}");
    token->setLine(3);
    token->setColumn(7);
    return token;
  }

  // Must stay above scoped_, which is built from it and has to be destroyed first.
  FakeMainFrame frame_;
  ScopedMainFrame scoped_;
  std::int32_t mainIndex_ = -1;
  std::int32_t otherIndex_ = -1;
};

TEST_F(DescribeAntlrErrorTest, LexicalErrorGetsThePositionPrefixAndBecomesCurrent) {
  // '@' follows two blanks on the second line: columns count from 1, so it is at 3.
  EXPECT_EQ(DescribeAntlrError(LexicalError(L"a\n  @")), L"main.orx (2, 3): unexpected char: '@'");
  EXPECT_EQ(g_sourceFileIndex.load(), mainIndex_);
  EXPECT_EQ(g_sourceLine.load(), 2);
  EXPECT_EQ(g_sourceColumn.load(), 3);
}

TEST_F(DescribeAntlrErrorTest, WideCharacterIsNamedInFull) {
  // The tab counts as one column, which puts the next character at 2.
  EXPECT_EQ(DescribeAntlrError(LexicalError(L"\t\u20ac")), L"main.orx (1, 2): unexpected char: 0x20AC");
  EXPECT_EQ(DescribeAntlrError(LexicalError(L"\"\u0100")),
            L"main.orx (1, 2): expecting ''\"'', found '0x0100'");
}

TEST_F(DescribeAntlrErrorTest, ParserErrorsNameTheFileOfTheirToken) {
  // The exception is given main.orx as its file name, yet the message must name other.orx, the
  // file of the token.
  const antlr::MismatchedTokenException mismatched(NarrowTokenNames(), kTokenTypeCount,
                                                   OtherFileToken(), 246, false, "main.orx");
  EXPECT_EQ(DescribeAntlrError(mismatched), L"other.orx (3, 7): expecting ;, found '}'");
  EXPECT_EQ(g_sourceFileIndex.load(), otherIndex_);
  const antlr::NoViableAltException noViable(OtherFileToken(), "main.orx");
  EXPECT_EQ(DescribeAntlrError(noViable), L"other.orx (3, 7): unexpected token: }");
}

TEST_F(DescribeAntlrErrorTest, TokenWithoutFileLeavesTheCurrentFile) {
  // A CommonToken has no script file index, so main.orx stays; column 0 is printed as it is.
  antlr::RefToken token(new antlr::CommonToken(239, "x"));
  token->setLine(4);
  token->setColumn(0);
  const antlr::NoViableAltException noViable(token, "");
  EXPECT_EQ(DescribeAntlrError(noViable), L"main.orx (4, 0): unexpected token: x");
}

TEST_F(DescribeAntlrErrorTest, OtherRuntimeErrorsGiveTheirMessageAlone) {
  EXPECT_EQ(DescribeAntlrError(antlr::ANTLRException("stream broken")), L"stream broken");
  // Without a position in the error, the globals keep the -1 of the fixture.
  EXPECT_EQ(g_sourceLine.load(), -1);
}

}  // namespace
