/*
 * Runs the include token stream over real files in a temporary folder and checks the tokens, their
 * positions, the include depth and the errors. The stream and its host call each other: the
 * stream's lexer reports an `#include` to the host, which pushes the file onto the same stream,
 * and the end of a text pops it. A test writes its files first, then pushes the main script with
 * Start and reads. Messages and positions depend on the global source position, which the fixture
 * resets at the end.
 */
#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <antlr/RecognitionException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "lang/antlr_error.h"
#include "lang/include_token_stream.h"
#include "lang/line_ast.h"
#include "lang/script_token.h"
#include "lang/token_names.h"
#include "script/error.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"
#include "tests/lang/include_test_host.h"
#include "tests/lang/token_dump.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

// A folder of script files, a main frame that names them, and an include stream over them whose
// host resolves `#include` in the folder.
class IncludeStreamTest : public ::testing::Test {
protected:
  // The host serves the stream in two roles, as lexer host and as source of open documents. The
  // stream needs the host to be built, so the way back is closed by Attach afterwards.
  IncludeStreamTest()
      : scoped_(frame_), host_(folder_.Path(), frame_), stream_(&host_, &host_) {
    host_.Attach(&stream_);
  }
  ~IncludeStreamTest() override {
    SetSourcePosition(-1, -1, -1);
  }

  // Writes a file of the folder byte for byte.
  void Write(const std::string& name, const std::string& bytes) { folder_.Write(name, bytes); }

  std::int32_t IndexOf(const std::wstring& name) { return frame_.GetFileIndex(host_.PathOf(name)); }

  // Starts reading with the main script, as a run does.
  void Start(const std::wstring& mainName) { stream_.PushInclude(IndexOf(mainName), false); }

  // The whole message of the script error that reading the rest of the stream raises.
  std::wstring ErrorOfReading() {
    // Catches script errors alone; a lexical error leaves here as an ANTLR exception, which is why
    // the tests of those have their own try blocks.
    try {
      TokenTexts(stream_);
    } catch (const CError& error) {
      return error.GetMessage();
    }
    return L"<no error>";
  }

  // The members are built in this order and each later one uses earlier ones: the host needs the
  // folder and the frame, the stream needs the host.
  CTempFolder folder_;
  FakeMainFrame frame_;
  ScopedMainFrame scoped_;
  IncludeTestHost host_;
  CIncludeTokenStream stream_;
};

TEST_F(IncludeStreamTest, ReadsTheIncludedFileInPlaceOfTheInclude) {
  Write("main.orx", "a #include \"b.orx\" c");
  Write("b.orx", "x y");
  Start(L"main.orx");
  EXPECT_EQ(TokenTexts(stream_), L"a x y c <EOF>");
  // The main script stays on the stack after its end; only included texts are popped.
  EXPECT_EQ(stream_.Depth(), 1u);
}

TEST_F(IncludeStreamTest, TokensKeepThePositionsAndFileOfTheirOwnText) {
  Write("main.orx", "a\n#include \"b.orx\" c");
  Write("b.orx", "\n  x");
  Start(L"main.orx");
  std::vector<antlr::RefToken> tokens;
  for (int i = 0; i < 4; ++i) tokens.push_back(stream_.nextToken());
  const std::int32_t mainIndex = IndexOf(L"main.orx");
  const std::int32_t bIndex = IndexOf(L"b.orx");
  EXPECT_EQ(TokenFileIndex(tokens[0]), mainIndex);
  EXPECT_EQ(TokenFileIndex(tokens[1]), bIndex);
  EXPECT_EQ(tokens[1]->getLine(), 2);
  EXPECT_EQ(tokens[1]->getColumn(), 3);
  EXPECT_EQ(TokenFileIndex(tokens[2]), mainIndex);
  EXPECT_EQ(tokens[2]->getLine(), 2);
  // `#include` takes columns 1 to 8, the quoted name 10 to 16, so c is at 18: the column runs on
  // across the include.
  EXPECT_EQ(tokens[2]->getColumn(), 18);
  EXPECT_EQ(tokens[3]->getType(), antlr::Token::EOF_TYPE);
  EXPECT_EQ(TokenFileIndex(tokens[3]), mainIndex);
}

TEST_F(IncludeStreamTest, CurrentSourcePositionFollowsTheFileBeingRead) {
  Write("main.orx", "a\n\n#include \"b.orx\" c");
  Write("b.orx", "x");
  Start(L"main.orx");
  EXPECT_EQ(g_sourceFileIndex.load(), IndexOf(L"main.orx"));
  EXPECT_EQ(g_sourceLine.load(), -1);
  stream_.nextToken();  // a
  stream_.nextToken();  // x
  EXPECT_EQ(g_sourceFileIndex.load(), IndexOf(L"b.orx"));
  EXPECT_EQ(g_sourceLine.load(), -1);
  EXPECT_EQ(g_sourceColumn.load(), -1);
  stream_.nextToken();  // c, after returning to the line of the include
  EXPECT_EQ(g_sourceFileIndex.load(), IndexOf(L"main.orx"));
  EXPECT_EQ(g_sourceLine.load(), 3);
  EXPECT_EQ(g_sourceColumn.load(), -1);
}

TEST_F(IncludeStreamTest, NestedIncludesEndInReverseOrder) {
  // The second include of a.orx must read it from its start again, nested b.orx included.
  Write("main.orx", "m1 #include \"a.orx\" m2 #include \"a.orx\" m3");
  Write("a.orx", "a1 #include \"b.orx\" a2");
  Write("b.orx", "b1");
  Start(L"main.orx");
  EXPECT_EQ(TokenTexts(stream_), L"m1 a1 b1 a2 m2 a1 b1 a2 m3 <EOF>");
}

TEST_F(IncludeStreamTest, FilesWithoutTokensContributeNothing) {
  // Two texts without tokens follow each other and the second include ends the script, so one call
  // of nextToken has to pass several ends of text before it finds the final one.
  Write("main.orx", "a #include \"empty.orx\" #include \"comments.orx\"");
  Write("empty.orx", "");
  Write("comments.orx", "// only\n/* comments */ // and no final line break");
  Start(L"main.orx");
  EXPECT_EQ(TokenTexts(stream_), L"a <EOF>");
}

TEST_F(IncludeStreamTest, ReadsFileBytesAsCharactersOfTheSameCode) {
  // The byte E9 alone is not valid UTF-8; it must become the character U+00E9. The line break
  // inside the string is kept as both its characters.
  Write("main.orx", "\"caf\xe9\r\n\" x");
  Start(L"main.orx");
  EXPECT_EQ(TokenTexts(stream_), L"caf\u00e9\r\n x <EOF>");
}

TEST_F(IncludeStreamTest, MissingIncludedFileFailsAtThePositionOfTheInclude) {
  Write("main.orx", "a\n  #include \"b.orx\" c");
  Start(L"main.orx");
  // The host raises this error, so it quotes the name as written in the `#include`, not the full
  // path.
  EXPECT_EQ(ErrorOfReading(), host_.PathOf(L"main.orx") + L" (2, 3): Cannot find file 'b.orx' ");
}

TEST_F(IncludeStreamTest, UnreadableMainScriptFailsAndPushesNothing) {
  try {
    Start(L"missing.orx");
    FAIL() << "no error";
  } catch (const CError& error) {
    const std::wstring message = error.GetMessage();
    // Cuts off the position prefix, so that only the message itself is compared.
    EXPECT_EQ(message.substr(message.find(L"): ") + 3),
              L"Cannot find file '" + host_.PathOf(L"missing.orx") + L"' ");
  }
  EXPECT_EQ(stream_.Depth(), 0u);
}

TEST_F(IncludeStreamTest, FolderCannotBeIncluded) {
  std::filesystem::create_directory(folder_.Path() / "dir.orx");
  Write("main.orx", "#include \"dir.orx\"");
  Start(L"main.orx");
  // The host finds the folder and lets it through; the error comes from the stream's reading and
  // therefore has the full path. The position is still that of the `#include`.
  EXPECT_EQ(ErrorOfReading(), host_.PathOf(L"main.orx") + L" (1, 1): Cannot find file '" +
                                  host_.PathOf(L"dir.orx") + L"' ");
  EXPECT_EQ(stream_.Depth(), 1u);
}

TEST_F(IncludeStreamTest, SelfInclusionStopsAtTheDepthLimit) {
  Write("main.orx", "m #include \"a.orx\"");
  Write("a.orx", "x\n #include \"b.orx\"");
  Write("b.orx", "#include \"a.orx\"");
  Start(L"main.orx");
  const std::wstring error = ErrorOfReading();
  // The limit counts included texts; the main script adds one.
  EXPECT_EQ(stream_.Depth(), kMaxIncludeDepth + 1);
  // The include that would go one deeper is the one in the file on top of the full stack.
  const std::wstring top = kMaxIncludeDepth % 2 == 0 ? L"b.orx" : L"a.orx";
  const std::wstring position = top == L"a.orx" ? L" (2, 2): " : L" (1, 1): ";
  EXPECT_EQ(error, host_.PathOf(top) + position + L"Including not possible");
}

TEST_F(IncludeStreamTest, EditorTextWinsOverTheFileAndIsTakenOncePerRun) {
  Write("main.orx", "a #include \"b.orx\" #include \"b.orx\" c");
  Write("b.orx", "on disk");
  host_.editorTexts[host_.PathOf(L"b.orx")] = L"unsaved\ttext";
  Start(L"main.orx");
  EXPECT_EQ(TokenTexts(stream_), L"a unsaved text unsaved text c <EOF>");
  // Two includes but one question: the text of the first is used again, so an edit during the run
  // cannot make them differ.
  EXPECT_EQ(host_.asks[host_.PathOf(L"b.orx")], 1);
  // The main script is asked for as well, though it has no editor text and is read from disk.
  EXPECT_EQ(host_.asks[host_.PathOf(L"main.orx")], 1);
}

TEST_F(IncludeStreamTest, EditorTextIsReadUnnarrowed) {
  Write("main.orx", "#include \"b.orx\"");
  Write("b.orx", "on disk");
  // This character does not fit in a byte, so the error can name 0x20AC only if the editor text
  // was never narrowed.
  host_.editorTexts[host_.PathOf(L"b.orx")] = L"x \u20ac";
  Start(L"main.orx");
  try {
    TokenTexts(stream_);
    FAIL() << "no error";
  } catch (const antlr::TokenStreamRecognitionException& error) {
    EXPECT_EQ(DescribeAntlrError(error), host_.PathOf(L"b.orx") + L" (1, 3): unexpected char: 0x20AC");
  }
}

TEST_F(IncludeStreamTest, LexicalErrorsOfAnIncludedFileNameThatFile) {
  Write("main.orx", "a #include \"b.orx\" c");
  Write("b.orx", "x\n  @");
  Start(L"main.orx");
  try {
    TokenTexts(stream_);
    FAIL() << "no error";
  } catch (const antlr::TokenStreamRecognitionException& error) {
    // Line and column are counted within b.orx, not from the `#include` in the main script.
    EXPECT_EQ(DescribeAntlrError(error), host_.PathOf(L"b.orx") + L" (2, 3): unexpected char: '@'");
  }
}

TEST_F(IncludeStreamTest, NodesOfIncludedTokensNameTheirOwnFileWhenMadeLater) {
  // A parser that tried a block first makes the nodes only after reading past the included file.
  Write("main.orx", "a #include \"b.orx\" c");
  Write("b.orx", "\n x");
  Start(L"main.orx");
  std::vector<antlr::RefToken> tokens;
  for (int i = 0; i < 3; ++i) tokens.push_back(stream_.nextToken());
  // Reading c has made main.orx current again, so a node that took its file from the global index
  // would now get the wrong one.
  ASSERT_EQ(g_sourceFileIndex.load(), IndexOf(L"main.orx"));
  antlr::ASTFactory factory("LineAST", &LineAST::factory);
  // The factory finds the maker of a node by token type, so its table has to reach the highest
  // type before create is called.
  factory.setMaxNodeType(kTokenTypeCount - 1);
  const RefLineAST node(factory.create(tokens[1]));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->GetPosition(), (SourcePosition{2, 2, IndexOf(L"b.orx")}));
}

TEST(IncludeStream, WithoutAScriptThereIsNothingToRead) {
  // With no text pushed, reading must throw instead of yielding an end-of-file token, which would
  // look like an empty script.
  CIncludeTokenStream stream(nullptr, nullptr);
  EXPECT_THROW(stream.nextToken(), antlr::TokenStreamException);
}

}  // namespace
