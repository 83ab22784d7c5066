// The current source position: which document, line and column the script thread is executing
// (or the include stream is reading). -1 means unset. Errors read it when they are built.
#pragma once

#include <atomic>
#include <cstdint>

// The line in the low half of a word, the column in the high half.
constexpr std::uint64_t PackLineAndColumn(std::int32_t line, std::int32_t column) {
  return static_cast<std::uint32_t>(line) | std::uint64_t{static_cast<std::uint32_t>(column)} << 32;
}

// Written by the script thread, read by errors raised on any thread while that thread is held.
// The line and column share one word, so that the interpreter, which sets the position at every
// node it runs, stores two words instead of three.
struct CurrentSourcePosition {
  std::atomic<std::int32_t> fileIndex{-1};
  std::atomic<std::uint64_t> lineAndColumn{PackLineAndColumn(-1, -1)};

  std::int32_t Line(std::memory_order order = std::memory_order_seq_cst) const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lineAndColumn.load(order)));
  }
  std::int32_t Column(std::memory_order order = std::memory_order_seq_cst) const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lineAndColumn.load(order) >> 32));
  }
};
// Hidden, as the interpreter's other globals on its hot paths are: only programs that link the
// interpreter statically use it, and position-independent code reaches a hidden variable directly
// instead of reading its address from the table of global addresses first.
[[gnu::visibility("hidden")]] extern CurrentSourcePosition g_currentSourcePosition;

// The line or the column of the current position, read as the atomic each once was.
template <std::int32_t (CurrentSourcePosition::*kPart)(std::memory_order) const>
struct CurrentSourcePositionPart {
  std::int32_t load(std::memory_order order = std::memory_order_seq_cst) const {
    return (g_currentSourcePosition.*kPart)(order);
  }
  operator std::int32_t() const { return load(); }
};
inline std::atomic<std::int32_t>& g_sourceFileIndex = g_currentSourcePosition.fileIndex;
inline constexpr CurrentSourcePositionPart<&CurrentSourcePosition::Line> g_sourceLine{};
inline constexpr CurrentSourcePositionPart<&CurrentSourcePosition::Column> g_sourceColumn{};

// Sets all three at once. Inline: the interpreter sets the position at every node it runs. The
// stores are relaxed because whoever reads them from another thread first synchronises with the
// script thread (it holds the thread or waits for its error).
[[gnu::always_inline]] inline void SetSourcePosition(std::int32_t fileIndex, std::int32_t line, std::int32_t column) {
  CurrentSourcePosition& current = g_currentSourcePosition;
  current.fileIndex.store(fileIndex, std::memory_order_relaxed);
  current.lineAndColumn.store(PackLineAndColumn(line, column), std::memory_order_relaxed);
}

// Puts the current source position back as it was when the keeper was made, when it goes: for
// work that sets positions of its own in the middle of a statement (evaluating a switch's labels
// ahead of time, an external evaluation while a script is held).
class CSourcePositionKeeper {
public:
  CSourcePositionKeeper()
      : fileIndex_(g_currentSourcePosition.fileIndex.load(std::memory_order_relaxed)),
        lineAndColumn_(g_currentSourcePosition.lineAndColumn.load(std::memory_order_relaxed)) {}
  ~CSourcePositionKeeper() {
    g_currentSourcePosition.fileIndex.store(fileIndex_, std::memory_order_relaxed);
    g_currentSourcePosition.lineAndColumn.store(lineAndColumn_, std::memory_order_relaxed);
  }
  CSourcePositionKeeper(const CSourcePositionKeeper&) = delete;
  CSourcePositionKeeper& operator=(const CSourcePositionKeeper&) = delete;

private:
  std::int32_t fileIndex_;
  std::uint64_t lineAndColumn_;
};
