#include "interp/script_walker_base.h"

#include "lang/latin1.h"
#include "script/context.h"
#include "script/factory.h"

CScriptWalkerBase::~CScriptWalkerBase() = default;

void CScriptWalkerBase::ApplyPendingWriteBack(std::size_t count) {
  if (m_pendingWriteBacks.size() <= count) return;
  CPropertyWriteBack::Apply(*m_pendingWriteBacks.back(), m_scope);
  m_pendingWriteBacks.resize(count);
}

namespace {

// The node with its source position; null for the library's null node.
const LineAST* LineNodeOf(const antlr::RefAST& node) {
  return dynamic_cast<const LineAST*>(node.get());
}

}  // namespace

void CScriptWalkerBase::BeginStatement(const antlr::RefAST& node) {
  if (const LineAST* line = LineNodeOf(node)) {
    if (m_statementHook) m_statementHook->OnStatement(line->GetPosition());
    line->SetCurrentPosition();
  }
  m_pendingWriteBacks.clear();
}

void CScriptWalkerBase::MakePositionCurrent(const antlr::RefAST& node) {
  if (const LineAST* line = LineNodeOf(node)) line->SetCurrentPosition();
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
  return WidenLatin1(node->getText());
}

CNestedScope::CNestedScope(IScriptWalker& walker)
    : walker_(walker), scope_(CContext::NewChild(walker.GetCurrentScope(), nullptr)) {
  walker_.SetCurrentScope(scope_);
  LoadAngleUnit(scope_);
}

CNestedScope::~CNestedScope() {
  CContext* outer = scope_->Pop();
  walker_.SetCurrentScope(outer);
  LoadAngleUnit(outer);
}
