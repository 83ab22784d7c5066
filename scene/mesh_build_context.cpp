#include "scene/mesh_build_context.h"

#include <cmath>

#include "script/vector3_ops.h"

namespace {

// Cell indexes are clamped here, far beyond any real coordinate, so the neighbours of a cell
// never overflow; NaN goes to cell 0 (it welds to nothing anyway).
constexpr double kCellLimit = 4611686018427387904.0;  // 2^62

std::int64_t CellIndex(double c) {
  const double q = std::floor(c / CMeshBuildContext::kWeldCellSize);
  if (std::isnan(q)) return 0;
  if (q < -kCellLimit) return static_cast<std::int64_t>(-kCellLimit);
  if (q > kCellLimit) return static_cast<std::int64_t>(kCellLimit);
  return static_cast<std::int64_t>(q);
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

std::size_t CMeshBuildContext::CellHash::operator()(const Cell& c) const {
  std::uint64_t h = Mix(static_cast<std::uint64_t>(c.x));
  h = Mix(h ^ static_cast<std::uint64_t>(c.y));
  return static_cast<std::size_t>(Mix(h ^ static_cast<std::uint64_t>(c.z)));
}

CMeshBuildContext::Cell CMeshBuildContext::CellOf(const Vector3& p) {
  return {CellIndex(p.x), CellIndex(p.y), CellIndex(p.z)};
}

std::uint64_t CMeshBuildContext::EdgeKey(int a, int b) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
}

int CMeshBuildContext::FindWeldPartner(const Vector3& p, const std::vector<MeshVertex>& vertices) const {
  const Cell centre = CellOf(p);
  int best = -1;
  double bestDistance = kWeldDistanceSquared;
  // A partner closer than one cell side lies in one of the 27 cells around p's own.
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dz = -1; dz <= 1; ++dz) {
        const auto found = cells_.find({centre.x + dx, centre.y + dy, centre.z + dz});
        if (found == cells_.end()) continue;
        for (int index : found->second) {
          const double d = Vec3LengthSquared(vertices[index].model - p);
          if (d < bestDistance || (d == bestDistance && best >= 0 && index < best)) {
            best = index;
            bestDistance = d;
          }
        }
      }
    }
  }
  return best;
}

void CMeshBuildContext::AddVertex(const Vector3& p, int index) { cells_[CellOf(p)].push_back(index); }

int CMeshBuildContext::FindEdge(int a, int b) const {
  const auto found = edges_.find(EdgeKey(a, b));
  return found == edges_.end() ? -1 : found->second;
}

void CMeshBuildContext::AddEdge(int a, int b, int index) {
  edges_[EdgeKey(a, b)] = index;
  edges_[EdgeKey(b, a)] = index;
}

void CMeshBuildContext::ClearMaps() {
  // Swapped out rather than cleared: a finished model should not keep the buckets of its build.
  decltype(cells_)().swap(cells_);
  decltype(edges_)().swap(edges_);
}
