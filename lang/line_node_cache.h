// What the interpreter keeps of a syntax-tree node after its first visit, so that running the
// node again converts and parses nothing: its text as wide characters, a literal's value, where a
// name was last found. Valid for
// as long as the node lives, because a parsed tree never changes.
#pragma once

#include <string>

#include "script/lookup_cache.h"
#include "script/value.h"

struct LineNodeCache {
  std::wstring text;  // the node's text as wide characters
  value literal;      // a literal's value; empty until the literal is first evaluated
  CLookupCache lookup;  // a name's last lookup
};
