// What a `switch` keeps once it has first run: its case groups, and, when every label is an
// integer constant or every label a text constant, which groups each label value selects, so
// that a selector of that type finds its groups without evaluating a label.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LineNodeCache;

struct SwitchTable {
  struct Group {
    std::vector<LineNodeCache*> labels;  // the `case` expressions in order; nullptr for `default`
    LineNodeCache* lastCase = nullptr;   // the last `case` expression, whose position evaluating leaves
    LineNodeCache* statements = nullptr; // the SLIST
    bool holdsDefault = false;
  };
  std::vector<Group> groups;

  // Which labels the table holds: none (every selector evaluates the labels), integers or texts.
  enum class Keys : std::uint8_t { kNone, kInt, kText };
  Keys keys = Keys::kNone;
  // (label value, group index), sorted, without repeats: the groups a value selects, in order.
  std::vector<std::pair<std::int32_t, std::uint32_t>> intLabels;
  std::vector<std::pair<std::wstring, std::uint32_t>> textLabels;
};
