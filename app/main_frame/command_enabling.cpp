#include "app/main_frame/command_enabling.h"

#include <algorithm>
#include <initializer_list>

#include "interp/run_state.h"

namespace {

bool StateIn(int state, std::initializer_list<int> states) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

// The commands of one document: close, save, print, breakpoints, Pick RGB.
constexpr int kDocumentCommands[] = {57602, 230, 57603, 57604, 229, 57607, 57609, 133, 134, 214, 223, 226};
// The run and replay commands, and Export VRML.
constexpr int kRunCommands[] = {218, 222, 220, 224, 225, 221, 215, 216, 217};

bool IsDocumentCommand(int command) {
  return std::find(std::begin(kDocumentCommands), std::end(kDocumentCommands), command) != std::end(kDocumentCommands);
}

}  // namespace

bool CommandEnabled(int command, bool hasDocument, int state, std::int32_t lastRunIndex) {
  if (IsDocumentCommand(command)) return hasDocument;
  switch (command) {
    // Export VRML: a document, and a run whose recording there is to export.
    case 218: return hasDocument && lastRunIndex >= 0;
    case 222: return state == kRunRunning;  // Pause
    case 220:                                // Start
    case 224:                                // Step
    case 225:                                // Step to cursor
      return hasDocument && StateIn(state, {kRunIdle, kRunBreak});
    // Stop: also while a pause or a single step is pending, which Stop ends as well, and while an
    // external client holds the interpreter (its evaluation may never end by itself).
    case 221: return StateIn(state, {kRunRunning, kRunBreak, kRunPauseRequested, kRunSingleStep, kRunExternal});
    case 215: return hasDocument && StateIn(state, {kRunIdle, kRunReplayPaused});  // Start Replay
    case 216: return StateIn(state, {kRunReplay, kRunReplayPaused});               // Stop Replay
    case 217: return state == kRunReplay;                                          // Pause Replay
    default: return true;
  }
}

const std::vector<int>& EnabledByTableCommands() {
  static const std::vector<int> commands = [] {
    std::vector<int> all(std::begin(kDocumentCommands), std::end(kDocumentCommands));
    all.insert(all.end(), std::begin(kRunCommands), std::end(kRunCommands));
    return all;
  }();
  return commands;
}
