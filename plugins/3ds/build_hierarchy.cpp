#include "plugins/3ds/build_hierarchy.h"

#include <cstddef>

namespace meshin {

namespace {

// True when candidate is node itself or one of its ancestors along the links made so far.
bool IsSelfOrAncestor(const std::vector<int>& parentOf, int node, int candidate) {
  for (int at = node; at >= 0; at = parentOf[static_cast<std::size_t>(at)]) {
    if (at == candidate) return true;
  }
  return false;
}

// Shortens the chain of ancestors for a node with parent value p after one with previous.
void TrimStack(std::vector<int>& stack, int p, int previous) {
  if (p < 0) {
    stack.clear();  // no parent: the node starts a new tree
  } else if (p == previous) {
    if (!stack.empty()) stack.pop_back();  // a sibling of the previous node
  } else if (p < previous) {
    while (stack.size() > static_cast<std::size_t>(p) + 1) stack.pop_back();
  }
}

}  // namespace

void BuildHierarchy(const std::vector<MeshHierarchyNode>& nodes, std::vector<MeshObjectEntry>& objects) {
  std::vector<int> stack;
  std::vector<int> parentOf(objects.size(), -1);
  int previous = -2;
  for (const auto& node : nodes) {
    const int id = FindObjectByName(objects, node.objectName);
    if (id >= 0) {
      TrimStack(stack, node.parent, previous);
      const auto self = static_cast<std::size_t>(id);
      if (!stack.empty() && parentOf[self] < 0 && !IsSelfOrAncestor(parentOf, stack.back(), id)) {
        auto& parent = objects[static_cast<std::size_t>(stack.back())];
        parent.children.push_back(id);
        parentOf[self] = stack.back();
        objects[self].isRoot = 0;
      }
      stack.push_back(id);
    }
    previous = node.parent;
  }
}

}  // namespace meshin
