// The current source position: which document, line and column the script thread is executing
// (or the include stream is reading). -1 means unset. Errors read it when they are built.
#pragma once

#include <atomic>
#include <cstdint>

// Written by the script thread, read by errors raised on any thread while that thread is held.
extern std::atomic<std::int32_t> g_sourceFileIndex;
extern std::atomic<std::int32_t> g_sourceLine;
extern std::atomic<std::int32_t> g_sourceColumn;

// Sets all three at once. Inline: the interpreter sets the position at every node it runs. The
// stores are relaxed because whoever reads them from another thread first synchronises with the
// script thread (it holds the thread or waits for its error).
inline void SetSourcePosition(std::int32_t fileIndex, std::int32_t line, std::int32_t column) {
  g_sourceFileIndex.store(fileIndex, std::memory_order_relaxed);
  g_sourceLine.store(line, std::memory_order_relaxed);
  g_sourceColumn.store(column, std::memory_order_relaxed);
}
