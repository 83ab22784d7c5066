// The current source position: which document, line and column the script thread is executing
// (or the include stream is reading). -1 means unset. Errors read it when they are built.
#pragma once

#include <atomic>
#include <cstdint>

// Written by the script thread, read by errors raised on any thread while that thread is held.
// The three lie together, so that setting them takes one address for the three stores.
struct CurrentSourcePosition {
  std::atomic<std::int32_t> fileIndex{-1};
  std::atomic<std::int32_t> line{-1};
  std::atomic<std::int32_t> column{-1};
};
extern CurrentSourcePosition g_currentSourcePosition;
inline std::atomic<std::int32_t>& g_sourceFileIndex = g_currentSourcePosition.fileIndex;
inline std::atomic<std::int32_t>& g_sourceLine = g_currentSourcePosition.line;
inline std::atomic<std::int32_t>& g_sourceColumn = g_currentSourcePosition.column;

// Sets all three at once. Inline: the interpreter sets the position at every node it runs. The
// stores are relaxed because whoever reads them from another thread first synchronises with the
// script thread (it holds the thread or waits for its error).
inline void SetSourcePosition(std::int32_t fileIndex, std::int32_t line, std::int32_t column) {
  CurrentSourcePosition& current = g_currentSourcePosition;
  current.fileIndex.store(fileIndex, std::memory_order_relaxed);
  current.line.store(line, std::memory_order_relaxed);
  current.column.store(column, std::memory_order_relaxed);
}
