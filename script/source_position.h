// The current source position: which document, line and column the script thread is executing
// (or the include stream is reading). -1 means unset. Errors read it when they are built.
#pragma once

#include <atomic>
#include <cstdint>

// Written by the script thread, read by errors raised on any thread while that thread is held.
extern std::atomic<std::int32_t> g_sourceFileIndex;
extern std::atomic<std::int32_t> g_sourceLine;
extern std::atomic<std::int32_t> g_sourceColumn;

// Sets all three at once.
void SetSourcePosition(std::int32_t fileIndex, std::int32_t line, std::int32_t column);
