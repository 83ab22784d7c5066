// The hand-written base of the executing walker CScriptWalker (generated from script_walker.g):
// the walker's state between rules (the current scope, the pending write-backs of indexed
// properties, the statement hook) and the small services that its rules share.
#pragma once

#include <antlr/TreeParser.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "interp/pass_scope.h"
#include "interp/script_walker_hook.h"
#include "lang/line_ast.h"
#include "lang/line_node_cache.h"
#include "script/member_ref.h"
#include "script/run_services.h"

class CContext;

// The rules walk the library's node handles: the parser's nodes are LineAST, but the library's
// null node, which stands for a missing one, is not.
//
// The tree parser is a virtual base because the generated class names it in its constructor, as
// it would if it derived from the library's tree parser directly.
class CScriptWalkerBase : public virtual antlr::TreeParser, public IScriptWalker {
public:
  ~CScriptWalkerBase() override;

  // --- State that execution control sets ---
  CContext* GetCurrentScope() const final { return m_scope; }
  // Only the scope: whoever switches scopes loads the angle unit that goes with the new one.
  // Deferred scopes made while code below them ran become current when their scope is again.
  // Final: the pass scopes rely on it doing no more (see CDeferredScopes).
  void SetCurrentScope(CContext* scope) final {
    m_scope = scope;
    m_deferredScopes.MakePreparedCurrentIn(*this, scope);
  }
  // The hook called before every statement; null for none. Not owned.
  void SetStatementHook(IStatementHook* hook) { m_statementHook = hook ? hook : NoStatementHook(); }
  void MakeDeferredScopesReal() override { m_deferredScopes.MakeReal(*this); }
  void BeforeFactoryChange(const CFactory* factory) override { m_deferredScopes.MakeRealBeforeChangeOf(*this, factory); }
  NodePosition GetNodePosition(const SyntaxTree& node) const override;

  // --- Pending write-backs of indexed properties ---
  // When more than count write-backs are pending, applies the newest one in the current scope and
  // then drops every entry beyond the first count. Inline: every assignment asks, and almost
  // none has one.
  void ApplyPendingWriteBack(std::size_t count) {
    if (m_pendingWriteBacks.size() > count) ApplyNewestWriteBack(count);
  }
  std::size_t GetPendingWriteBackCount() const { return m_pendingWriteBacks.size(); }

protected:
  CScriptWalkerBase() = default;
  // ApplyPendingWriteBack when there is one to apply.
  void ApplyNewestWriteBack(std::size_t count);

  // The statement prologue, in this order: the hook, the current source position, an empty list
  // of write-backs (what the previous statement left unapplied is dropped).
  void BeginStatement(const antlr::RefAST& node);
  // Inline: it runs before every statement, and a quiet statement needs no call.
  void BeginStatement(const LineAST* line) { BeginStatementAt(line->GetPosition()); }
  // The same for a prepared statement, whose position its cache holds.
  [[gnu::always_inline]] void BeginStatement(const LineNodeCache& node) { BeginStatementFrom(node); }
  void BeginStatementAt(const SourcePosition& position) { BeginStatementFrom(position); }
  // The prologue for anything with the position's three fields. It becomes a SourcePosition only
  // for the hook's full path, and the fields are read again after that call: the common path
  // neither stores the position on the stack nor keeps it in registers across the call.
  template <typename Position>
  [[gnu::always_inline]] void BeginStatementFrom(const Position& position) {
    // The count tested for zero: the decrement's own flags decide, without a reload and a test.
    if (--m_statementsToFullHook == 0 || !IsQuietAt(position)) [[unlikely]]
      CallStatementHook(position.line, position.column, position.fileIndex);
    SetSourcePosition(position.fileIndex, position.line, position.column);
    if (!m_pendingWriteBacks.empty()) DropPendingWriteBacks();
  }
  [[gnu::always_inline]] bool IsQuietAt(const SourcePosition& position) const {
    return m_statementHook->IsQuietAt(position.fileIndex, position.line);
  }
  [[gnu::always_inline]] bool IsQuietAt(const LineNodeCache& node) const {
    return m_statementHook->IsQuietAtFilterBit(node.breakpointFilterBit);
  }
  // Makes the node's position the current source position; a missing node changes nothing.
  static void MakePositionCurrent(const antlr::RefAST& node);
  // Whether the node stands for a missing one (null, or the library's null node).
  static bool IsMissing(const antlr::RefAST& node);
  // The first child and the next sibling; null for a missing node.
  static antlr::RefAST FirstChildOf(const antlr::RefAST& node);
  static antlr::RefAST NextSiblingOf(const antlr::RefAST& node);
  // The node's text as wide characters.
  static std::wstring TextOf(const antlr::RefAST& node);

  // Where statements declare names and expressions look them up. Not owned.
  CContext* m_scope = nullptr;
  // Write-backs that indexing in place mode recorded during the current statement, oldest first.
  std::vector<std::unique_ptr<CPropertyWriteBack>> m_pendingWriteBacks;
  // The scopes of the blocks and loop passes being run that were left unmade.
  CDeferredScopes m_deferredScopes{m_scope};

private:
  // The hook's full path for the statement at the position.
  void CallStatementHook(std::int32_t line, std::int32_t column, std::int32_t fileIndex);
  void DropPendingWriteBacks();

  // The hook of a walker that has none: always quiet, and its full path does nothing. The prologue
  // then needs no test for a missing hook.
  static IStatementHook* NoStatementHook();
  IStatementHook* m_statementHook = NoStatementHook();
  // Quiet statements left before the hook is called all the same: never below 1 between
  // statements, since the full path sets it again before the hook runs. The walker runs on one
  // thread at a time (the run, an immediate line or external code, each holding the interpreter).
  int m_statementsToFullHook = IStatementHook::kStatementsPerFullHook;
};
