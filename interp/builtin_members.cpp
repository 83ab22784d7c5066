#include "interp/builtin_members.h"

#include <array>

#include "CScriptWalkerTokenTypes.hpp"

namespace {

using T = CScriptWalkerTokenTypes;

// Token types are small: every keyword's type is below this bound.
constexpr int kTableSize = 256;

// Method keywords and property keywords by token type, built from the member lists so that a
// keyword and its operation cannot drift apart.
struct MemberTables {
  std::array<MethodOperation, kTableSize> methods{};
  std::array<PropertyOperations, kTableSize> properties{};
};

constexpr MemberTables BuildMemberTables() {
  MemberTables tables;
#define ORX_ENTER_METHOD(name)                                              \
  static_assert(T::LITERAL_##name < kTableSize, "token type out of table"); \
  tables.methods[T::LITERAL_##name] = &CScriptObject::name;
#define ORX_ENTER_PROPERTY(Suffix, name)                                    \
  static_assert(T::LITERAL_##name < kTableSize, "token type out of table"); \
  tables.properties[T::LITERAL_##name] = {&CScriptObject::Get##Suffix, &CScriptObject::Set##Suffix};
  ORX_ALL_SCRIPT_METHODS(ORX_ENTER_METHOD)
  ORX_ALL_SCRIPT_PROPERTIES(ORX_ENTER_PROPERTY)
#undef ORX_ENTER_METHOD
#undef ORX_ENTER_PROPERTY
  // `color` is another word for `diffuse`: same operations, and the operations name "diffuse".
  tables.properties[T::LITERAL_color] = tables.properties[T::LITERAL_diffuse];
  return tables;
}

// Built by the compiler: a lookup, which every built-in member call makes, needs no first-use
// check.
constexpr MemberTables kTables = BuildMemberTables();

bool InTable(int tokenType) { return tokenType >= 0 && tokenType < kTableSize; }

}  // namespace

MethodOperation FindBuiltinMethod(int tokenType) {
  return InTable(tokenType) ? kTables.methods[tokenType] : nullptr;
}

PropertyOperations FindBuiltinProperty(int tokenType) {
  return InTable(tokenType) ? kTables.properties[tokenType] : PropertyOperations{};
}
