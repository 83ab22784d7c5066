#include "lang/script_token.h"

#include "lang/latin1.h"

antlr::RefToken CScriptToken::factory() {
  return antlr::RefToken(new CScriptToken);
}

std::int32_t TokenFileIndex(const antlr::RefToken& token) {
  const auto* scriptToken = dynamic_cast<const CScriptToken*>(token.get());
  return scriptToken != nullptr ? scriptToken->fileIndex : -1;
}

std::wstring TokenWideText(const antlr::RefToken& token) {
  return token ? WidenLatin1(token->getText()) : std::wstring();
}
