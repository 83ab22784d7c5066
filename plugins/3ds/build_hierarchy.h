// Turning the keyframer's node list into parent and child links between objects.
#pragma once

#include <vector>

#include "plugins/common/mesh_tables.h"

namespace meshin {

// Links each node's object under the object its parent value points to, tracked with a stack of
// the current chain of ancestors. A negative parent makes a root. An object is linked under at
// most one parent and never under itself or one of its descendants, so the links form a forest
// even when a file names the same object in several nodes.
void BuildHierarchy(const std::vector<MeshHierarchyNode>& nodes, std::vector<MeshObjectEntry>& objects);

}  // namespace meshin
