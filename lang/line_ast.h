// The node of every syntax tree: the runtime's common tree node plus the source position it came
// from, which the interpreter makes current before it executes the node and which the hover
// evaluator compares with the mouse position.
#pragma once

#include <antlr/ASTRefCount.hpp>
#include <antlr/CommonAST.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "lang/block_pool.h"
#include "lang/line_node_cache.h"
#include "script/source_position.h"

// A place in a script: line and column counted from 1 (a tab is one column), and the file index;
// -1 where unset.
struct SourcePosition {
  std::int32_t line = -1;
  std::int32_t column = -1;
  std::int32_t fileIndex = -1;
  // Flags the interpreter keeps on the node (see interp/pass_scope.h). Beside the position, in
  // what would be padding: a node takes 96 bytes, not 104.
  mutable std::uint8_t interpreterFlags = 0;

  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// Nodes come from a pool of their own: a script of a million statements has millions of them.
class LineAST : public antlr::CommonAST, public PooledAllocation<LineAST> {
public:
  // A node with no type and an unset position.
  LineAST() = default;
  ~LineAST() override;

  // Type and text from the token, then its line and column; the file is the token's own, or the
  // current source file for a token that names none.
  void initialize(antlr::RefToken token) override;
  // Type and text of the other node; the position stays as it was.
  void initialize(antlr::RefAST node) override;
  // A node the parser makes from a type alone: line and column 0 until the parser sets them, the
  // current source file unless the node already has one.
  void initialize(int type, const std::string& typeText) override;

  // Takes the position of the first child, if there is one; fills a missing file index from the
  // current source file either way.
  void TakeFirstChildPosition();
  // The node's own position when its line is set, else the first positioned node down the left
  // edge of its subtree (its own when it has no child). Asked for at every node the interpreter
  // runs, so it goes down the raw child links.
  SourcePosition GetPosition() const {
    if (line == -1) return GetPositionBelow();
    return SourcePosition{line, column, fileIndex};
  }
  // Makes GetPosition the current source position. Inline: it runs at every node the
  // interpreter runs.
  void SetCurrentPosition() const {
    const SourcePosition position = GetPosition();
    SetSourcePosition(position.fileIndex, position.line, position.column);
  }
  // Whether the target lies on this node's line and file at or right of its column, or, for a
  // target left of its column, whether it lies at the node's first child.
  bool IsAtPosition(const SourcePosition& target) const;

  // The node's text as wide characters (the runtime keeps one byte per character).
  std::wstring GetWideText() const;

  // The node maker of the parser's node factory, registered under the name "LineAST".
  static antlr::RefAST factory();

  std::int32_t line = -1;
  std::int32_t column = -1;
  std::int32_t fileIndex = -1;
  // Flags the interpreter keeps on the node (see interp/pass_scope.h). Beside the position, in
  // what would be padding: a node takes 96 bytes, not 104.
  mutable std::uint8_t interpreterFlags = 0;

  // --- For the interpreter's hot paths (a parsed tree never changes) ---
  // The node's type without a virtual call.
  int NodeType() const { return ttype; }
  // The first child and the next sibling without counted handles; null for none, for the
  // library's null node and for a node of another class.
  const LineAST* FirstChildLine() const { return AsLine(down.get()); }
  const LineAST* NextSiblingLine() const { return AsLine(right.get()); }
  // The node as a LineAST; null for null, the library's null node and other classes.
  static const LineAST* AsLine(const antlr::AST* node) {
    return node && typeid(*node) == typeid(LineAST) ? static_cast<const LineAST*>(node) : nullptr;
  }
  // What the interpreter worked out about this node, made on first use (see line_node_cache.h).
  mutable std::unique_ptr<LineNodeCache> interpreterCache;

private:
  // Detaches the node's first child and next sibling onto the list (see the destructor).
  void TakeOwnLinks(std::vector<antlr::ASTRef*>& pending);
  // GetPosition of a node whose line is unset (rare: the parser sets every node's line).
  SourcePosition GetPositionBelow() const;
  void FillMissingFileIndex();
};

// A counted handle to a LineAST.
using RefLineAST = antlr::ASTRefCount<LineAST>;
