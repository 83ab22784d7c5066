#include "plugins/common/facet_normal.h"

#include <cmath>

namespace meshin {

void ComputeFacetNormal(MeshFacetRecord& facet) {
  const auto& a = facet.vertex[0];
  const auto& b = facet.vertex[1];
  const auto& c = facet.vertex[2];
  // Formed from differences to b in this order: rounding depends on it, and imported normals
  // must not change from one version to the next.
  const double nx = (c.y - b.y) * (b.z - a.z) - (c.z - b.z) * (b.y - a.y);
  const double ny = (c.z - b.z) * (b.x - a.x) - (b.z - a.z) * (c.x - b.x);
  const double nz = (b.y - a.y) * (c.x - b.x) - (c.y - b.y) * (b.x - a.x);
  const double squared = nx * nx + ny * ny + nz * nz;
  // The threshold is the single-precision value of 1e-20, as degenerate facets were always judged.
  if (squared > static_cast<double>(1e-20f)) {
    const double length = std::sqrt(squared);
    facet.nx = nx / length;
    facet.ny = ny / length;
    facet.nz = nz / length;
  }
}

}  // namespace meshin
