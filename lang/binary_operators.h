// The binary operators of the language by token type: the operators of which a chain (a + b - c,
// x && y && z) is built. The parser and the tree walkers share the vocabulary's token types.
#pragma once

#include "CScriptParserTokenTypes.hpp"

constexpr bool IsBinaryOperatorToken(int type) {
  switch (type) {
    case CScriptParserTokenTypes::LOR:
    case CScriptParserTokenTypes::LAND:
    case CScriptParserTokenTypes::BOR:
    case CScriptParserTokenTypes::BXOR:
    case CScriptParserTokenTypes::BAND:
    case CScriptParserTokenTypes::NOT_EQUAL:
    case CScriptParserTokenTypes::EQUAL:
    case CScriptParserTokenTypes::LT:
    case CScriptParserTokenTypes::GT:
    case CScriptParserTokenTypes::LE:
    case CScriptParserTokenTypes::GE:
    case CScriptParserTokenTypes::SL:
    case CScriptParserTokenTypes::SR:
    case CScriptParserTokenTypes::PLUS:
    case CScriptParserTokenTypes::MINUS:
    case CScriptParserTokenTypes::DIV:
    case CScriptParserTokenTypes::MOD:
    case CScriptParserTokenTypes::STAR:
      return true;
    default:
      return false;
  }
}
