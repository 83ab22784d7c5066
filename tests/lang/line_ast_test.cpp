#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <antlr/CommonToken.hpp>

#include "lang/line_ast.h"
#include "lang/script_token.h"
#include "lang/token_names.h"
#include "script/source_position.h"
#include "script/syntax_tree.h"

namespace {

// Nodes made as a parse makes them: through the runtime's factory, sized to the vocabulary, while
// file 12 is the current source file.
class LineAstTest : public ::testing::Test {
protected:
  LineAstTest() : factory_("LineAST", &LineAST::factory) {
    factory_.setMaxNodeType(kTokenTypeCount - 1);
    SetSourcePosition(12, -1, -1);
  }
  ~LineAstTest() override { SetSourcePosition(-1, -1, -1); }

  // A node from a token at line, column; the token names its file when fileIndex is not -1.
  RefLineAST FromToken(int line, int column, int fileIndex = -1) {
    antlr::RefToken token = fileIndex == -1 ? antlr::RefToken(new antlr::CommonToken)
                                            : CScriptToken::factory();
    if (fileIndex != -1) static_cast<CScriptToken*>(token.get())->fileIndex = fileIndex;
    token->setType(239);
    token->setText("x");
    token->setLine(line);
    token->setColumn(column);
    return RefLineAST(factory_.create(token));
  }

  // A node at a given position with an optional first child.
  static RefLineAST At(SourcePosition position, const RefLineAST& child = RefLineAST()) {
    RefLineAST node(LineAST::factory());
    node->line = position.line;
    node->column = position.column;
    node->fileIndex = position.fileIndex;
    if (child) node->addChild(antlr::RefAST(child));
    return node;
  }

  antlr::ASTFactory factory_;
};

TEST_F(LineAstTest, NodeFromATokenTakesItsPositionAndTheCurrentFile) {
  const RefLineAST node = FromToken(3, 5);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->getType(), 239);
  EXPECT_EQ(node->GetWideText(), L"x");
  EXPECT_EQ(node->GetPosition(), (SourcePosition{3, 5, 12}));
}

TEST_F(LineAstTest, NodeFromAScriptTokenTakesTheTokensFile) {
  EXPECT_EQ(FromToken(3, 5, 20)->GetPosition(), (SourcePosition{3, 5, 20}));
}

TEST_F(LineAstTest, MadeNodeIsAtLineZeroUntilItsPositionIsSet) {
  const RefLineAST node(factory_.create(14));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->GetPosition(), (SourcePosition{0, 0, 12}));
  node->addChild(antlr::RefAST(FromToken(4, 2)));
  EXPECT_EQ(node->GetPosition(), (SourcePosition{0, 0, 12}));  // only an unset line looks down
}

TEST_F(LineAstTest, NewNodeIsUnsetAndHoldsInASyntaxTree) {
  const SyntaxTree tree = LineAST::factory();
  const RefLineAST node(tree);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->GetPosition(), (SourcePosition{-1, -1, -1}));
}

TEST_F(LineAstTest, InitializingFromAnotherNodeKeepsThePosition) {
  const RefLineAST node = At({3, 5, 12});
  node->initialize(antlr::RefAST(FromToken(9, 9, 9)));
  EXPECT_EQ(node->GetWideText(), L"x");
  EXPECT_EQ(node->GetPosition(), (SourcePosition{3, 5, 12}));
}

TEST_F(LineAstTest, UnsetNodeReportsTheFirstPositionDownItsLeftEdge) {
  EXPECT_EQ(At({-1, 6, 12}, At({4, 2, 12}))->GetPosition(), (SourcePosition{4, 2, 12}));
  EXPECT_EQ(At({-1, -1, -1}, At({-1, -1, -1}, At({7, 1, 3})))->GetPosition(),
            (SourcePosition{7, 1, 3}));
  EXPECT_EQ(At({-1, 6, 12})->GetPosition(), (SourcePosition{-1, 6, 12}));
}

TEST_F(LineAstTest, IsAtPositionComparesOwnLineAndFileThenColumnThenFirstChild) {
  const SourcePosition target{4, 10, 12};
  EXPECT_TRUE(At({4, 7, 12})->IsAtPosition(target));
  EXPECT_TRUE(At({4, 10, 12})->IsAtPosition(target));
  EXPECT_TRUE(At({4, 12, 12}, At({4, 3, 12}))->IsAtPosition(target));
  EXPECT_FALSE(At({4, 12, 12}, At({4, 11, 12}))->IsAtPosition(target));
  EXPECT_FALSE(At({4, 12, 12})->IsAtPosition(target));
  EXPECT_FALSE(At({5, 1, 12})->IsAtPosition(target));
  EXPECT_FALSE(At({4, 7, 13})->IsAtPosition(target));
  // A node without a line of its own never matches, even when its child would.
  EXPECT_FALSE(At({-1, -1, 12}, At({4, 3, 12}))->IsAtPosition(target));
}

TEST_F(LineAstTest, TakeFirstChildPositionCopiesTheChildsPosition) {
  const RefLineAST group = At({0, 0, -1}, At({-1, -1, -1}, At({6, 4, 15})));
  group->TakeFirstChildPosition();
  EXPECT_EQ(group->GetPosition(), (SourcePosition{6, 4, 15}));
}

TEST_F(LineAstTest, TakeFirstChildPositionWithoutChildOnlyFillsTheFile) {
  const RefLineAST lone = At({0, 0, -1});
  lone->TakeFirstChildPosition();
  EXPECT_EQ(lone->GetPosition(), (SourcePosition{0, 0, 12}));
  const RefLineAST placed = At({0, 0, 14});
  placed->TakeFirstChildPosition();
  EXPECT_EQ(placed->GetPosition(), (SourcePosition{0, 0, 14}));
}

TEST_F(LineAstTest, SetCurrentPositionPublishesGetPosition) {
  At({-1, -1, -1}, At({8, 3, 17}))->SetCurrentPosition();
  EXPECT_EQ(g_sourceFileIndex.load(), 17);
  EXPECT_EQ(g_sourceLine.load(), 8);
  EXPECT_EQ(g_sourceColumn.load(), 3);
}

// A tree is freed in a loop: a script's statement list and a deep chain of operators are long
// link chains, which the runtime's own node destructor would free one nested call per link.
TEST_F(LineAstTest, LongSiblingAndChildChainsAreFreedWithoutRecursion) {
  constexpr int kLinks = 1000000;
  {
    RefLineAST first(LineAST::factory());
    RefLineAST last = first;
    for (int i = 0; i < kLinks; ++i) {
      RefLineAST next(LineAST::factory());
      last->setNextSibling(antlr::RefAST(next));
      last = next;
    }
  }
  {
    RefLineAST root(LineAST::factory());
    RefLineAST deepest = root;
    for (int i = 0; i < kLinks; ++i) {
      RefLineAST child(LineAST::factory());
      deepest->setFirstChild(antlr::RefAST(child));
      deepest = child;
    }
  }
}

// Positions are looked for down the left edge in a loop as well: a chain of a million operators
// has a left edge a million nodes long.
TEST_F(LineAstTest, PositionsAreFoundDownALongLeftEdgeWithoutRecursion) {
  constexpr int kLinks = 1000000;
  // An edge of kLinks nodes below the root, each placed by its depth.
  const auto edge = [](const auto& placeAtDepth) {
    RefLineAST root(LineAST::factory());
    RefLineAST deepest = root;
    for (int depth = 0;; ++depth) {
      const SourcePosition position = placeAtDepth(depth);
      deepest->line = position.line;
      deepest->column = position.column;
      deepest->fileIndex = position.fileIndex;
      if (depth == kLinks) return root;
      RefLineAST child(LineAST::factory());
      deepest->setFirstChild(antlr::RefAST(child));
      deepest = child;
    }
  };
  // Operators further left the deeper they lie, as in a + b + c; the deepest at column 1.
  const RefLineAST chain = edge([](int depth) { return SourcePosition{4, kLinks + 1 - depth, 12}; });
  EXPECT_TRUE(chain->IsAtPosition(SourcePosition{4, 1, 12}));
  EXPECT_FALSE(chain->IsAtPosition(SourcePosition{4, 0, 12}));
  const RefLineAST unset = edge([](int depth) { return depth == kLinks ? SourcePosition{7, 1, 3} : SourcePosition{}; });
  EXPECT_EQ(unset->GetPosition(), (SourcePosition{7, 1, 3}));
}

// A subtree that something else still holds (a function body) stays whole when its tree goes.
TEST_F(LineAstTest, FreeingATreeKeepsSubtreesHeldElsewhere) {
  RefLineAST body(LineAST::factory());
  {
    RefLineAST root(LineAST::factory());
    root->setFirstChild(antlr::RefAST(body));
    RefLineAST statement(LineAST::factory());
    body->setFirstChild(antlr::RefAST(statement));
    statement->setNextSibling(antlr::RefAST(RefLineAST(LineAST::factory())));
  }
  ASSERT_TRUE(body->getFirstChild());
  EXPECT_TRUE(body->getFirstChild()->getNextSibling());
}

}  // namespace
