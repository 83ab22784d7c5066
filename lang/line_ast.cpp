#include "lang/line_ast.h"

#include <vector>

#include "lang/latin1.h"
#include "lang/script_token.h"
#include "script/source_position.h"

namespace {

// How many handles hold the node. The runtime offers no plain query: taking one more handle and
// giving it back reads the count without changing it (the caller holds one, so it never drops to
// zero here).
unsigned HandleCount(const antlr::AST* node) {
  antlr::ASTRef* ref = antlr::ASTRef::getRef(node);
  const unsigned count = ref->count - 1;
  ref->decrement();
  return count;
}

// Detaches the node's first child and next sibling onto the list.
void TakeLinks(antlr::AST& node, std::vector<antlr::RefAST>& pending) {
  if (antlr::RefAST child = node.getFirstChild()) {
    pending.push_back(child);
    node.setFirstChild(antlr::RefAST());
  }
  if (antlr::RefAST sibling = node.getNextSibling()) {
    pending.push_back(sibling);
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
  std::vector<antlr::RefAST> pending;
  TakeLinks(*this, pending);
  while (!pending.empty()) {
    const antlr::RefAST node = pending.back();
    pending.pop_back();
    if (HandleCount(node.get()) != 1) continue;
    if (const LineAST* lineNode = AsLine(node.get()))
      const_cast<LineAST*>(lineNode)->TakeOwnLinks(pending);
    else
      TakeLinks(*node, pending);
  }
}

// TakeLinks without the runtime's calls through the node's class and their counted copies.
void LineAST::TakeOwnLinks(std::vector<antlr::RefAST>& pending) {
  if (down) {
    pending.emplace_back(down.get());
    down = antlr::RefBaseAST();
  }
  if (right) {
    pending.emplace_back(right.get());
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
