// The simulation clock: written by the simulation run loop and replay, read by recording, graphs
// and (without a lock) the status bar, hence atomic.
#pragma once

#include <atomic>

// The simulation time, s.
extern std::atomic<double> g_simTime;
// The time at which the last accepted step began, s.
extern std::atomic<double> g_simPrevTime;
// The current integration step, s.
extern std::atomic<double> g_simStep;

// The device light index the next `Light` takes: 4 at the start of every run, after the scene's
// four default lights.
extern std::atomic<int> g_nextLightIndex;
