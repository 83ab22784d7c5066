// Which of the frame's commands are enabled, from what the frame knows at that moment: whether a
// document is active, the run state and the last run's file index. A table without side effects;
// the frame applies it from its update timer, after every command and when the run state changes.
#pragma once

#include <cstdint>
#include <vector>

// Whether the command is enabled. Commands the table does not list are always enabled.
bool CommandEnabled(int command, bool hasDocument, int state, std::int32_t lastRunIndex);

// The commands whose enabling the table decides, in the order the frame applies them.
const std::vector<int>& EnabledByTableCommands();
