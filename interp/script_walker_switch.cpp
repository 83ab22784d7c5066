// The operation that runs a prepared `switch` (see script_walker_prepare.cpp). It does what
// ExecuteSwitch and the rules evaluateCaseLabels and executeCaseStatements do, in the same order:
// every group's labels are taken in turn, a group runs when one of its own labels equals the
// selector (no fall-through), the last `default` runs when no group ran, and `break` ends it all.
//
// A `break` or `continue` in a group's statements (with only blocks and `if` between) sets m_jump
// instead of throwing: `break` ends the switch here, `continue` goes on to the loop that runs the
// switch, or is thrown as before when no loop run through these operations is there to take it.
//
// When every label is an integer constant, or every label a text constant, and the selector is a
// plain value of that type, the groups it selects are found in a table made on the first run;
// the labels are not evaluated again, but the position each group's last label would leave is
// still made current, so that an error reads the position it always did.
#include <algorithm>
#include <memory>

#include "interp/script_walker.h"
#include "interp/statement_runners.h"
#include "interp/switch_table.h"
#include "script/source_position.h"

namespace {

using Node = LineNodeCache;

// Sorts the (label, group) pairs and drops repeats: a group with two equal labels runs once.
template <class Pairs>
void SortLabels(Pairs& pairs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

}  // namespace

void CScriptWalker::ExecuteSwitchStatement(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r,
                                           bool inLoop) {
  walker.BeginStatement(node);
  value selector;
  node.first->evaluate(walker, *node.first, 0, selector);
  const SwitchTable& table = walker.SwitchTableOf(node);
  // A `return` in a group ends a script function's body directly, as in a block.
  int innerState = returnState == 1 && walker.m_inFunctionBody ? 1 : 0;
  value result;
  bool goOn = true;
  try {
    goOn = walker.RunSwitchGroups(table, selector, innerState, result);
  } catch (const CBreak&) {
    // A `break` from elsewhere (a called function) ends the whole switch too.
  }
  if (!goOn && walker.m_jump == Jump::kContinue && !inLoop) {
    walker.m_jump = Jump::kNone;
    throw CContinue();
  }
  if (innerState == 2) {
    returnState = 2;
    r = std::move(result);
    return;
  }
  r = value();
}

bool CScriptWalker::RunSwitchGroups(const SwitchTable& table, const value& selector, int& returnState, value& r) {
  const value::Type type = selector.GetType();
  if (table.keys == SwitchTable::Keys::kInt && type == value::kInt) {
    const std::int32_t key = selector.ToInt();
    const auto first = std::lower_bound(table.intLabels.begin(), table.intLabels.end(), std::make_pair(key, 0u));
    auto last = first;
    while (last != table.intLabels.end() && last->first == key) ++last;
    return RunSelectedGroups(table, first, last, returnState, r);
  }
  if (table.keys == SwitchTable::Keys::kText && type == value::kString) {
    const std::wstring key = selector.ToString();
    const auto first = std::lower_bound(table.textLabels.begin(), table.textLabels.end(), key,
                                        [](const auto& entry, const std::wstring& k) { return entry.first < k; });
    auto last = first;
    while (last != table.textLabels.end() && last->first == key) ++last;
    return RunSelectedGroups(table, first, last, returnState, r);
  }
  return RunMatchingGroups(table, selector, returnState, r);
}

template <class Iterator>
bool CScriptWalker::RunSelectedGroups(const SwitchTable& table, Iterator selected, Iterator end, int& returnState,
                                      value& r) {
  const SwitchTable::Group* defaultGroup = nullptr;
  bool anyGroupRan = false;
  for (std::uint32_t index = 0; index < table.groups.size(); ++index) {
    const SwitchTable::Group& group = table.groups[index];
    // Where evaluating the group's labels would leave the position.
    if (group.lastCase) group.lastCase->MakeCurrent();
    if (group.holdsDefault) defaultGroup = &group;
    if (selected == end || selected->second != index) continue;
    ++selected;
    anyGroupRan = true;
    if (!RunCaseStatements(*group.statements, returnState, r)) return false;
  }
  if (!anyGroupRan && defaultGroup) return RunCaseStatements(*defaultGroup->statements, returnState, r);
  return true;
}

bool CScriptWalker::RunMatchingGroups(const SwitchTable& table, const value& selector, int& returnState, value& r) {
  const SwitchTable::Group* defaultGroup = nullptr;
  bool anyGroupRan = false;
  for (const SwitchTable::Group& group : table.groups) {
    // Every label of the group is evaluated, even after one has matched.
    bool matches = false;
    for (Node* label : group.labels) {
      if (!label) continue;
      value labelValue;
      label->evaluate(*this, *label, 0, labelValue);
      if (!matches) matches = CaseLabelMatches(labelValue, selector);
    }
    if (group.holdsDefault) defaultGroup = &group;  // a later `default` wins
    if (!matches) continue;
    anyGroupRan = true;
    if (!RunCaseStatements(*group.statements, returnState, r)) return false;
  }
  if (!anyGroupRan && defaultGroup) return RunCaseStatements(*defaultGroup->statements, returnState, r);
  return true;
}

bool CScriptWalker::RunCaseStatements(LineNodeCache& statements, int& returnState, value& r) {
  statements.MakeCurrent();
  for (Node* statement : statements.list) {
    value result;
    RunStatement(*statement, returnState, result, true);
    if (m_jump == Jump::kBreak) {
      m_jump = Jump::kNone;
      return false;
    }
    if (m_jump == Jump::kContinue) return false;
    if (returnState == 2) {
      r = std::move(result);
      return false;
    }
  }
  return true;
}

const SwitchTable& CScriptWalker::SwitchTableOf(LineNodeCache& node) {
  std::shared_ptr<const SwitchTable>& kept = node.Facts().switchTable;
  if (!kept) [[unlikely]]
    kept = MakeSwitchTable(node);
  return *kept;
}

void CScriptWalker::CollectSwitchGroups(SwitchTable& table, const LineAST* selector) {
  for (const LineAST* group = selector->NextSiblingLine(); group; group = group->NextSiblingLine()) {
    SwitchTable::Group& entry = table.groups.emplace_back();
    const LineAST* part = group->FirstChildLine();
    for (; part->NodeType() != SLIST; part = part->NextSiblingLine()) {
      if (part->NodeType() == LITERAL_default) {
        entry.labels.push_back(nullptr);
        entry.holdsDefault = true;
        continue;
      }
      entry.labels.push_back(&Prepared(part->FirstChildLine()));
      entry.lastCase = entry.labels.back();
    }
    entry.statements = &Prepared(part);
    for (const LineAST* statement = part->FirstChildLine(); statement; statement = statement->NextSiblingLine())
      entry.statements->list.push_back(&Prepared(statement));
  }
}

std::shared_ptr<const SwitchTable> CScriptWalker::MakeSwitchTable(LineNodeCache& node) {
  auto table = std::make_shared<SwitchTable>();
  CollectSwitchGroups(*table, node.first->node);
  // Making the table evaluates the labels, which the statement's own run then evaluates (or not)
  // in its order: the position they leave is put back.
  const CSourcePositionKeeper position;
  bool allInt = true;
  bool allText = true;
  for (std::uint32_t index = 0; index < table->groups.size(); ++index) {
    for (Node* label : table->groups[index].labels) {
      if (!label) continue;
      // Only constants: any other label may give another value, or do something, each time.
      if (label->operand != Node::kLiteral) return table;
      value labelValue;
      try {
        label->evaluate(*this, *label, 0, labelValue);
      } catch (...) {
        // Evaluating the labels in their turn reports it.
        return table;
      }
      allInt = allInt && labelValue.GetType() == value::kInt;
      allText = allText && labelValue.GetType() == value::kString;
      if (labelValue.GetType() == value::kInt) table->intLabels.emplace_back(labelValue.ToInt(), index);
      if (labelValue.GetType() == value::kString) table->textLabels.emplace_back(labelValue.ToString(), index);
    }
  }
  if (allInt) {
    SortLabels(table->intLabels);
    table->keys = SwitchTable::Keys::kInt;
  } else if (allText) {
    SortLabels(table->textLabels);
    table->keys = SwitchTable::Keys::kText;
  }
  return table;
}
