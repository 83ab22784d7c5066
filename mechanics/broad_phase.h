// The broad phase of contact detection: which pairs of bodies' world boxes overlap, so that only
// those pairs get the bodies' own contact tests.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "script/math3d.h"

using BoxPairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The pairs (i < j) of boxes that overlap (touching counts), in (i, j) order. An empty box stands
// for a body without a box of its own, which pairs with every other. The boxes must be finite.
BoxPairs OverlappingPairs(const std::vector<BoundingBox>& boxes);
