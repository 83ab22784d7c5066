// The program's main window and its host of execution control: the menus, the main tool bar and
// the status bar, the document windows in a tabbed MDI area, and the docked panes "Output",
// "Immediate" and "Inspect" (tabbed together at the bottom) and "Render" (on the right). It owns
// execution control, the automation server over it and the shared vertex-buffer pool for the life
// of the window, keeps its layout under the settings key "WndState1", collects script garbage
// once a second while nothing runs, and closes in a fixed order.
//
// Threads: the window lives on the user-interface thread. Script threads reach it only as
// IExecutionHost: output is queued and drained by one posted call, message boxes, status
// refreshes, graph panes and the render pane's placement are posted, and nothing they call waits
// for this thread.
#pragma once

#include <QMainWindow>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/editor/script_view.h"
#include "app/main_frame/recent_file_list.h"
#include "app/output_router.h"
#include "interp/execution_control.h"
#include "interp/execution_host.h"
#include "platform/com/dbus_export.h"
#include "script/file_index_map.h"

class CCanvasData;
class CComHostWnd;
class CImmediateView;
class CInspectView;
class CMdiTabArea;
class COutputView;
class CParser;
class CRenderFrame;
class CScriptPrinting;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QSessionManager;
class QTimer;
class QToolBar;

// The settings sub-key of the window and pane layout.
inline constexpr const char* kWindowStateKey = "WndState1";

// Whether the frame's creation may show the splash window (0 when the bus started the program).
extern int g_showSplash;

class CMainFrame : public QMainWindow, public IExecutionHost, public IScriptViewHost {
  Q_OBJECT

public:
  // The pane indexes: the pane command of pane i is 10000 + i.
  enum Pane { kOutput = 0, kImmediate = 1, kInspect = 2, kRender = 3, kPaneCount = 4 };

  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Offers the automation server over this frame's interpreter on the session bus.
  bool PublishServer(platform::ComError& error, platform::NameOwnership ownership);

  // --- Documents ---
  // A new untitled document.
  CScriptView* OnFileNew();
  // Asks for a script file (in the samples beside the program until a first file was chosen) and
  // opens it.
  void OnFileOpen();
  // Opens a script file as a document, or activates the document that shows it: 0, or -1 when
  // the file cannot be read (then nothing opens and nothing is reported).
  int OpenScriptFile(const std::wstring& path);
  // The recent-file command at a position of the list (0 = newest).
  void OnFileMru(int position);
  // The document that shows exactly this path, or null.
  CScriptView* FindViewByPath(const std::wstring& path) const;
  // The open documents' views, and the active one (null without documents).
  std::vector<CScriptView*> ScriptViews() const;
  CScriptView* ActiveView() const;
  // The active document's view while the focus is inside its window, else null: the commands of
  // one document reach it only then.
  CScriptView* FocusedView() const;
  const CRecentFileList& RecentFiles() const { return recentFiles_; }
  // The view of a file index (user-interface thread only).
  CScriptView* FindViewByFileIndex(std::int32_t fileIndex) const { return fileMap_.FindView(fileIndex); }
  // Writes a line into the output pane (any thread).
  void WriteOutputLine(const std::wstring& line);

  // Applies the stored layout (nothing stored: maximised, panes as created) and shows the window;
  // then the one-second timer starts. Posted by the constructor, callable again.
  void RestoreWindowState();
  // Writes the window placement, tool-bar, status-bar and pane layout under "WndState1".
  void SaveWindowState() const;
  // The session is ending: closes the documents (each may ask to save); true when the user
  // cancelled a save question, and so the session end.
  bool OnSessionEndRequested();
  // The settings sheet; OK stores the editor settings and applies them to every editor.
  void OnSettings();

  // --- Parts, for the program and its tests ---
  QAction* Command(int id) const;
  QDockWidget* PaneDock(int pane) const { return docks_[pane]; }
  CMdiTabArea* Documents() const { return documents_; }
  COutputView* OutputView() const { return outputView_; }
  CImmediateView* ImmediateView() const { return immediateView_; }
  CInspectView* InspectView() const { return inspectView_; }
  CRenderFrame* RenderFrame() const { return renderFrame_; }
  QToolBar* MainToolBar() const { return mainToolBar_; }
  // Print, preview and page setup of the active document.
  CScriptPrinting& Printing() { return *printing_; }
  QLabel* StatusPane(int pane) const;
  QTimer* CollectionTimer() const { return collectionTimer_; }
  QMenu* GraphsMenu() const { return graphsMenu_; }
  CExecutionControl& Control() { return *control_; }

  // Asked while clients of the automation server are on the bus: true lets the close go on.
  std::function<bool()> askExitAnyway;
  // Asks for a script file to open from the start folder; empty when cancelled.
  std::function<std::wstring(const std::wstring& startFolder)> askOpenPath;
  // Shows a message box (caption, text); the frame's own box by default.
  std::function<void(const std::wstring& caption, const std::wstring& text)> showMessageBox;
  // Called when a run did not end within the close's time-out: its thread may still reach this
  // frame, so by default the process ends here (exit code 1) instead of destroying it.
  std::function<void()> onCloseTimedOut;
  // Called once a close went through: the program ends its event loop there (exit code 1). Unset,
  // the application's loop is left alone, as a frame in a test must leave it.
  std::function<void()> onClosed;

  // --- Commands and their state ---
  // Enables the commands from the documents and the run state, ticks the pane commands and fills
  // the status panes. Run by the update timer, after every command and on every run-state change.
  void UpdateCommandStates();
  // The command's target while the focus is in a pane or a document: the focused document's view,
  // else the view of the pane that holds the focus; null when the focus is elsewhere.
  QWidget* FocusedPaneView() const;
  // Shows or hides pane i (0 to 3 the fixed panes, from 4 on the graph and canvas panes): a pane
  // that is not shown (hidden, or a tab behind another) comes to the front, a shown one hides.
  void TogglePane(int pane);
  // Whether the user sees the pane: not hidden, and the front tab of its box.
  bool PaneShown(const QDockWidget* dock) const;
  // Output that a run wrote brings the output pane to the front of its box (a hidden one stays
  // hidden); an error line does so also while the focus is in the immediate pane.
  void BringOutputForward(bool errorLine);

  // --- Graph and canvas panes (user-interface thread) ---
  // A floating pane titled title over content, keyed for its removal; the submenu gains its item.
  void AddScriptPane(const QString& title, QWidget* content, const void* key);
  // Closes the pane of that key (nothing when none has it); the submenu items are renumbered.
  void RemoveScriptPane(const void* key);
  // Closes every graph and canvas pane; the submenu holds "(empty)".
  void RemoveAllScriptPanes();
  // The graph and canvas panes' windows in pane order (pane 4 first).
  std::vector<QDockWidget*> ScriptPaneDocks() const;

  // --- The render pane for scripts and the render-size command (user-interface thread) ---
  // Floats the render pane and sizes it so that the view's client area is cx x cy.
  void SetRenderClientSize(int cx, int cy);
  // Floats the render pane and moves its window's top-left corner to (x, y).
  void SetRenderWindowPos(int x, int y);
  // The render window's "Maximize" (floating, maximised) and "Normal" commands.
  void ShowRenderWindow(bool maximized);

  // --- IExecutionHost ---
  std::int32_t GetFileIndex(const std::wstring& documentName) override { return fileMap_.GetFileIndex(documentName); }
  std::wstring GetFileName(std::int32_t fileIndex) override { return fileMap_.GetFileName(fileIndex); }
  void WriteOutput(int pane, const std::wstring& text, bool clearFirst) override;
  void PrintOutput(const std::wstring& text) override { output_.Print(text); }
  void FlushOutput() override { output_.FlushSoon(); }
  void ShowMessageBox(const std::wstring& caption, const std::wstring& text) override;
  bool HasBreakpoint(std::int32_t fileIndex, std::int32_t line) override { return breakpoints_.Has(fileIndex, line); }
  const CBreakpointSet* GetBreakpointSet() const override { return &breakpoints_; }
  std::map<std::int32_t, std::wstring> SnapshotEditorTexts() override;
  // Posts the position to the user-interface thread and returns: the view of the file is found
  // (or the file opened) there, in the order of the calls.
  void ShowSourcePosition(const SourcePosition& position, int kind) override;
  void ShowChosenPosition(const SourcePosition& position) override;
  void ClearCurrentLineMarks() override;
  void RefreshInspectView(const std::function<void(IInspectTree&)>& fill) override;
  // The graph panes: created, closed and repainted by work posted to the user-interface thread,
  // so a script thread never waits here (it may hold g_sceneMutex, which this thread may want).
  bool AddGraphPane(const std::wstring& title, std::shared_ptr<CGraphData> graphData) override;
  void RemoveGraphPane(const std::shared_ptr<CGraphData>& graphData) override;
  void RepaintGraphPanes() override;
  void RemoveAllGraphPanes() override;
  void PurgeFileIndexes() override { fileMap_.PurgeFileIndexes(); }
  void PostToUiThread(std::function<void()> work) override;
  bool PumpEvents() override;
  void ServeEvents() override;
  void OnRunStateChanged(int newState) override;
  IClassInstance* CreateClassInstance(std::shared_ptr<CClassDef> definition) override;

  // --- Canvas panes (main_frame_canvas_panes.cpp): made and closed by posted work ---
  bool AddCanvasPane(std::shared_ptr<CCanvasData> canvas) override;
  void RemoveCanvasPane(const std::shared_ptr<CCanvasData>& canvas) override;
  // The canvas panes, in the order they were made (user-interface thread).
  std::vector<QDockWidget*> CanvasPanes() const;
  static CComHostWnd* HostOf(QDockWidget* dock);

  // --- IScriptViewHost ---
  std::int32_t RegisterView(const std::wstring& path, CScriptView& view, std::int32_t oldIndex) override;
  void UnregisterView(CScriptView& view) override { fileMap_.UnregisterView(&view); }
  std::wstring DocumentName(std::int32_t fileIndex) override { return fileMap_.GetFileName(fileIndex); }
  void AddRecentFile(const std::wstring& path) override;
  void ActivateView(CScriptView& view) override;
  CBreakpointSet& Breakpoints() override { return breakpoints_; }
  void Start(CScriptView& view) override;
  void Step(CScriptView& view) override;
  void StepToCursor(const SourcePosition& target, CScriptView& view) override;
  std::wstring EvaluateHover(const SourcePosition& position) override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // Creation, in order.
  void CreateMenus();
  void CreateMainToolBar();
  void CreateStatusBar();
  void CreatePanes();
  QDockWidget* AddPane(Pane pane, const char* caption, QWidget* view, Qt::DockWidgetArea area);
  void ConnectFrameCommands();
  // The documents' part of the creation: the commands, the recent files, the first-open flag.
  void InitDocuments();
  void ConnectDocumentCommands();
  // Runs the work on the focused document's view, when there is one.
  void OnFocusedView(int command, const std::function<void(CScriptView&)>& work);
  CScriptView* NewView();
  void AddDocumentWindow(CScriptView* view);
  // Opens the file in a new document; null when it cannot be read.
  CScriptView* LoadDocument(const std::wstring& path);
  void CreateRecentFileCommands();
  void RebuildRecentFilesMenu();
  // The handler of a posted source position, on the user-interface thread; asked when the user
  // chose the position.
  void OnShowSourcePosition(const SourcePosition& position, int kind, bool asked);

  // Close sequence steps: each document asked (it may save), the clients' question, the
  // documents closed.
  bool MayCloseDocuments();
  bool MayExitWithClients();
  bool CloseDocumentsWithoutAsking();
  void DestroyPanes();

  // The status panes of the run state and the simulation time.
  void RefreshStatus();
  // Collects script garbage when no run, line or external code holds the interpreter.
  void OnTimer();
  // The frame's own commands: run, replay, capture, export, edit; and the update after each.
  void ConnectRunCommands();
  void ConnectEditCommands();
  void UpdateAfterEveryCommand();
  // Lets the render pane's script requests reach SetRenderClientSize and SetRenderWindowPos.
  void ConnectRenderPaneRequests();
  void UpdateEditCommandStates();
  void UpdatePaneTicks();
  void RebuildPaneSubmenu();

  CFileIndexMap fileMap_;
  CBreakpointSet breakpoints_;
  CRecentFileList recentFiles_;
  QMenu* recentFilesMenu_ = nullptr;
  bool firstOpen_ = true;
  COutputRouter output_;
  CExecutionControl::Ptr control_;
  std::unique_ptr<CParser> parser_;  // over control_, so it goes first

  std::map<int, QAction*> commands_;
  QToolBar* mainToolBar_ = nullptr;
  std::vector<QLabel*> statusPanes_;
  CMdiTabArea* documents_ = nullptr;
  QDockWidget* docks_[kPaneCount] = {};
  COutputView* outputView_ = nullptr;
  CImmediateView* immediateView_ = nullptr;
  CInspectView* inspectView_ = nullptr;
  CRenderFrame* renderFrame_ = nullptr;
  QTimer* collectionTimer_ = nullptr;
  QTimer* updateTimer_ = nullptr;
  QMenu* graphsMenu_ = nullptr;
  // The graph and canvas panes in pane order, each with the key it is removed by.
  struct ScriptPane {
    QDockWidget* dock;
    const void* key;
  };
  std::vector<ScriptPane> scriptPanes_;
  std::atomic<bool> repaintPosted_{false};
  std::atomic<bool> closing_{false};  // read by script threads asking for panes
  std::unique_ptr<CScriptPrinting> printing_;
};
