/*
 * Holds the one position object that the header's inline code shares.
 */
#include "script/source_position.h"

// Constant-initialised, so other globals' constructors already read -1 here.
CurrentSourcePosition g_currentSourcePosition;
