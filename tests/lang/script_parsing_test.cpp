// Parsing whole documents through the include stream, and the example scripts that ship with the
// program.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/RecognitionException.hpp>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "lang/antlr_error.h"
#include "lang/ast_printer.h"
#include "lang/include_token_stream.h"
#include "lang/line_ast.h"
#include "lang/script_parsing.h"
#include "script/error.h"
#include "script/source_position.h"
#include "tests/lang/include_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A folder of script files and an include stream over them, as a run sets them up.
class ParseDocumentTest : public ::testing::Test {
protected:
  ParseDocumentTest()
      : scoped_(frame_), host_(folder_.Path(), frame_), stream_(&host_, &host_) {
    host_.Attach(&stream_);
  }
  ~ParseDocumentTest() override {
    SetSourcePosition(-1, -1, -1);
  }

  void Write(const std::string& name, const std::string& bytes) { folder_.Write(name, bytes); }

  std::int32_t IndexOf(const std::wstring& name) { return frame_.GetFileIndex(host_.PathOf(name)); }

  SyntaxTree Parse(const std::wstring& mainName) {
    return ParseDocument(stream_, IndexOf(mainName));
  }

  CTempFolder folder_;
  FakeMainFrame frame_;
  ScopedMainFrame scoped_;
  IncludeTestHost host_;
  CIncludeTokenStream stream_;
};

// The node reached from a root by child indexes (0: first child).
const LineAST* At(const antlr::RefAST& root, std::initializer_list<int> path) {
  antlr::RefAST node = root;
  for (const int index : path) {
    node = node ? node->getFirstChild() : antlr::RefAST();
    for (int i = 0; i < index && node; ++i) node = node->getNextSibling();
  }
  return dynamic_cast<const LineAST*>(node.get());
}

TEST_F(ParseDocumentTest, IncludedStatementsStandWhereTheIncludeIs) {
  Write("main.orx", "a;\n#include \"part.orx\"\nb;\n");
  Write("part.orx", "x = 1;\n");
  EXPECT_EQ(PrintTrees(Parse(L"main.orx")), L"a #(= 1 x) b");
}

// Nodes of an included file that a trial parse read ahead still name that file, not the one
// current when the block was built for real.
TEST_F(ParseDocumentTest, NodesNameTheirOwnFileAfterATrialParse) {
  Write("main.orx", "{\n  #include \"part.orx\"\n  b;\n}\n");
  Write("part.orx", "\n  x;\n");
  const SyntaxTree tree = Parse(L"main.orx");
  ASSERT_EQ(PrintTrees(tree), L"#(BLOCK x b)");
  const LineAST* block = At(tree, {});
  const LineAST* x = At(tree, {0});
  const LineAST* b = At(tree, {1});
  EXPECT_EQ((SourcePosition{block->line, block->column, block->fileIndex}),
            (SourcePosition{1, 1, IndexOf(L"main.orx")}));
  EXPECT_EQ((SourcePosition{x->line, x->column, x->fileIndex}),
            (SourcePosition{2, 3, IndexOf(L"part.orx")}));
  EXPECT_EQ((SourcePosition{b->line, b->column, b->fileIndex}),
            (SourcePosition{3, 3, IndexOf(L"main.orx")}));
}

TEST_F(ParseDocumentTest, SyntaxErrorInAnIncludedFileNamesThatFile) {
  Write("main.orx", "a;\n#include \"part.orx\"\n");
  Write("part.orx", "x = 1;\nvar y z;\n");
  try {
    Parse(L"main.orx");
    FAIL() << "no error";
  } catch (const antlr::RecognitionException& error) {
    EXPECT_EQ(DescribeAntlrError(error),
              host_.PathOf(L"part.orx") + L" (2, 7): unexpected token: z");
  }
}

// The parser sees one stream of tokens: a statement may run on from an included file into the
// including one.
TEST_F(ParseDocumentTest, StatementsRunAcrossFileBoundaries) {
  Write("main.orx", "x = \n#include \"part.orx\"\n;\n");
  Write("part.orx", "1 + 2");
  EXPECT_EQ(PrintTrees(Parse(L"main.orx")), L"#(= #(+ 1 2) x)");
}

std::vector<fs::path> ExampleScripts() {
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(ORX_EXAMPLES_DIR)) {
    if (entry.is_regular_file() && entry.path().extension() == ".orx") {
      scripts.push_back(entry.path());
    }
  }
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

TEST(ParseExamples, EveryExampleParses) {
  const std::vector<fs::path> scripts = ExampleScripts();
  ASSERT_FALSE(scripts.empty()) << "no examples in " << ORX_EXAMPLES_DIR;
  for (const fs::path& script : scripts) {
    SCOPED_TRACE(script.string());
    FakeMainFrame frame;
    ScopedMainFrame scoped(frame);
    IncludeTestHost host(script.parent_path(), frame);
    CIncludeTokenStream stream(&host, &host);
    host.Attach(&stream);
    const std::int32_t fileIndex = frame.GetFileIndex(host.PathOf(script.filename().wstring()));
    try {
      EXPECT_TRUE(ParseDocument(stream, fileIndex)) << "no statements";
    } catch (const antlr::ANTLRException& error) {
      ADD_FAILURE() << DescribeAntlrError(error);
    } catch (const CError& error) {
      ADD_FAILURE() << error.GetMessage();
    }
    SetSourcePosition(-1, -1, -1);
  }
}

}  // namespace

namespace {

// Nesting deep enough to overflow the stack of the recursive parser and walkers is refused as a
// syntax error at the token where the limit is passed; ordinary depths parse.
TEST(ParseNesting, TooDeepIsASyntaxErrorNotACrash) {
  const auto nested = [](int depth, const std::wstring& open, const std::wstring& close) {
    std::wstring text = L"x = ";
    for (int i = 0; i < depth; ++i) text += open;
    text += L"1";
    for (int i = 0; i < depth; ++i) text += close;
    return text + L";";
  };
  EXPECT_NO_THROW(ParseText(nested(200, L"(", L")"), 10));
  EXPECT_NO_THROW(ParseText(nested(200, L"{", L"}"), 10));
  for (const auto& [open, close] : {std::pair{L"(", L")"}, std::pair{L"{", L"}"}, std::pair{L"f(", L")"}}) {
    try {
      ParseText(nested(100000, open, close), 10);
      ADD_FAILURE() << "no error";
    } catch (const antlr::RecognitionException& error) {
      EXPECT_EQ(error.getMessage(), "nesting too deep");
      EXPECT_EQ(error.getLine(), 1);
    }
  }
  std::wstring blocks(100000, L'{');
  blocks += std::wstring(100000, L'}');
  EXPECT_THROW(ParseText(blocks, 10), antlr::RecognitionException);
}

}  // namespace
