// A function written in the script: its parameter names and its body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/callable.h"
#include "script/parameter_slots.h"
#include "script/syntax_tree.h"

class CUserFunction : public CCallable {
public:
  CUserFunction(std::vector<std::wstring> parameterNames, SyntaxTree body)
      : CCallable(true), parameterNames_(std::move(parameterNames)), body_(std::move(body)),
        layoutId_(CParameterSlots::NewLayoutId()), parameterBits_(CParameterSlots::BitsOf(parameterNames_)),
        parameterCount_(static_cast<std::uint32_t>(parameterNames_.size())) {}

  // Runs the body in a new scope below the calling scope (dynamic scoping); `return` gives the
  // result. The caller's scope and angle unit are restored on every way out.
  value& Call(value& result, CContext* callingScope, const ValueList& args) override;
  // "name (a, b)" with image 1, in categories 0 and 2.
  InspectItem InspectDisplay(IInspectTree& tree, InspectItem parent, const std::wstring& name, bool display,
                             int category) override;
  int GetParameterCount() const override { return static_cast<int>(parameterNames_.size()); }
  const std::vector<std::wstring>& GetParameterNames() const { return parameterNames_; }
  // The number of parameter names, without dividing out the vector's length on every call.
  std::uint32_t GetParameterNameCount() const { return parameterCount_; }
  const SyntaxTree& GetBody() const { return body_; }
  std::uint64_t GetLayoutId() const { return layoutId_; }
  std::uint64_t GetParameterBits() const { return parameterBits_; }
  // Whether the root keeps the function for the rest of the run (one the script declared): a call
  // of it then needs no hold of its own, whatever the arguments and the body assign. Only the
  // thread holding the interpreter reads or sets it.
  bool IsKeptByRoot() const { return keptByRoot_; }
  void SetKeptByRoot(bool kept) { keptByRoot_ = kept; }
  // The interpreter's answer, kept for the next calls, to whether the body runs in a call frame
  // (1) or not (-1); 0 until it first asks.
  std::int8_t GetFrameUse() const { return frameUse_; }
  void SetFrameUse(std::int8_t use) const { frameUse_ = use; }
  // The interpreter's prepared form of the body, of a type this layer does not know, kept with
  // the answer above: a call then reaches it without going through the tree. It lives as long as
  // the body, which the function keeps.
  void* GetFrameBody() const { return frameBody_; }
  // bits: the filter bits of the names the body keeps in its frame, once it runs in one (0 until).
  void SetFrameBody(void* body, std::uint64_t bits) const {
    frameBody_ = body;
    frameBits_ = bits;
  }
  std::uint64_t GetFrameBits() const { return frameBits_; }

private:
  std::vector<std::wstring> parameterNames_;
  SyntaxTree body_;  // shared with the tree, kept alive by the function
  // Names the parameter list, so that lookups of a parameter are remembered across calls.
  std::uint64_t layoutId_;
  std::uint64_t parameterBits_;  // the filter bits of the names, bound on every call
  std::uint32_t parameterCount_;
  bool keptByRoot_ = false;
  mutable std::int8_t frameUse_ = 0;
  mutable void* frameBody_ = nullptr;
  mutable std::uint64_t frameBits_ = 0;
};

inline const CUserFunction* CCallable::AsUserFunction() const {
  return isUserFunction_ ? static_cast<const CUserFunction*>(this) : nullptr;
}
