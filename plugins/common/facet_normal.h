// The unit normal of an imported triangle.
#pragma once

#include "plugins/common/meshin_api.h"

namespace meshin {

// Sets the facet's normal to the unit vector of (c - a) x (b - a) for its corners a, b, c; a
// degenerate facet (squared length not above 1e-20) keeps the normal it has.
void ComputeFacetNormal(MeshFacetRecord& facet);

}  // namespace meshin
