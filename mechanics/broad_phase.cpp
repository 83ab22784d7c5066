#include "mechanics/broad_phase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Below this many boxes a sweep along x costs less than sorting them into cells.
constexpr std::size_t kFewBoxes = 32;
// A box wider than this many cells is tested against every other box instead of filling cells:
// floors, walls and the odd large body are few.
constexpr double kLargeInCells = 4.0;
// Cell coordinates stay far inside 64-bit integers; a box further out than this many cells from
// the origin is treated as large.
constexpr double kFarthestCell = 1e15;

struct Cell {
  std::int64_t x, y, z;
  bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : (y != o.y ? y < o.y : z < o.z); }
};

struct Entry {
  Cell cell;
  std::size_t box;
};

double Extent(const BoundingBox& box) {
  return std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
}

// The sweep over boxes sorted by their low x edge, for a few boxes.
void Sweep(const std::vector<BoundingBox>& boxes, std::vector<std::size_t> bounded, BoxPairs& pairs) {
  std::sort(bounded.begin(), bounded.end(),
            [&](std::size_t a, std::size_t b) { return boxes[a].min.x < boxes[b].min.x; });
  for (std::size_t a = 0; a < bounded.size(); ++a) {
    const std::size_t i = bounded[a];
    for (std::size_t b = a + 1; b < bounded.size() && boxes[bounded[b]].min.x <= boxes[i].max.x; ++b)
      if (BoundingBoxOverlap(boxes[i], boxes[bounded[b]])) pairs.emplace_back(std::minmax(i, bounded[b]));
  }
}

// A uniform grid of cubes twice the median box's size: each box enters every cell it reaches, and
// a pair of overlapping boxes is reported by the one cell that holds the low corner of their
// common box, which both reach. The cost follows the boxes and their neighbours, not their square.
void Grid(const std::vector<BoundingBox>& boxes, const std::vector<std::size_t>& bounded, BoxPairs& pairs) {
  std::vector<double> extents;
  extents.reserve(bounded.size());
  for (const std::size_t i : bounded) extents.push_back(Extent(boxes[i]));
  std::nth_element(extents.begin(), extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2), extents.end());
  const double cell = 2.0 * extents[extents.size() / 2];
  if (!(cell > 0.0) || !std::isfinite(cell)) return Sweep(boxes, bounded, pairs);
  const auto cellOf = [cell](const Vector3& p) {
    return Cell{static_cast<std::int64_t>(std::floor(p.x / cell)), static_cast<std::int64_t>(std::floor(p.y / cell)),
                static_cast<std::int64_t>(std::floor(p.z / cell))};
  };
  const auto far = [cell](const Vector3& p) {
    return std::fabs(p.x / cell) > kFarthestCell || std::fabs(p.y / cell) > kFarthestCell ||
           std::fabs(p.z / cell) > kFarthestCell;
  };
  std::vector<std::size_t> large;
  std::vector<Entry> entries;
  entries.reserve(8 * bounded.size());
  for (const std::size_t i : bounded) {
    const BoundingBox& box = boxes[i];
    if (Extent(box) > kLargeInCells * cell || far(box.min) || far(box.max)) {
      large.push_back(i);
      continue;
    }
    const Cell low = cellOf(box.min);
    const Cell high = cellOf(box.max);
    for (std::int64_t x = low.x; x <= high.x; ++x)
      for (std::int64_t y = low.y; y <= high.y; ++y)
        for (std::int64_t z = low.z; z <= high.z; ++z) entries.push_back({{x, y, z}, i});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.cell == b.cell ? a.box < b.box : a.cell < b.cell;
  });
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first + 1;
    while (last < entries.size() && entries[last].cell == entries[first].cell) ++last;
    for (std::size_t a = first; a < last; ++a)
      for (std::size_t b = a + 1; b < last; ++b) {
        const BoundingBox& p = boxes[entries[a].box];
        const BoundingBox& q = boxes[entries[b].box];
        if (!BoundingBoxOverlap(p, q)) continue;
        const Vector3 corner{std::max(p.min.x, q.min.x), std::max(p.min.y, q.min.y), std::max(p.min.z, q.min.z)};
        if (cellOf(corner) == entries[first].cell) pairs.emplace_back(entries[a].box, entries[b].box);
      }
    first = last;
  }
  // Large boxes meet every other box, each pair of them once.
  std::vector<bool> isLarge(boxes.size(), false);
  for (const std::size_t i : large) isLarge[i] = true;
  for (const std::size_t i : large)
    for (const std::size_t j : bounded)
      if (j != i && !(isLarge[j] && j < i) && BoundingBoxOverlap(boxes[i], boxes[j]))
        pairs.emplace_back(std::minmax(i, j));
}

}  // namespace

BoxPairs OverlappingPairs(const std::vector<BoundingBox>& boxes) {
  const std::size_t n = boxes.size();
  std::vector<std::size_t> bounded;
  std::vector<bool> unbounded(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (BoundingBoxIsEmpty(boxes[i]))
      unbounded[i] = true;
    else
      bounded.push_back(i);
  }
  BoxPairs pairs;
  if (bounded.size() < kFewBoxes)
    Sweep(boxes, bounded, pairs);
  else
    Grid(boxes, bounded, pairs);
  // A body without a box of its own stays a candidate for every pair, so the broad phase never
  // drops a pair its body's own test might find.
  for (std::size_t i = 0; i < n; ++i)
    if (unbounded[i])
      for (std::size_t j = 0; j < n; ++j)
        if (j != i && (!unbounded[j] || j > i)) pairs.emplace_back(std::minmax(i, j));
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}
