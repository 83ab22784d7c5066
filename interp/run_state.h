// The run state of execution control: what the program is doing with scripts right now, the text
// the status bar shows for it, and what each of the user's run commands does to it.
#pragma once

#include <string>

// The run states. One program-wide value, guarded by g_runStateMutex.
enum RunState : int {
  kRunIdle = 0,              // no script thread, no replay
  kRunRunning = 1,           // the run thread executes
  kRunBreak = 2,             // paused: the run thread waits in the statement hook
  kRunPauseRequested = 3,    // the hook breaks at the next statement
  kRunSingleStep = 4,        // the hook breaks at the next statement
  kRunStopRequested = 5,     // the next safe point raises "User stop"
  kRunImmediate = 6,         // an immediate-pane line executes
  kRunExternal = 7,          // an external client holds the interpreter
  kRunReplay = 8,            // recorded frames are replayed
  kRunReplayPaused = 9,      // the replay waits
  kRunReplayStopRequested = 10,
};

// The status-bar text of a state; "" for idle and for numbers that are no state.
std::wstring RunStateStatusText(int state);

// The user's run commands.
enum class RunCommand { Start, Step, StepToCursor, Pause, Stop, StartReplay, PauseReplay, StopReplay };

// What a command does to the run-to-cursor target when it acts.
enum class RunToTargetChange {
  Keep,      // the target stays as it is
  Clear,     // no target (line, column and file index -1)
  ClearLine, // only the line becomes -1: no target, the rest stays for the next Step to cursor
  Set,       // the command's own target
};

// The effect of a command in a state. A command that does not apply has acts false and nothing
// else set; the handler then leaves everything as it is.
struct RunCommandEffect {
  bool acts = false;
  int newState = kRunIdle;
  bool startRunThread = false;
  bool startReplayThread = false;
  bool setContinue = false;  // wakes the paused statement hook
  bool setStop = false;      // wakes every wait of a script thread, which then stops
  RunToTargetChange target = RunToTargetChange::Keep;

  friend bool operator==(const RunCommandEffect&, const RunCommandEffect&) = default;
};

// The one table of command transitions; the handlers apply it under g_runStateMutex.
RunCommandEffect ApplyRunCommand(RunCommand command, int state);
