#include "lang/line_ast.h"

#include <vector>

#include "lang/latin1.h"
#include "lang/script_token.h"
#include "script/source_position.h"

namespace {

// A counted hold on a node, taken from a link; the list below keeps the holds themselves, so that
// moving a node through it counts nothing.
antlr::ASTRef* HoldOf(const antlr::AST* node) { return antlr::ASTRef::getRef(node); }

// Detaches the node's first child and next sibling onto the list, through the runtime's calls.
void TakeLinks(antlr::AST& node, std::vector<antlr::ASTRef*>& pending) {
  if (antlr::RefAST child = node.getFirstChild()) {
    pending.push_back(HoldOf(child.get()));
    node.setFirstChild(antlr::RefAST());
  }
  if (antlr::RefAST sibling = node.getNextSibling()) {
    pending.push_back(HoldOf(sibling.get()));
    node.setNextSibling(antlr::RefAST());
  }
}

}  // namespace

// The runtime frees a node's child and sibling from the node's destructor, one nested call per
// link: a long statement list or a deep chain of operators would overflow the stack. Here every
// node that this one alone keeps alive gives up its links before it dies, so each destructor
// finds none and the tree goes in a loop. Nodes held elsewhere too (a function's body) are left
// whole.
LineAST::~LineAST() {
  // Every node freed by the loop below has given up its links already: millions of them when a
  // large script's tree goes.
  if (!down && !right) return;
  std::vector<antlr::ASTRef*> pending;
  TakeLinks(*this, pending);
  while (!pending.empty()) {
    antlr::ASTRef* hold = pending.back();
    pending.pop_back();
    // Only the list's hold keeps the node: its links go on the list before it goes.
    if (hold->count == 1) {
      if (const LineAST* lineNode = AsLine(hold->ptr))
        const_cast<LineAST*>(lineNode)->TakeOwnLinks(pending);
      else
        TakeLinks(*hold->ptr, pending);
    }
    // As a handle's destructor does: the last hold deletes the node.
    if (hold->decrement()) delete hold;
  }
}

// TakeLinks without the runtime's calls through the node's class and their counted copies.
void LineAST::TakeOwnLinks(std::vector<antlr::ASTRef*>& pending) {
  if (down) {
    pending.push_back(HoldOf(down.get()));
    down = antlr::RefBaseAST();
  }
  if (right) {
    pending.push_back(HoldOf(right.get()));
    right = antlr::RefBaseAST();
  }
}

void LineAST::initialize(antlr::RefToken token) {
  antlr::CommonAST::initialize(token);
  line = token->getLine();
  column = token->getColumn();
  const std::int32_t tokenFile = TokenFileIndex(token);
  if (tokenFile != -1) fileIndex = tokenFile;
  FillMissingFileIndex();
}

void LineAST::initialize(antlr::RefAST node) {
  antlr::CommonAST::initialize(node);
}

void LineAST::initialize(int type, const std::string& typeText) {
  antlr::CommonAST::initialize(type, typeText);
  line = 0;
  column = 0;
  FillMissingFileIndex();
}

void LineAST::TakeFirstChildPosition() {
  if (const LineAST* child = FirstChildLine()) {
    const SourcePosition position = child->GetPosition();
    line = position.line;
    column = position.column;
    fileIndex = position.fileIndex;
  }
  FillMissingFileIndex();
}

// Both go down the left edge in a loop: a long chain of operators is as deep as it is long.
SourcePosition LineAST::GetPositionBelow() const {
  const LineAST* node = this;
  while (node->line == -1 && node->FirstChildLine()) node = node->FirstChildLine();
  return SourcePosition{node->line, node->column, node->fileIndex};
}

bool LineAST::IsAtPosition(const SourcePosition& target) const {
  for (const LineAST* node = this; node; node = node->FirstChildLine()) {
    if (node->fileIndex != target.fileIndex || node->line != target.line) return false;
    if (node->column <= target.column) return true;
  }
  return false;
}

std::wstring LineAST::GetWideText() const {
  return WidenLatin1(getText());
}

antlr::RefAST LineAST::factory() {
  return antlr::RefAST(new LineAST);
}

void LineAST::FillMissingFileIndex() {
  if (fileIndex == -1) fileIndex = g_sourceFileIndex.load();
}
