// The names of the script language's token types, as recognition errors and the tree walkers show
// them: one entry per type of the shared vocabulary (script_vocabulary.txt).
#pragma once

#include <array>

// Token types run from 0 to kTokenTypeCount - 1.
inline constexpr int kTokenTypeCount = 294;

// Entry i names type i: keywords in double quotes, operators as their characters, everything
// else by its constant's name.
extern const std::array<const wchar_t*, kTokenTypeCount> kTokenNames;

// The name of a type, or null for a type outside the vocabulary.
const wchar_t* TokenName(int type);

// The same table in the runtime's narrow characters, followed by one empty entry, for the name
// queries of generated recognizers (the runtime's messages are narrow).
const char* const* NarrowTokenNames();
