#include "lang/line_ast.h"

#include "lang/latin1.h"
#include "lang/script_token.h"
#include "script/source_position.h"

LineAST::~LineAST() = default;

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
  if (const LineAST* child = FirstLineChild()) {
    const SourcePosition position = child->GetPosition();
    line = position.line;
    column = position.column;
    fileIndex = position.fileIndex;
  }
  FillMissingFileIndex();
}

SourcePosition LineAST::GetPosition() const {
  if (line == -1) {
    if (const LineAST* child = FirstLineChild()) return child->GetPosition();
  }
  return SourcePosition{line, column, fileIndex};
}

void LineAST::SetCurrentPosition() const {
  const SourcePosition position = GetPosition();
  SetSourcePosition(position.fileIndex, position.line, position.column);
}

bool LineAST::IsAtPosition(const SourcePosition& target) const {
  if (fileIndex != target.fileIndex || line != target.line) return false;
  if (column <= target.column) return true;
  const LineAST* child = FirstLineChild();
  return child != nullptr && child->IsAtPosition(target);
}

std::wstring LineAST::GetWideText() const {
  return WidenLatin1(getText());
}

antlr::RefAST LineAST::factory() {
  return antlr::RefAST(new LineAST);
}

const LineAST* LineAST::FirstLineChild() const {
  const antlr::RefAST child = getFirstChild();
  return dynamic_cast<const LineAST*>(child.get());
}

void LineAST::FillMissingFileIndex() {
  if (fileIndex == -1) fileIndex = g_sourceFileIndex.load();
}
