// What execution control needs of the application that hosts it: the panes, the editors and the
// user-interface thread. The windowed program and the headless runner each provide one; execution
// control itself never touches a window.
//
// The host is also the object model's main frame (file names, output, message boxes); the
// application installs it as g_mainFrame.
//
// Threads: the run and immediate threads call the host while a script runs. No call may wait for
// the user-interface thread to do something (that thread may itself be waiting for a script
// thread); work that must happen there is posted with PostToUiThread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "interp/breakpoint_set.h"
#include "lang/line_ast.h"
#include "script/variable_tree.h"
#include "script/main_frame.h"

class CClassDef;
class IClassInstance;

// Kinds of the editor's margin indicator.
inline constexpr int kIndicatorNone = 0;
inline constexpr int kIndicatorCurrentLine = 1;
inline constexpr int kIndicatorError = 3;

class IExecutionHost : public IMainFrame {
public:
  // IMainFrame::WriteOutput queues text for the output pane (0) or the immediate pane (1) from any
  // thread and returns at once; the host shows it later, in order (COutputQueue does the queueing).

  // Whether the editor of that file has a breakpoint on that line (from 1). Called before every
  // statement on the script thread: constant time, no round trip to the user interface
  // (CBreakpointSet is made for it).
  virtual bool HasBreakpoint(std::int32_t fileIndex, std::int32_t line) = 0;
  // The set HasBreakpoint answers from, when the host keeps its breakpoints in one: the statement
  // hook then passes lines that cannot have one without asking. Null: ask before every statement.
  // The set lives as long as the host.
  virtual const CBreakpointSet* GetBreakpointSet() const { return nullptr; }

  // The texts of the documents open in editors, by file index, with their unsaved changes. Asked
  // on the user-interface thread when a run starts; the run reads them instead of the files.
  virtual std::map<std::int32_t, std::wstring> SnapshotEditorTexts() = 0;

  // Shows a position in the editor with an indicator kind (kIndicatorNone removes the indicator):
  // opens the file when it is not open. Any thread; the full line and file index are passed on.
  virtual void ShowSourcePosition(const SourcePosition& position, int kind) = 0;
  // The user chose a position (a double-click on a message line): it is shown with the error
  // indicator, and its file opened even when the user closed its document meanwhile.
  virtual void ShowChosenPosition(const SourcePosition& position) { ShowSourcePosition(position, kIndicatorError); }
  // Removes the indicators of every editor.
  virtual void ClearCurrentLineMarks() = 0;

  // Rebuilds the inspect pane: empties the host's tree and calls fill with it before returning, on
  // the calling thread (fill walks the script objects, which only the script thread may touch).
  // A host without inspect pane does nothing.
  virtual void RefreshInspectView(const std::function<void(IInspectTree&)>& fill) = 0;

  // Closes every graph and canvas pane of the previous run.
  virtual void RemoveAllGraphPanes() = 0;
  // Forgets the file indexes of documents that no editor holds; a host without editors keeps them.
  virtual void PurgeFileIndexes() = 0;

  // Runs the work later on the user-interface thread, in the order posted. Any thread.
  virtual void PostToUiThread(std::function<void()> work) = 0;
  // User-interface thread, while it waits for a script thread to hand over the interpreter:
  // serves the events that have come (waiting a little when there are none) so that the program
  // stays alive; false once the program is quitting.
  virtual bool PumpEvents() = 0;
  // User-interface thread, inside a long evaluation for an external client: serves the events
  // that have come and returns at once, so that Stop and the bus are heard while it runs.
  virtual void ServeEvents() = 0;

  // The run state changed to newState (see run_state.h). Called from the thread that changed it,
  // after it released the run-state mutex; a host that shows the state posts the update.
  virtual void OnRunStateChanged(int newState) = 0;

  // --- Objects of the layers that execution control does not see (scene, mechanics) ---
  // A new, unregistered instance of a script class (see IRunServices::CreateClassInstance).
  virtual IClassInstance* CreateClassInstance(std::shared_ptr<CClassDef> definition) = 0;
};
