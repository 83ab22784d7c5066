#include "lang/ast_printer.h"

#include <vector>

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

namespace {

// The node and its subtree, then its following siblings when asked, in the notation of PrintTree.
// In a loop with the siblings still to print at each open level: a long chain of operators nests
// as deep as it is long.
std::wstring PrintFrom(const antlr::AST* first, bool withSiblings) {
  std::wstring printed;
  std::vector<antlr::RefAST> rest;  // per open level, the next sibling of the node that opened it
  antlr::RefAST node(first);
  bool firstAtLevel = true;
  for (;;) {
    if (!node) {
      if (rest.empty()) return printed;
      printed += L")";
      node = rest.back();
      rest.pop_back();
      firstAtLevel = false;
      if (rest.empty() && !withSiblings) return printed;
      continue;
    }
    if (!firstAtLevel) printed += L" ";
    firstAtLevel = false;
    const antlr::RefAST child = node->getFirstChild();
    if (!child) {
      printed += NodeLabel(*node);
      if (rest.empty() && !withSiblings) return printed;
      node = node->getNextSibling();
      continue;
    }
    printed += L"#(" + NodeLabel(*node) + L" ";
    rest.push_back(node->getNextSibling());
    node = child;
    firstAtLevel = true;
  }
}

}  // namespace

std::wstring PrintTree(const antlr::AST* tree) {
  return tree == nullptr ? std::wstring() : PrintFrom(tree, false);
}

std::wstring PrintTrees(const antlr::AST* first) {
  return PrintFrom(first, true);
}
