#include "lang/include_token_stream.h"

#include <antlr/TokenStreamException.hpp>
#include <antlr/TokenStreamRetryException.hpp>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "lang/latin1.h"
#include "script/error.h"
#include "script/main_frame.h"
#include "script/messages.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"

namespace {

// The document name of a file index; empty without a main frame or for an unmapped index.
std::wstring DocumentName(std::int32_t fileIndex) {
  return g_mainFrame != nullptr ? g_mainFrame->GetFileName(fileIndex) : std::wstring();
}

// The bytes of a file, each one character; nothing when the file cannot be read.
std::optional<std::wstring> ReadFileLatin1(const std::wstring& path) {
  std::ifstream file(platform::WideToUtf8(path), std::ios::binary);
  if (!file) return std::nullopt;
  try {
    // In large pieces: a character at a time took 2 % of loading a large script.
    std::string bytes;
    std::vector<char> piece(std::size_t{1} << 16);
    std::streamsize got = 0;
    while ((got = file.rdbuf()->sgetn(piece.data(), static_cast<std::streamsize>(piece.size()))) > 0)
      bytes.append(piece.data(), static_cast<std::size_t>(got));
    return WidenLatin1(bytes);
  } catch (const std::ios_base::failure&) {
    return std::nullopt;  // opened but unreadable, such as a folder
  }
}

}  // namespace

CIncludeTokenStream::CIncludeTokenStream(ILexerHost* lexerHost, IOpenDocuments* openDocuments)
    : lexerHost_(lexerHost), openDocuments_(openDocuments) {}

CIncludeTokenStream::~CIncludeTokenStream() = default;

std::wstring CIncludeTokenStream::ReadDocument(const std::wstring& documentName) {
  auto found = editorTexts_.find(documentName);
  if (found == editorTexts_.end()) {
    std::optional<std::wstring> editorText;
    if (openDocuments_ != nullptr) editorText = openDocuments_->GetOpenDocumentText(documentName);
    found = editorTexts_.emplace(documentName, std::move(editorText)).first;
  }
  if (found->second) return *found->second;
  std::optional<std::wstring> fileText = ReadFileLatin1(documentName);
  if (!fileText) throw CError(kMsgCannotFindFile, documentName);
  return std::move(*fileText);
}

void CIncludeTokenStream::PushInclude(std::int32_t fileIndex, bool retry) {
  if (stack_.size() > kMaxIncludeDepth) throw CError(kMsgIncludingNotPossible);
  const std::wstring documentName = DocumentName(fileIndex);
  auto lexer = std::make_unique<CTextLexer>(ReadDocument(documentName), fileIndex, lexerHost_);
  // The runtime's own error texts carry the file name in its narrow form.
  lexer->Lexer().setFilename(platform::WideToUtf8(documentName));
  stack_.push_back(Entry{std::move(lexer), fileIndex});
  SetSourcePosition(fileIndex, -1, -1);
  if (retry) throw antlr::TokenStreamRetryException();
}

void CIncludeTokenStream::PopInclude() {
  if (stack_.size() < 2) return;
  retired_.push_back(std::move(stack_.back()));
  stack_.pop_back();
  const Entry& including = stack_.back();
  SetSourcePosition(including.fileIndex, including.lexer->Lexer().getLine(), -1);
  throw antlr::TokenStreamRetryException();
}

antlr::RefToken CIncludeTokenStream::nextToken() {
  for (;;) {
    if (stack_.empty()) throw antlr::TokenStreamException("no script to read");
    try {
      return stack_.back().lexer->Lexer().nextToken();
    } catch (const antlr::TokenStreamRetryException&) {
      // The lexer that threw has left its nextToken: a popped one can go now.
      retired_.clear();
    }
  }
}
