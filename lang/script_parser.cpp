// The members of the generated parser that are written by hand.
#include "lang/script_parser.h"

#include "lang/script_token.h"
#include "lang/script_token_buffer.h"

void CScriptParser::PlaceAt(const RefLineAST& node, const antlr::RefToken& token) {
  node->line = token->getLine();
  node->column = token->getColumn();
  // A token read from a known file names it better than the file current when the node is made,
  // which after a trial parse over an included file may be another one.
  const std::int32_t tokenFile = TokenFileIndex(token);
  if (tokenFile != -1) node->fileIndex = tokenFile;
}

RefLineAST CScriptParser::MakeAssignment(int operatorType, const RefLineAST& right,
                                         const RefLineAST& left) {
  RefLineAST assignment(astFactory->create(operatorType));
  assignment->setFirstChild(antlr::RefAST(right));
  right->setNextSibling(antlr::RefAST(left));
  const SourcePosition position = left->GetPosition();
  assignment->line = position.line;
  assignment->column = position.column;
  assignment->fileIndex = position.fileIndex;
  return assignment;
}

void CScriptParser::ReleaseMark() {
  // A parser reading another token buffer keeps the mark; the place it reached is the same.
  if (auto* buffer = dynamic_cast<CScriptTokenBuffer*>(&inputState->getInput())) buffer->ReleaseMark();
}

namespace {

[[noreturn]] void ThrowNestingTooDeep(const CScriptParser& parser, const antlr::RefToken& token) {
  throw antlr::RecognitionException("nesting too deep", parser.getFilename(), token->getLine(), token->getColumn());
}

}  // namespace

CScriptParser::NestingLevel::NestingLevel(CScriptParser& parser, const antlr::RefToken& token) : parser_(parser) {
  if (++parser_.nesting_ > kMaxNesting) {
    --parser_.nesting_;  // the destructor of a constructor that throws does not run
    ThrowNestingTooDeep(parser_, token);
  }
}

void CScriptParser::ChainLevels::Deepen(const antlr::RefToken& token) {
  // The level stays counted: the destructor gives the chain's levels back together.
  if (++parser_.nesting_ > kMaxNesting) ThrowNestingTooDeep(parser_, token);
}
