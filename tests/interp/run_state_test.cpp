// The run commands' transitions and the status texts of the run states.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "interp/run_state.h"

namespace {

// Compares ApplyRunCommand with a hand-kept table of expected effects, and RunStateStatusText with
// a list of texts. A row holds a command, the state it is issued in and the effect, put together
// by nesting small helpers that each fill in part of it. The first test checks the rows, then
// sweeps the remaining pairs of command and state and expects a default effect there, so a new
// transition needs its own row.
struct Transition {
  RunCommand command;
  int from;
  RunCommandEffect effect;
};

// Fields not set here keep the defaults of RunCommandEffect, so a row spells out only what differs
// from doing nothing.
RunCommandEffect Effect(int to, RunToTargetChange target = RunToTargetChange::Keep) {
  RunCommandEffect effect;
  effect.acts = true;
  effect.newState = to;
  effect.target = target;
  return effect;
}

RunCommandEffect WithRunThread(RunCommandEffect effect) {
  effect.startRunThread = true;
  return effect;
}

// Leaving kRunBreak expects this flag instead of startRunThread: Step gives kRunSingleStep with
// ClearLine from both kRunIdle and kRunBreak, but only the idle row starts a thread.
RunCommandEffect WithContinue(RunCommandEffect effect) {
  effect.setContinue = true;
  return effect;
}

RunCommandEffect WithStop(RunCommandEffect effect) {
  effect.setStop = true;
  return effect;
}

// Used only for StartReplay from kRunIdle; from kRunReplayPaused the same command just changes the
// state.
RunCommandEffect WithReplayThread(RunCommandEffect effect) {
  effect.startReplayThread = true;
  return effect;
}

using Target = RunToTargetChange;

// Every (command, state) that acts; any pair not listed does nothing.
const std::vector<Transition>& Transitions() {
  static const std::vector<Transition> transitions = {
      {RunCommand::Start, kRunIdle, WithRunThread(Effect(kRunRunning, Target::Clear))},
      {RunCommand::Start, kRunBreak, WithContinue(Effect(kRunRunning, Target::Clear))},
      {RunCommand::Step, kRunIdle, WithRunThread(Effect(kRunSingleStep, Target::ClearLine))},
      {RunCommand::Step, kRunBreak, WithContinue(Effect(kRunSingleStep, Target::ClearLine))},
      {RunCommand::StepToCursor, kRunIdle, WithRunThread(Effect(kRunRunning, Target::Set))},
      {RunCommand::StepToCursor, kRunBreak, WithContinue(Effect(kRunRunning, Target::Set))},
      {RunCommand::Pause, kRunRunning, Effect(kRunPauseRequested)},
      {RunCommand::Stop, kRunRunning, WithStop(Effect(kRunStopRequested))},
      {RunCommand::Stop, kRunBreak, WithStop(Effect(kRunStopRequested))},
      // A pause or step requested before the run thread reached a statement can still be stopped.
      {RunCommand::Stop, kRunPauseRequested, WithStop(Effect(kRunStopRequested))},
      {RunCommand::Stop, kRunSingleStep, WithStop(Effect(kRunStopRequested))},
      {RunCommand::Stop, kRunImmediate, WithStop(Effect(kRunStopRequested))},
      {RunCommand::Stop, kRunExternal, WithStop(Effect(kRunStopRequested))},
      {RunCommand::StartReplay, kRunIdle, WithReplayThread(Effect(kRunReplay))},
      {RunCommand::StartReplay, kRunReplayPaused, Effect(kRunReplay)},
      {RunCommand::PauseReplay, kRunReplay, Effect(kRunReplayPaused)},
      {RunCommand::StopReplay, kRunReplay, Effect(kRunReplayStopRequested)},
      {RunCommand::StopReplay, kRunReplayPaused, Effect(kRunReplayStopRequested)},
  };
  return transitions;
}

// Kept by hand: a command missing here would still have its table rows checked, but not the states
// in which it must do nothing.
const RunCommand kCommands[] = {RunCommand::Start,       RunCommand::Step,        RunCommand::StepToCursor,
                                RunCommand::Pause,       RunCommand::Stop,        RunCommand::StartReplay,
                                RunCommand::PauseReplay, RunCommand::StopReplay};

TEST(RunCommandTest, EachCommandActsExactlyInTheStatesOfTheTable) {
  std::set<std::pair<RunCommand, int>> acting;
  for (const Transition& transition : Transitions()) {
    acting.insert({transition.command, transition.from});
    EXPECT_EQ(ApplyRunCommand(transition.command, transition.from), transition.effect)
        << "command " << static_cast<int>(transition.command) << " in state " << transition.from;
  }
  for (const RunCommand command : kCommands) {
    // Walks the states as integers, so a state numbered outside these two bounds would escape the
    // sweep.
    for (int state = kRunIdle; state <= kRunReplayStopRequested; ++state) {
      // Start in kRunIdle has a row and is skipped; Pause in kRunIdle has none and must yield the
      // default effect.
      if (acting.count({command, state}) != 0) continue;
      EXPECT_EQ(ApplyRunCommand(command, state), RunCommandEffect{})
          << "command " << static_cast<int>(command) << " in state " << state;
    }
  }
}

TEST(RunCommandTest, StatusTextsNameEveryState) {
  // The texts are not unique: both stop requests show "Stop...". The bare numbers 11 and -1 check
  // that a value without a text of its own gives an empty one, as kRunIdle does.
  const std::vector<std::pair<int, std::wstring>> texts = {
      {kRunIdle, L""},        {kRunRunning, L"Running"}, {kRunBreak, L"Break"},
      {kRunPauseRequested, L"Break..."}, {kRunSingleStep, L"Step..."}, {kRunStopRequested, L"Stop..."},
      {kRunImmediate, L"Imm"}, {kRunExternal, L"Ext"},   {kRunReplay, L"Replay"},
      {kRunReplayPaused, L"Replay Pause"}, {kRunReplayStopRequested, L"Stop..."}, {11, L""}, {-1, L""},
  };
  for (const auto& [state, text] : texts) EXPECT_EQ(RunStateStatusText(state), text) << "state " << state;
}

}  // namespace
