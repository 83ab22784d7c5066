#include "lang/script_parsing.h"

#include <antlr/ASTFactory.hpp>

#include <utility>

#include "lang/line_ast.h"
#include "lang/script_parser.h"
#include "lang/script_token_buffer.h"
#include "lang/text_lexer.h"
#include "script/main_frame.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"

namespace {

// The document name of a file index; empty without a main frame or for an unmapped index.
std::wstring DocumentName(std::int32_t fileIndex) {
  return g_mainFrame != nullptr ? g_mainFrame->GetFileName(fileIndex) : std::wstring();
}

SyntaxTree Parse(antlr::TokenStream& tokens, const std::wstring& fileName) {
  // Every node is a LineAST; the nodes are counted and outlive the factory.
  antlr::ASTFactory factory("LineAST", &LineAST::factory);
  CScriptTokenBuffer buffer(tokens);
  CScriptParser parser(buffer);
  parser.initializeASTFactory(factory);
  parser.setASTFactory(&factory);
  // The runtime's error texts carry the file name in its narrow form.
  parser.setFilename(platform::WideToUtf8(fileName));
  parser.program();
  return parser.getAST();
}

}  // namespace

SyntaxTree ParseTokenStream(antlr::TokenStream& tokens) {
  return Parse(tokens, DocumentName(g_sourceFileIndex.load()));
}

SyntaxTree ParseText(std::wstring text, std::int32_t fileIndex) {
  CTextLexer lexer(std::move(text), fileIndex, nullptr);
  const std::wstring fileName = DocumentName(fileIndex);
  lexer.Lexer().setFilename(platform::WideToUtf8(fileName));
  return Parse(lexer.Lexer(), fileName);
}

SyntaxTree ParseDocument(CIncludeTokenStream& tokens, std::int32_t fileIndex) {
  tokens.PushInclude(fileIndex, false);
  return Parse(tokens, DocumentName(fileIndex));
}
