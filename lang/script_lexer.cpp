// The members of the generated lexer that are written by hand.
#include "lang/script_lexer.h"

#include "lang/latin1.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/source_position.h"

void CScriptLexer::uponEOF() {
  if (host_ != nullptr) host_->OnLexerEndOfFile();
}

void CScriptLexer::IncludeFile(const std::string& fileName, int line, int column) {
  if (host_ != nullptr) {
    host_->IncludeFile(WidenLatin1(fileName), line, column);
    return;
  }
  // A text parsed on its own has no token stream to switch.
  SetSourcePosition(GetFileIndex(), line, column);
  throw CError(kMsgIncludingNotPossible);
}
