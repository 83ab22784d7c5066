#include "lang/script_token.h"

#include <typeinfo>

#include "lang/latin1.h"

antlr::RefToken CScriptToken::factory() {
  return antlr::RefToken(new CScriptToken);
}

std::int32_t TokenFileIndex(const antlr::RefToken& token) {
  // Asked for every node the parser makes: the exact type is compared, which is cheaper than a
  // dynamic cast (nothing derives from a script token).
  const antlr::Token* raw = token.get();
  if (raw == nullptr || typeid(*raw) != typeid(CScriptToken)) return -1;
  return static_cast<const CScriptToken*>(raw)->fileIndex;
}

std::wstring TokenWideText(const antlr::RefToken& token) {
  return token ? WidenLatin1(token->getText()) : std::wstring();
}
