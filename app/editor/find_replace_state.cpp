/*
 * Provides the storage for the shared find state, whose texts start empty.
 */
#include "app/editor/find_replace_state.h"

#include "app/editor/find_replace_dialog.h"

FindReplaceState g_findReplaceState;
