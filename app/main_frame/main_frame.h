// The program's main window and its host of execution control: the menus, the main tool bar and
// the status bar, the document windows in a tabbed MDI area, and the docked panes "Output",
// "Immediate" and "Inspect" (tabbed together at the bottom) and "Render" (on the right). It owns
// execution control, the automation server over it and the shared vertex-buffer pool for the life
// of the window, keeps its layout under the settings key "WndState1", collects script garbage
// once a second while nothing runs, and closes in a fixed order.
//
// Threads: the window lives on the user-interface thread. Script threads reach it only as
// IExecutionHost: output is queued and drained by one posted call, message boxes and status
// refreshes are posted, and nothing they call waits for this thread.
#pragma once

#include <QMainWindow>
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

  // --- Parts, for the program and its tests ---
  QAction* Command(int id) const;
  QDockWidget* PaneDock(int pane) const { return docks_[pane]; }
  CMdiTabArea* Documents() const { return documents_; }
  COutputView* OutputView() const { return outputView_; }
  CImmediateView* ImmediateView() const { return immediateView_; }
  CInspectView* InspectView() const { return inspectView_; }
  CRenderFrame* RenderFrame() const { return renderFrame_; }
  QLabel* StatusPane(int pane) const;
  QTimer* CollectionTimer() const { return collectionTimer_; }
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

  // --- IExecutionHost ---
  std::int32_t GetFileIndex(const std::wstring& documentName) override { return fileMap_.GetFileIndex(documentName); }
  std::wstring GetFileName(std::int32_t fileIndex) override { return fileMap_.GetFileName(fileIndex); }
  void WriteOutput(int pane, const std::wstring& text, bool clearFirst) override;
  void ShowMessageBox(const std::wstring& caption, const std::wstring& text) override;
  bool HasBreakpoint(std::int32_t fileIndex, std::int32_t line) override { return breakpoints_.Has(fileIndex, line); }
  const CBreakpointSet* GetBreakpointSet() const override { return &breakpoints_; }
  std::map<std::int32_t, std::wstring> SnapshotEditorTexts() override;
  // Posts the position to the user-interface thread and returns: the view of the file is found
  // (or the file opened) there, in the order of the calls.
  void ShowSourcePosition(const SourcePosition& position, int kind) override;
  void ClearCurrentLineMarks() override;
  void RefreshInspectView(const std::function<void(IInspectTree&)>& fill) override;
  void RemoveAllGraphPanes() override { RemoveAllCanvasPanes(); }
  void RepaintGraphPanes() override {}
  void PurgeFileIndexes() override { fileMap_.PurgeFileIndexes(); }
  void PostToUiThread(std::function<void()> work) override;
  bool PumpEvents() override;
  void OnRunStateChanged(int newState) override;
  IClassInstance* CreateClassInstance(std::shared_ptr<CClassDef> definition) override;

  // --- Canvas panes (main_frame_canvas_panes.cpp): made and closed by posted work ---
  bool AddCanvasPane(std::shared_ptr<CCanvasData> canvas) override;
  void RemoveCanvasPane(const std::shared_ptr<CCanvasData>& canvas) override;
  // Closes every canvas pane (a new run's reset).
  void RemoveAllCanvasPanes();
  // The canvas panes, in the order they were made (user-interface thread).
  const std::vector<QDockWidget*>& CanvasPanes() const { return canvasDocks_; }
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
  // The handler of a posted source position, on the user-interface thread.
  void OnShowSourcePosition(const SourcePosition& position, int kind);

  void MakeCanvasPane(const std::shared_ptr<CCanvasData>& canvas);

  // Close sequence steps.
  bool MayExitWithClients();
  void DestroyPanes();

  // The status panes of the run state and the simulation time.
  void RefreshStatus();
  // Collects script garbage when no run, line or external code holds the interpreter.
  void OnTimer();
  void TogglePane(int pane);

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
  bool closing_ = false;
  std::vector<QDockWidget*> canvasDocks_;
};
