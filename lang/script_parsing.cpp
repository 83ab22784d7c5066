#include "lang/script_parsing.h"

#include <antlr/ASTFactory.hpp>

#include <memory>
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
  // Every node is a LineAST; the nodes are counted and outlive the factory. The factory keeps
  // nothing of a parse, only its table of a few hundred node types, whose making and freeing took
  // a tenth of a short `eval`: each thread keeps one (a parse runs no script, so never nests).
  thread_local antlr::ASTFactory factory("LineAST", &LineAST::factory);
  CScriptTokenBuffer buffer(tokens);
  CScriptParser parser(buffer);
  parser.initializeASTFactory(factory);
  parser.setASTFactory(&factory);
  // The runtime's error texts carry the file name in its narrow form.
  parser.setFilename(platform::WideToUtf8(fileName));
  parser.program();
  return parser.getAST();
}

// The lexer for a text parsed on its own. Making a lexer fills its table of some 240 keywords,
// most of the time a short `eval` text took; so each thread keeps one and restarts it for the
// next text, and makes a new one only while a parse on the thread still reads the kept one.
thread_local std::unique_ptr<CTextLexer> t_spareLexer;
thread_local bool t_spareLexerInUse = false;

class CTextLexerLease {
public:
  CTextLexerLease(std::wstring text, std::int32_t fileIndex) {
    if (t_spareLexerInUse) {
      own_ = std::make_unique<CTextLexer>(std::move(text), fileIndex, nullptr);
      lexer_ = own_.get();
      return;
    }
    if (t_spareLexer)
      t_spareLexer->Restart(std::move(text), fileIndex, nullptr);
    else
      t_spareLexer = std::make_unique<CTextLexer>(std::move(text), fileIndex, nullptr);
    t_spareLexerInUse = true;
    lexer_ = t_spareLexer.get();
  }
  ~CTextLexerLease() {
    if (!own_) t_spareLexerInUse = false;
  }
  CTextLexerLease(const CTextLexerLease&) = delete;
  CTextLexerLease& operator=(const CTextLexerLease&) = delete;

  CScriptLexer& Lexer() { return lexer_->Lexer(); }

private:
  std::unique_ptr<CTextLexer> own_;  // while the thread's spare is in use
  CTextLexer* lexer_ = nullptr;
};

}  // namespace

SyntaxTree ParseTokenStream(antlr::TokenStream& tokens) {
  return Parse(tokens, DocumentName(g_sourceFileIndex.load()));
}

SyntaxTree ParseText(std::wstring text, std::int32_t fileIndex) {
  CTextLexerLease lexer(std::move(text), fileIndex);
  const std::wstring fileName = DocumentName(fileIndex);
  lexer.Lexer().setFilename(platform::WideToUtf8(fileName));
  return Parse(lexer.Lexer(), fileName);
}

SyntaxTree ParseDocument(CIncludeTokenStream& tokens, std::int32_t fileIndex) {
  tokens.PushInclude(fileIndex, false);
  return Parse(tokens, DocumentName(fileIndex));
}
