// The scope of a block or of one loop pass, made only when its statements could tell it from the
// enclosing scope.
//
// Invariant: a scope is left unmade ("deferred") only when the statements that run directly in it
// (through `if`, `switch` and loop headers, but not inside nested blocks or bodies) declare
// nothing and use neither `factory` nor `eval`, and when the enclosing scope is no instance's
// member scope (whose methods a lookup would otherwise find before the script's classes). Such a
// scope would stay empty, and looking names up through it finds what the enclosing scope finds.
// A deferred scope still takes its identifier and its factory's at entry, loads the angle unit
// its factory would have had and raises the collect flag at its end, so identifiers, angles and
// collections come out as if it had been made. Whenever code from elsewhere may run in the
// current scope (a pause, an external lock), MakeDeferredScopesReal makes it with its reserved
// identifiers first.
// A factory about to change while its deferred scopes cannot become current (code of a callee
// runs in a scope below them) has each of them made at once, with the content it would have had,
// but made current only when the scope it was deferred in is current again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CContext;
class CFactory;
class IScriptWalker;
class LineAST;

// One block or loop pass whose scope is deferred.
struct DeferredScope {
  CContext* outer = nullptr;   // the scope that was current at entry
  std::int32_t scopeId = 0;    // the reserved identifiers
  std::int32_t factoryId = 0;
  CContext* made = nullptr;    // the scope once made real, else null
  CContext* prepared = nullptr; // made before a change it must not see, not yet current
};

// The walker's deferred scopes, outermost first.
class CDeferredScopes {
public:
  // Makes real every deferred scope entered from the current scope on (older ones lie below a
  // scope made since, such as a call's, where nothing can reach them); the innermost becomes
  // current.
  void MakeReal(IScriptWalker& walker);
  // The same when those scopes' factories would have been copies of factory.
  void MakeRealBeforeChangeOf(IScriptWalker& walker, const CFactory* factory);
  // Called when scope has become current: the deferred scopes entered from it that were made
  // while it was not current become current in turn.
  void MakePreparedCurrentIn(IScriptWalker& walker, const CContext* scope) {
    if (prepared_ && !entries_.empty() && entries_.back().prepared && entries_.back().outer == scope)
      MakeReal(walker);
  }

private:
  friend class CPassScope;
  // Makes, without making it current, every deferred scope whose factory would have been a copy
  // of factory.
  void PrepareBelow(const CFactory* factory);

  std::vector<DeferredScope> entries_;
  std::size_t prepared_ = 0;  // entries prepared and not yet current
};

// Lives for a block or loop pass: makes its scope current, or defers it.
class CPassScope {
public:
  // statements is the BLOCK node, or the statement that is a loop's body.
  CPassScope(IScriptWalker& walker, CDeferredScopes& deferred, const LineAST* statements);
  ~CPassScope();
  CPassScope(const CPassScope&) = delete;
  CPassScope& operator=(const CPassScope&) = delete;

  // Whether the statements of the node could tell a scope of their own from the enclosing one
  // (worked out once, kept in the node).
  static bool NeedsOwnScope(const LineAST* statements);

private:
  IScriptWalker& walker_;
  CDeferredScopes& deferred_;
  CContext* scope_ = nullptr;  // the scope made at once; null when deferred
};
