// The token stream a run's parser reads: a stack of lexers, the main script at the bottom and above
// it each included file that has not ended yet. `#include` pushes a lexer for the file, the end of
// an included file pops it, and the parser sees one uninterrupted sequence of tokens.
#pragma once

#include <antlr/TokenStream.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lang/lexer_host.h"
#include "lang/open_documents.h"
#include "lang/text_lexer.h"

// How deep includes may nest below the main script; a file that includes itself, directly or
// through others, is stopped here instead of being pushed forever.
inline constexpr std::size_t kMaxIncludeDepth = 32;

class CIncludeTokenStream : public antlr::TokenStream {
public:
  // The lexers it makes report `#include` and the end of their text to the lexer host; editor
  // texts come from the open documents (null: no editors). Neither is owned.
  CIncludeTokenStream(ILexerHost* lexerHost, IOpenDocuments* openDocuments);
  CIncludeTokenStream(const CIncludeTokenStream&) = delete;
  CIncludeTokenStream& operator=(const CIncludeTokenStream&) = delete;
  ~CIncludeTokenStream() override;

  // Opens the script of the file index (an editor's text before the file on disk) and reads from
  // it from now on; the current source position becomes that file, line and column unset. With
  // retry set it then throws the runtime's retry exception, which nextToken catches. Raises 3071
  // when the file cannot be read and 3070 when includes would nest deeper than the limit, both at
  // the current source position (the include handler's: that of the `#include`); the stack is
  // unchanged then.
  void PushInclude(std::int32_t fileIndex, bool retry);

  // At the end of an included file: returns to the including file, makes it the current source
  // file at the line its lexer stands on, and throws the retry exception. Does nothing at the end
  // of the main script, whose lexer goes on to deliver the end-of-input token.
  void PopInclude();

  // The next token of the file on top; switching files is invisible to the caller.
  antlr::RefToken nextToken() override;

  // The number of files open at the moment, the main script included.
  std::size_t Depth() const { return stack_.size(); }

private:
  // One open file: its lexer with its text, and its file index.
  struct Entry {
    std::unique_ptr<CTextLexer> lexer;
    std::int32_t fileIndex;
  };

  // The text of the document: the editor's, asked once per run and kept, else the file's bytes.
  std::wstring ReadDocument(const std::wstring& documentName);

  ILexerHost* lexerHost_;
  IOpenDocuments* openDocuments_;
  std::vector<Entry> stack_;
  // Popped files whose lexer is still unwinding; deleted once nextToken has caught the retry.
  std::vector<Entry> retired_;
  std::map<std::wstring, std::optional<std::wstring>> editorTexts_;
};
