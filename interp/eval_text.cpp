#include "interp/eval_text.h"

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
    const SyntaxTree tree = ParseText(text + L";", fileIndex);
    if (tree) result = walker.Program(tree);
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
