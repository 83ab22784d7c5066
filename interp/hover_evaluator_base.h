// The hand-written base of the hover evaluator CHoverEvaluator (generated from hover_evaluator.g):
// the fields a data tip is made of, the position tests that steer the walk, and the describers.
// The walk reads the kept tree of the last run and the root context and changes neither.
#pragma once

#include <antlr/TreeParser.hpp>

#include <string>

#include "lang/line_ast.h"
#include "script/value.h"

class CContext;
class CRootContext;

// The tree parser is a virtual base because the generated class names it in its constructor.
class CHoverEvaluatorBase : public virtual antlr::TreeParser {
public:
  // Names are looked up in root and its children; the search is for target. Set before the walk.
  void Prepare(CRootContext& root, const SourcePosition& target);

  // What a finished walk leaves for the tip text.
  const value& GetResult() const { return m_result; }
  const std::wstring& GetDescription() const { return m_description; }
  bool ShowsValue() const { return m_showValue; }
  // Whether the walk reached a node on the target line of the target file.
  bool FoundTargetLine() const { return m_found; }

protected:
  CHoverEvaluatorBase() = default;

  // --- Position tests: each ends the search by throwing a copy of m_result (a value) ---
  // Before a statement. A statement on an earlier line or in another file starts afresh.
  void EnterStatement(const antlr::RefAST& node);
  // Before a declaration; false when the whole declaration lies before the target line.
  bool EnterDeclaration(const antlr::RefAST& node);
  // Before an expression; false when the node lies before the target line (skipped whole).
  // A node at the pointer leaves its own text as the result so far.
  bool EnterExpression(const antlr::RefAST& node);
  // Ends every expression at the pointer: a value it completed becomes the result so far.
  void CompleteExpression(const value& result);

  // --- Chains of binary operators (a + b + c ...), walked in a loop ---
  // Whether the node is a binary operator whose left operand is one too.
  static bool IsChainTop(const antlr::RefAST& node);
  // The value of such a node, entered already, as the expression rules would walk it: down its
  // left edge entering each operator, then up again with each right operand and its operator.
  // Whether each operator lies at the pointer is worked out once for the whole edge.
  value ChainValue(const antlr::RefAST& top);
  // The value of an expression by the generated expression rule.
  virtual value ExpressionValue(const antlr::RefAST& node) = 0;
  // Throws the result so far unless the member keyword node lies at the pointer.
  void RequireAtPointer(const antlr::RefAST& node);
  [[noreturn]] void ThrowResult() const;
  // EnterExpression of a node that is there, with whether it lies at the pointer known (null:
  // looked at when needed).
  bool EnterExpressionAt(const antlr::RefAST& node, const bool* atPointer);

  // --- What the rules do at the pointer ---
  // A name's value in the root context and its children, as a copy; empty when nothing defines it.
  value LookupCopy(const antlr::RefAST& name) const;
  // The tip parts of a `var`, `class` or `function` declaration.
  void DescribeVariable(const antlr::RefAST& name);
  void DescribeDeclaredClass(const antlr::RefAST& name);
  void DescribeDeclaredFunction(const antlr::RefAST& name);
  // "class ", "function " or "object " and the name; the tip then shows no value.
  void DescribeClass(const antlr::RefAST& node) { Describe(L"class ", node); }
  void DescribeFunction(const antlr::RefAST& node) { Describe(L"function ", node); }
  void DescribeObject(const antlr::RefAST& node) { Describe(L"object ", node); }
  // A member read by name in get mode; empty when the object has no such member.
  static value ReadNamedMember(const value& object, const antlr::RefAST& name);
  // container[index] read as a copy, nothing written back.
  static value ReadElement(const value& container, const value& index);
  // The object a member keyword refers to; null (nothing described) when the value holds none.
  CScriptObject* DescribeMethod(const antlr::RefAST& method, const value& object);
  // The value of a property keyword through its getter; an empty text without object.
  value ReadProperty(const antlr::RefAST& property, const value& object);
  // `factory`, `scene` and `simulator` as the executing walker gives them.
  value FactoryObject() const;
  value SceneObject() const;
  value SimulatorObject() const;

  // Whether the node stands for a missing one (null, or the library's null node).
  static bool IsMissing(const antlr::RefAST& node);
  static antlr::RefAST FirstChildOf(const antlr::RefAST& node);
  static antlr::RefAST NextSiblingOf(const antlr::RefAST& node);
  static std::wstring TextOf(const antlr::RefAST& node);

  CContext* m_scope = nullptr;
  CRootContext* m_root = nullptr;
  SourcePosition m_target;
  value m_result;
  std::wstring m_description;
  bool m_showValue = true;
  bool m_found = false;

private:
  // Where the node lies against the target: -1 before its line or in another file, 0 on it, 1 after.
  int CompareLine(const antlr::RefAST& node) const;
  bool IsAtPointer(const antlr::RefAST& node) const;
  void Describe(const wchar_t* prefix, const antlr::RefAST& node);
};
