#include "interp/eval_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "interp/script_walker.h"
#include "lang/script_parsing.h"
#include "script/context.h"
#include "script/current_scope_switch.h"
#include "script/member_ref.h"
#include "script/source_position.h"

namespace {

// How deeply eval calls are nested on this thread.
thread_local int t_evalDepth = 0;

class CEvalDepth {
public:
  CEvalDepth() { ++t_evalDepth; }
  ~CEvalDepth() { --t_evalDepth; }
  CEvalDepth(const CEvalDepth&) = delete;
  CEvalDepth& operator=(const CEvalDepth&) = delete;
};

// The trees of the texts this thread evaluated last, newest first. A script evaluates the same
// short texts again and again (in a loop, from a function); parsing one costs far more than
// running it. A parsed tree never changes and its prepared nodes depend on nothing but the tree
// (what a run finds through them is checked against the binding epoch), so a tree serves every
// later evaluation of its text under the same file index, whose positions it carries. A text
// that fails to parse is never kept: it raises its error again each time.
class CParsedTexts {
public:
  // The text's tree; kept tells whether the tree is kept for the text's next evaluation.
  SyntaxTree Parse(const std::wstring& text, std::int32_t fileIndex, bool& kept) {
    kept = text.size() <= kLongestKept;
    if (!kept) return ParseText(text + L";", fileIndex);
    const auto found = std::find_if(entries_.begin(), entries_.begin() + count_, [&](const Entry& entry) {
      return entry.fileIndex == fileIndex && entry.text == text;
    });
    if (found != entries_.begin() + count_) {
      std::rotate(entries_.begin(), found, found + 1);
      return entries_[0].tree;
    }
    SyntaxTree tree = ParseText(text + L";", fileIndex);
    // The oldest gives way.
    if (count_ < kKept) ++count_;
    std::rotate(entries_.begin(), entries_.begin() + count_ - 1, entries_.begin() + count_);
    entries_[0] = Entry{text, fileIndex, tree};
    return tree;
  }

private:
  static constexpr std::size_t kKept = 16;
  // A long text is most likely made once (a generated program): keeping it would only hold its tree.
  static constexpr std::size_t kLongestKept = 256;
  struct Entry {
    std::wstring text;
    std::int32_t fileIndex = -1;
    SyntaxTree tree;
  };
  std::array<Entry, kKept> entries_;
  std::size_t count_ = 0;
};

thread_local CParsedTexts t_parsedTexts;

}  // namespace

value EvaluateTexts(CScriptWalker& walker, const std::vector<std::wstring>& texts, CContext* scope) {
  // Text that evaluates itself nests like a function that calls itself, within the same limit.
  const CCallDepth callDepth;
  CEvalDepth depth;
  // The calling scope becomes current (null keeps the current one), angle unit included.
  const CCurrentScopeSwitch current(walker, scope ? scope : walker.GetCurrentScope());
  // Every text's positions are its own lines in the file that called eval, also after an earlier
  // text called a function of another file.
  const std::int32_t fileIndex = g_sourceFileIndex.load();
  value result;
  for (const std::wstring& text : texts) {
    SetSourcePosition(fileIndex, -1, -1);
    bool kept = false;
    const SyntaxTree tree = t_parsedTexts.Parse(text, fileIndex, kept);
    if (tree) result = kept ? walker.ProgramRunAgain(tree) : walker.Program(tree);
  }
  return result;
}

value EvaluateArguments(CScriptWalker& walker, const ValueList& arguments, CContext* scope) {
  std::vector<std::wstring> texts;
  texts.reserve(arguments.size());
  for (const value& argument : arguments) texts.push_back(argument.ToString());
  return EvaluateTexts(walker, texts, scope);
}

bool IsEvaluatingText() { return t_evalDepth > 0; }
