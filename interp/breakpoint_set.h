// The breakpoints of the open editors as the statement hook asks for them: a set of (file index,
// line) that the editors change on the user-interface thread and the script thread reads before
// every statement, without a round trip to the user interface.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>

class CBreakpointSet {
public:
  // Adds or removes the breakpoint on a line (counted from 1) of a file.
  void Set(std::int32_t fileIndex, std::int32_t line, bool present);
  // Removes every breakpoint of a file (its editor closed).
  void ClearFile(std::int32_t fileIndex);
  // Whether that line of that file has a breakpoint. Any thread, constant time.
  bool Has(std::int32_t fileIndex, std::int32_t line) const;

private:
  // File index and line packed into one key, each kept whole.
  static std::uint64_t Key(std::int32_t fileIndex, std::int32_t line);

  // Innermost lock: held only for the lookup or the change itself.
  mutable std::mutex mutex_;
  std::unordered_set<std::uint64_t> lines_;
};
