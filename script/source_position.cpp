#include "script/source_position.h"

std::atomic<std::int32_t> g_sourceFileIndex{-1};
std::atomic<std::int32_t> g_sourceLine{-1};
std::atomic<std::int32_t> g_sourceColumn{-1};

void SetSourcePosition(std::int32_t fileIndex, std::int32_t line, std::int32_t column) {
  g_sourceFileIndex.store(fileIndex, std::memory_order_relaxed);
  g_sourceLine.store(line, std::memory_order_relaxed);
  g_sourceColumn.store(column, std::memory_order_relaxed);
}
