#include "lang/ast_printer.h"

#include "lang/latin1.h"
#include "lang/script_parser.h"
#include "lang/token_names.h"

std::wstring NodeLabel(const antlr::AST& node) {
  const int type = node.getType();
  const std::wstring text = WidenLatin1(node.getText());
  switch (type) {
    case CScriptParserTokenTypes::IDENT:
    case CScriptParserTokenTypes::NUM_INT:
    case CScriptParserTokenTypes::NUM_HEX:
    case CScriptParserTokenTypes::NUM_FLOAT:
      return text;
    case CScriptParserTokenTypes::STRING_LITERAL:
      return L"\"" + text + L"\"";
    case CScriptParserTokenTypes::CHAR_LITERAL:
      return L"'" + text + L"'";
    default:
      break;
  }
  const wchar_t* name = TokenName(type);
  if (name == nullptr) return L"<" + std::to_wstring(type) + L">";
  std::wstring label = name;
  // Keyword names carry their double quotes; the bare keyword reads better.
  if (label.size() > 2 && label.front() == L'"' && label.back() == L'"') {
    label = label.substr(1, label.size() - 2);
  }
  return label;
}

std::wstring PrintTree(const antlr::AST* tree) {
  if (tree == nullptr) return std::wstring();
  const antlr::RefAST firstChild = tree->getFirstChild();
  if (!firstChild) return NodeLabel(*tree);
  return L"#(" + NodeLabel(*tree) + L" " + PrintTrees(firstChild) + L")";
}

std::wstring PrintTrees(const antlr::AST* first) {
  std::wstring printed;
  for (antlr::RefAST node(first); node; node = node->getNextSibling()) {
    if (!printed.empty()) printed += L" ";
    printed += PrintTree(node);
  }
  return printed;
}
