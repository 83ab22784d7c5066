// The one find and replace state that all editors share: the open dialog and the last texts and
// options, so that every editor's Find Next continues with what was searched last.
#pragma once

#include <QPointer>
#include <string>

class CFindReplaceDialog;

struct FindReplaceState {
  QPointer<CFindReplaceDialog> dialog;  // the open Find or Replace dialog; null when none
  bool findOnly = true;                 // dialog is the Find dialog (else the Replace dialog)
  std::wstring findText;
  std::wstring replaceText;
  bool matchCase = false;
  bool wholeWord = false;
  bool down = false;                    // the first dialog opens with Up selected
};

extern FindReplaceState g_findReplaceState;
