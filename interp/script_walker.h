// The executing walker of the script interpreter, CScriptWalker, generated from script_walker.g
// into the build tree, with its token type constants (CScriptWalkerTokenTypes, from the shared
// vocabulary). Its state and shared services are in script_walker_base.h.
#pragma once

#include "CScriptWalker.hpp"  // IWYU pragma: export
