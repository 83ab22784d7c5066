// The editor view of a script document: the editor control with the document's file (loaded and
// saved byte for byte, line ends as they are), its name in the frame's file-index map, the save
// questions, the execution mark that execution control sets, the breakpoints of its lines and
// its context menu. It lives in a document window of the main frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/editor/editor_ctrl.h"
#include "lang/line_ast.h"

class CBreakBand;
class CBreakpointSet;
class CInfoWnd;
class CScriptView;
class CSyntaxLexer;
class QCloseEvent;
class QMenu;
class QTimer;

// What a view needs of the frame it lives in. All on the user-interface thread.
class IScriptViewHost {
public:
  virtual ~IScriptViewHost() = default;
  // Binds the view to the index of its path (a new untitled name for an empty one); the view's
  // old index is given so that its entry there goes.
  virtual std::int32_t RegisterView(const std::wstring& path, CScriptView& view, std::int32_t oldIndex) = 0;
  virtual void UnregisterView(CScriptView& view) = 0;
  virtual std::wstring DocumentName(std::int32_t fileIndex) = 0;
  virtual void AddRecentFile(const std::wstring& path) = 0;
  // Makes the view's document window the active one.
  virtual void ActivateView(CScriptView& view) = 0;
  virtual CBreakpointSet& Breakpoints() = 0;
  virtual void Start(CScriptView& view) = 0;
  virtual void Step(CScriptView& view) = 0;
  virtual void StepToCursor(const SourcePosition& target, CScriptView& view) = 0;
  // The data tip for a position of the last run ("name = value"); empty for none.
  virtual std::wstring EvaluateHover(const SourcePosition& position) = 0;
};

// The user's answers, replaceable so that tests answer for the user.
enum class SaveAnswer { Yes, No, Cancel };
using SaveQuestionFunction = std::function<SaveAnswer(QWidget* owner, const std::wstring& text)>;
// The chosen path, or nothing when the dialog was cancelled.
using SaveAsDialogFunction = std::function<std::optional<std::wstring>(QWidget* owner, const std::wstring& initialPath)>;
void SetSaveQuestionFunction(SaveQuestionFunction question);
void SetSaveAsDialogFunction(SaveAsDialogFunction dialog);

class CScriptView : public CEditorCtrl {
  Q_OBJECT

public:
  explicit CScriptView(IScriptViewHost& host, QWidget* parent = nullptr);
  ~CScriptView() override;

  // Binds the view to a path, or to a new untitled name for an empty one, and shows its name.
  void SetPathName(const std::wstring& path);
  // Replaces the text by the file's bytes (the view's own path for an empty one): 0, or -1 when
  // the file cannot be read (nothing changes then).
  int Load(const std::wstring& path);
  // Writes the text's bytes to the file through a temporary file renamed into place, so that a
  // failed write leaves the old file whole: 0, or -1 after the error box (still modified then).
  int Save(const std::wstring& path);
  // Asks for a path (starting at the view's own) and saves there; -1 when cancelled.
  int SaveAs();
  // Whether the document may close: 0 yes, -1 no. A modified one is saved, after asking when
  // prompt is set (Yes saves, and a failed or cancelled save keeps it; No drops the changes).
  int SaveModified(bool prompt);
  // The Save command: a modified document is saved to its path, or through Save As without one.
  int OnSaveCommand();

  // Marks a position (line and column from 1) with a kind, activates the document and puts the
  // caret there; kind 0 removes the mark. A line of 0 or less only activates.
  void ShowPosition(std::int32_t line, std::int32_t column, int kind);
  void ClearMark();
  // The mark's line (from 0, -1 for none) and kind.
  int MarkLine() const;
  int MarkKind() const;

  // Breakpoints by line from 1 (the run's numbering).
  bool HasBreakpoint(std::int32_t line) const;
  // The breakpoint lines, from 0, as the run's set has them.
  const std::set<int>& BreakpointLines() const { return breakpoints_; }
  // Adds or removes the breakpoint marker of a line (from 0); negative lines are ignored.
  void ToggleBreakpoint(int line0);
  void RemoveAllBreakpoints();
  // The line (from 0) a command acts on: the right-clicked one for the context menu's commands,
  // else the caret's.
  int GetTargetLine(bool fromContextMenu);
  void RunToCursor(bool fromContextMenu);

  std::int32_t FileIndex() const { return fileIndex_; }
  const std::wstring& Path() const { return path_; }
  const std::wstring& Title() const { return title_; }
  // False once its window has agreed to close.
  bool IsOpen() const { return open_; }

  // Also keeps the line height for the margin and the data tips.
  void SetEditorFont(const platform::LogFont& logFont) override;
  int LineHeight() const;
  // Colours the whole text again in the program's syntax colours (g_syntaxCategories).
  void RecolourAll();

  // The breakpoint margin and the data tip window, for the frame and tests.
  CBreakBand& Margin() { return *band_; }
  CInfoWnd& DataTip() { return *tip_; }
  // One tick of the data tip's rest counter (every 200 ms): the tip is asked for on the fourth
  // tick after the mouse came to rest, once.
  void OnHoverTick();
  int HoverCount() const { return hoverCount_; }
  // Evaluates the expression under the mouse and shows its tip.
  void ShowDataTip();

protected:
  std::unique_ptr<QMenu> CreateContextMenu() override;
  void OnTextReplaced() override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void Leave();
  void MoveBreakpoints(std::int32_t fromIndex, std::int32_t toIndex);
  // After an edit the view made or saw: a context-menu point no longer applies.
  void AfterEdit();
  // Every change of the text or of the markers, from the editor's notification.
  void OnModified(int position, int type, int length, int linesAdded);
  // Before a deletion: whole lines deleted from their start give their breakpoints to the line
  // above rather than to the line that moves up into their place.
  void OnBeforeDelete(int position, int length);
  // Mirrors the breakpoint markers into the run's set: only the lines that changed change there.
  void SyncBreakpoints();
  int LineOf(int position) const;
  // The margin's place over the left edge of the client area.
  void PlaceMargin();
  // The editor's line height, for the margin and the data tips.
  void TakeLineHeight();
  // Where the data tip for the last mouse point is anchored.
  QPoint TipAnchor() const;
  // The mouse moved, was pressed or the text scrolled: the tip waits for the mouse to rest.
  void RestartHover();
  void OnVerticalScroll();

  IScriptViewHost& host_;
  CSyntaxLexer* lexer_;
  std::int32_t fileIndex_ = -1;
  // The breakpoint lines (from 0) the run's set holds for this document.
  std::set<int> breakpoints_;
  std::wstring path_;
  std::wstring title_ = L"Untitled";
  CBreakBand* band_;
  CInfoWnd* tip_;
  QTimer* hoverTimer_;
  int hoverCount_ = 3;
  QPoint mousePoint_{-1, -1};  // client coordinates of the last mouse move
  bool open_ = true;
};
