#include "interp/run_state.h"

std::wstring RunStateStatusText(int state) {
  switch (state) {
    case kRunRunning: return L"Running";
    case kRunBreak: return L"Break";
    case kRunPauseRequested: return L"Break...";
    case kRunSingleStep: return L"Step...";
    case kRunStopRequested: return L"Stop...";
    case kRunImmediate: return L"Imm";
    case kRunExternal: return L"Ext";
    case kRunReplay: return L"Replay";
    case kRunReplayPaused: return L"Replay Pause";
    case kRunReplayStopRequested: return L"Stop...";
    default: return L"";
  }
}

namespace {

RunCommandEffect Acts(int newState) {
  RunCommandEffect effect;
  effect.acts = true;
  effect.newState = newState;
  return effect;
}

// Start, Step and Step to cursor: from idle a new run thread, from a break the paused hook goes on.
RunCommandEffect Resume(int state, int newState, RunToTargetChange target) {
  if (state != kRunIdle && state != kRunBreak) return {};
  RunCommandEffect effect = Acts(newState);
  effect.target = target;
  effect.startRunThread = state == kRunIdle;
  effect.setContinue = state == kRunBreak;
  return effect;
}

RunCommandEffect Stop(int state) {
  switch (state) {
    case kRunRunning:
    case kRunBreak:
    // A pause or a single step requested before the run thread reached a statement would
    // otherwise leave nothing that can end the run: Stop is honoured there too.
    case kRunPauseRequested:
    case kRunSingleStep:
    // Not offered by the user interface, but closing the program relies on it.
    case kRunImmediate:
    case kRunExternal: {
      RunCommandEffect effect = Acts(kRunStopRequested);
      effect.setStop = true;
      return effect;
    }
    default: return {};
  }
}

}  // namespace

RunCommandEffect ApplyRunCommand(RunCommand command, int state) {
  switch (command) {
    case RunCommand::Start: return Resume(state, kRunRunning, RunToTargetChange::Clear);
    case RunCommand::Step: return Resume(state, kRunSingleStep, RunToTargetChange::ClearLine);
    case RunCommand::StepToCursor: return Resume(state, kRunRunning, RunToTargetChange::Set);
    case RunCommand::Pause: return state == kRunRunning ? Acts(kRunPauseRequested) : RunCommandEffect{};
    case RunCommand::Stop: return Stop(state);
    case RunCommand::StartReplay: {
      if (state != kRunIdle && state != kRunReplayPaused) return {};
      RunCommandEffect effect = Acts(kRunReplay);
      effect.startReplayThread = state == kRunIdle;
      return effect;
    }
    case RunCommand::PauseReplay: return state == kRunReplay ? Acts(kRunReplayPaused) : RunCommandEffect{};
    case RunCommand::StopReplay:
      return state == kRunReplay || state == kRunReplayPaused ? Acts(kRunReplayStopRequested) : RunCommandEffect{};
  }
  return {};
}
