#include "script/source_position.h"

std::atomic<std::int32_t> g_sourceFileIndex{-1};
std::atomic<std::int32_t> g_sourceLine{-1};
std::atomic<std::int32_t> g_sourceColumn{-1};
