#include "interp/eval_text.h"

#include "interp/script_walker.h"
#include "lang/script_parsing.h"
#include "script/context.h"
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

// Makes scope the walker's current scope for as long as this lives, angle unit included.
class CScopeSwitch {
public:
  CScopeSwitch(CScriptWalker& walker, CContext* scope) : walker_(walker), previous_(walker.GetCurrentScope()) {
    if (scope == nullptr || scope == previous_) return;
    switched_ = true;
    walker_.SetCurrentScope(scope);
    LoadAngleUnit(scope);
  }
  ~CScopeSwitch() {
    if (!switched_) return;
    walker_.SetCurrentScope(previous_);
    LoadAngleUnit(previous_);
  }
  CScopeSwitch(const CScopeSwitch&) = delete;
  CScopeSwitch& operator=(const CScopeSwitch&) = delete;

private:
  CScriptWalker& walker_;
  CContext* previous_;
  bool switched_ = false;
};

}  // namespace

value EvaluateTexts(CScriptWalker& walker, const std::vector<std::wstring>& texts, CContext* scope) {
  CEvalDepth depth;
  CScopeSwitch switchScope(walker, scope);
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
