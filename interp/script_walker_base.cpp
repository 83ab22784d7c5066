/*
 * Holds the slower paths behind the walker's inline statement prologue, and node helpers that let
 * rules step through a tree where nodes may be missing. The prologue comes here when the hook is
 * due or write-backs are left over.
 */
#include "interp/script_walker_base.h"

#include "lang/latin1.h"
#include "script/context.h"
#include "script/factory.h"

namespace {

// The empty set of the hook below, a base of its own so that it outlives the hook's part.
struct CNoBreakpoints {
  const CBreakpointSet noBreakpoints_{};
};

class CNoStatementHook final : private CNoBreakpoints, public IStatementHook {
public:
  CNoStatementHook() { SetBreakpointFilter(&noBreakpoints_); }
  void OnStatement(const SourcePosition& /*position*/) override {}
};

}  // namespace

CScriptWalkerBase::~CScriptWalkerBase() = default;

IStatementHook* CScriptWalkerBase::NoStatementHook() {
  static CNoStatementHook hook;
  return &hook;
}

void CScriptWalkerBase::ApplyNewestWriteBack(std::size_t count) {
  // Applied before the resize, which destroys it. With three pending and a count of 1, the third
  // is applied and the second is dropped unapplied.
  CPropertyWriteBack::Apply(*m_pendingWriteBacks.back(), m_scope);
  m_pendingWriteBacks.resize(count);
}

void CScriptWalkerBase::BeginStatement(const antlr::RefAST& node) {
  if (const LineAST* line = LineAST::AsLine(node.get())) {
    BeginStatement(line);
    return;
  }
  // A node without a position skips the hook and leaves the current position alone.
  m_pendingWriteBacks.clear();
}

void CScriptWalkerBase::CallStatementHook(std::int32_t line, std::int32_t column, std::int32_t fileIndex) {
  // Set first, because a hook that throws would otherwise leave the count at zero, and the next
  // decrement would step past it.
  m_statementsToFullHook = IStatementHook::kStatementsPerFullHook;
  m_statementHook->OnStatement(SourcePosition{line, column, fileIndex});
}

void CScriptWalkerBase::DropPendingWriteBacks() { m_pendingWriteBacks.clear(); }

void CScriptWalkerBase::MakePositionCurrent(const antlr::RefAST& node) {
  if (const LineAST* line = LineAST::AsLine(node.get())) line->SetCurrentPosition();
}

bool CScriptWalkerBase::IsMissing(const antlr::RefAST& node) {
  return !node || node == ASTNULL;
}

antlr::RefAST CScriptWalkerBase::FirstChildOf(const antlr::RefAST& node) {
  return IsMissing(node) ? antlr::RefAST() : node->getFirstChild();
}

antlr::RefAST CScriptWalkerBase::NextSiblingOf(const antlr::RefAST& node) {
  return IsMissing(node) ? antlr::RefAST() : node->getNextSibling();
}

std::wstring CScriptWalkerBase::TextOf(const antlr::RefAST& node) {
  // Makes no test for a missing node, so the caller must pass a real one.
  return WidenLatin1(node->getText());
}

NodePosition CScriptWalkerBase::GetNodePosition(const SyntaxTree& node) const {
  const LineAST* line = LineAST::AsLine(node.get());
  if (!line) return {};
  const SourcePosition position = line->GetPosition();
  // The file index comes first here, unlike in SourcePosition.
  return {position.fileIndex, position.line, position.column};
}
