// The text control every editor of the program is made of (script views, output and immediate
// panes): QScintilla in 8-bit mode, one byte per character, with the program's own behaviour on
// top: the editor font and tab size from the settings, a context menu, one line per wheel notch,
// modeless find and replace with a search that wraps once, the caret text of the status bar, the
// states of the edit commands, and help for the selected word.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QFont>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/editor/find_replace_dialog.h"
#include "app/wheel_steps.h"
#include "platform/settings/log_font.h"

class QAction;
class QMenu;

// Which help lookup F1 or Help Search asked for.
enum class HelpRequest { Index, Search };
// Receives help requests with the selected text; the help system installs it.
using HelpHandler = std::function<void(HelpRequest request, const std::wstring& word)>;
void SetHelpHandler(HelpHandler handler);

// Which edit commands the frame may offer for this editor.
struct EditCommandStates {
  bool undo = false;
  bool redo = false;
  bool cut = false;
  bool copy = false;
  bool paste = false;
  bool find = false;  // Find and Replace
};

class CEditorCtrl : public QsciScintilla {
  Q_OBJECT

public:
  // Reads the editor font and tab size from the settings.
  explicit CEditorCtrl(QWidget* parent = nullptr);
  ~CEditorCtrl() override;

  // --- Text: characters U+0000..U+00FF, one byte each ------------------------------------------

  std::wstring WideText() const;
  // Replaces the whole text, as loading a file does: the undo history starts empty.
  void SetWideText(std::wstring_view text);
  std::wstring SelectedWideText() const;
  // Replaces the selection as one undo step and leaves the caret after the new text.
  void ReplaceSelectionText(std::wstring_view text);
  int TextLength() const;
  // The selection as character positions, start <= end.
  std::pair<int, int> Selection() const;
  void SetSelection(int start, int end);

  // --- Settings -----------------------------------------------------------------------------------

  virtual void SetEditorFont(const platform::LogFont& logFont);
  const QFont& EditorFont() const { return font_; }
  // Colours the text with the lexer (owned by the caller), in the editor font.
  void SetStyler(QsciLexer* styler);
  // Tab stops every size characters; a size of 0 or less gives 4.
  void SetTabSize(int size);
  int TabSize() const { return tabSize_; }

  // --- Status for the frame ------------------------------------------------------------------------

  // "Ln %d, Col %d" of the selection start; a tab counts as one column.
  std::wstring GetCaretText() const;
  EditCommandStates UpdateEditCommands() const;

  // --- Find and replace ----------------------------------------------------------------------------

  // Opens the Find dialog (findOnly) or the Replace dialog for this editor.
  void OpenFindDialog(bool findOnly);
  // One search step with the shared find state; selects the match. Wraps once around the point
  // where the search sequence began.
  bool FindText();
  // The dialog's buttons, with the texts and options already in the shared state.
  void OnFindNext();
  void OnReplace();
  void OnReplaceAll();

  // --- Help ------------------------------------------------------------------------------------------

  void ShowHelpIndex();
  void ShowHelpSearch();

  // Where the context menu was last opened, in client coordinates; nothing when it was not.
  std::optional<QPoint> MenuPoint() const { return menuPoint_; }
  void ForgetMenuPoint() { menuPoint_.reset(); }

signals:
  // The error beep: a search found nothing, or Replace All has finished.
  void Beeped();

protected:
  // Called after Replace and Replace All changed the text.
  virtual void OnTextReplaced() {}
  // Builds the context menu, once, when it is first needed; null shows QScintilla's own menu.
  virtual std::unique_ptr<QMenu> CreateContextMenu();
  // Cut, Copy and Paste of a context menu take their enabling from the selection and the
  // clipboard each time the menu opens.
  void EnableEditActionsWhenShown(QMenu& menu, QAction* cut, QAction* copy, QAction* paste);

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  struct Match {
    int start;
    int end;
  };

  void DropForeignKeyBindings();
  void Beep();
  void OnFindRequest(CFindReplaceDialog::Request request);
  void TakeDialogState();
  bool SelectionIsFindText() const;
  std::optional<Match> Search(int from, int to) const;
  int ReplaceMatch(const Match& match, const std::string& replacement);
  int ReplaceAllIn(int from, int& to, const std::string& replacement, int& caret);
  void MoveFindDialog();

  bool searchFromStart_ = true;
  int searchOrigin_ = 0;
  int tabSize_ = 4;
  QFont font_;
  std::optional<QPoint> menuPoint_;
  std::unique_ptr<QMenu> contextMenu_;
  bool contextMenuBuilt_ = false;
  CWheelSteps wheelSteps_;
};
