#include "mechanics/broad_phase.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "mechanics/worker_pool.h"

namespace {

// A box wider than this many cells is tested against every other box instead of filling cells:
// floors, walls and the odd large body are few.
constexpr double kLargeInCells = 4.0;
// Cell coordinates stay far inside 64-bit integers; a box further out than this many cells from
// the origin is treated as large.
constexpr double kFarthestCell = 1e15;
// The margin of a kept box, in cells: a box moving a little at each evaluation leaves its kept
// box only every so many evaluations, and boxes a little apart are not yet neighbours.
constexpr double kMarginInCells = 0.1;
// The table of cells never has fewer slots than this.
constexpr std::size_t kFewestSlots = 64;
// With a pool, the boxes go to the threads in runs of this many.
constexpr std::size_t kRunOfBoxes = 64;

double Extent(const BoundingBox& box) {
  return std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
}

bool Inside(const BoundingBox& box, const BoundingBox& outer) {
  return box.min.x >= outer.min.x && box.min.y >= outer.min.y && box.min.z >= outer.min.z &&
         box.max.x <= outer.max.x && box.max.y <= outer.max.y && box.max.z <= outer.max.z;
}

BoundingBox Widened(const BoundingBox& box, double margin) {
  return BoundingBox{{box.min.x - margin, box.min.y - margin, box.min.z - margin},
                     {box.max.x + margin, box.max.y + margin, box.max.z + margin}};
}

// BoundingBoxOverlap for two boxes known not to be empty.
bool Overlap(const BoundingBox& a, const BoundingBox& b) {
  return b.max.x >= a.min.x && b.min.x <= a.max.x &&  //
         b.max.y >= a.min.y && b.min.y <= a.max.y &&  //
         b.max.z >= a.min.z && b.min.z <= a.max.z;
}

// The cells' edge: twice the median box's size, so that a typical box reaches one to eight
// cells. Any positive size gives the same pairs; boxes that are all points get a unit cell.
double CellSizeFor(const std::vector<BoundingBox>& boxes) {
  std::vector<double> extents;
  for (const BoundingBox& box : boxes)
    if (!BoundingBoxIsEmpty(box)) extents.push_back(Extent(box));
  if (extents.empty()) return 1.0;
  const auto middle = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
  std::nth_element(extents.begin(), middle, extents.end());
  double cell = 2.0 * *middle;
  if (!(cell > 0.0) || !std::isfinite(cell)) cell = 2.0 * *std::max_element(extents.begin(), extents.end());
  return cell > 0.0 && std::isfinite(cell) ? cell : 1.0;
}

}  // namespace

bool CBroadPhase::ReadyToSortAhead(std::size_t count) {
  kinds_.resize(count);
  stays_.resize(count);
  return count == placements_.size() && cellSize_ != 0.0;
}

void CBroadPhase::FindPairs(const std::vector<BoundingBox>& boxes, BoxPairs& pairs, CWorkerPool* pool,
                            bool sortedAhead) {
  if (boxes.size() != placements_.size() || cellSize_ == 0.0) Restart(boxes);
  const std::size_t count = boxes.size();
  large_.clear();
  unbounded_.clear();
  moved_.clear();
  if (pool) {
    // Each box's test reads its own placement; the grid changes below, in the boxes' order.
    if (!sortedAhead) {
      ReadyToSortAhead(count);
      pool->ForEachChunk(count, kRunOfBoxes, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) SortAhead(i, boxes[i]);
      });
    }
    for (std::size_t i = 0; i < count; ++i) Place(i, boxes[i], kinds_[i], stays_[i]);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const Kind kind = KindOf(boxes[i]);
      Place(i, boxes[i], kind, Stays(i, boxes[i], kind));
    }
  }
  // The boxes that moved drop their neighbours before any looks up new ones in the grid as it
  // now stands.
  for (const std::size_t i : moved_) Forget(i);
  for (const std::size_t i : moved_) {
    if (placements_[i].kind == Kind::kGridded) MeetInCells(i);
    if (placements_[i].kind == Kind::kLarge) MeetAll(i);
  }
  for (const std::size_t i : moved_) isMoved_[i] = false;
  pairs.clear();
  if (!pool) return AddPairs(boxes, 0, count, partners_, pairs);
  // Each run of boxes has its own list, and the lists follow each other in the runs' order.
  const std::size_t runs = (count + kRunOfBoxes - 1) / kRunOfBoxes;
  if (runPairs_.size() < runs) runPairs_.resize(runs);
  threadPartners_.resize(static_cast<std::size_t>(pool->Threads()));
  pool->ForEachChunk(count, kRunOfBoxes, [&](std::size_t begin, std::size_t end, int k) {
    BoxPairs& run = runPairs_[begin / kRunOfBoxes];
    run.clear();
    AddPairs(boxes, begin, end, threadPartners_[static_cast<std::size_t>(k)], run);
  });
  for (std::size_t r = 0; r < runs; ++r) pairs.insert(pairs.end(), runPairs_[r].begin(), runPairs_[r].end());
  // Which thread takes which run changes from call to call: each thread's list gets room for the
  // longest any has needed, or a warmed-up call would still allocate when a thread first meets
  // the busiest run.
  std::size_t most = 0;
  for (const std::vector<std::size_t>& partners : threadPartners_) most = std::max(most, partners.capacity());
  for (std::vector<std::size_t>& partners : threadPartners_) partners.reserve(most);
}

// Each box's partners after it, in order: the pairs come out sorted.
void CBroadPhase::AddPairs(const std::vector<BoundingBox>& boxes, std::size_t begin, std::size_t end,
                           std::vector<std::size_t>& partners, BoxPairs& pairs) const {
  for (std::size_t i = begin; i < end; ++i) {
    partners.clear();
    if (placements_[i].kind == Kind::kUnbounded) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) partners.push_back(j);
    } else {
      Partners(i, boxes, partners);
      if (partners.size() > 1) std::sort(partners.begin(), partners.end());
    }
    for (const std::size_t j : partners) pairs.emplace_back(i, j);
  }
}

// Empties the grid and sizes its cells for these boxes.
void CBroadPhase::Restart(const std::vector<BoundingBox>& boxes) {
  cellSize_ = CellSizeFor(boxes);
  farthest_ = kFarthestCell * cellSize_;
  placements_.assign(boxes.size(), Placement{});
  entries_.clear();
  freeEntries_ = kNone;
  slots_.assign(std::max(kFewestSlots, std::bit_ceil(4 * boxes.size())), Slot{});
  usedSlots_ = 0;
  neighbours_.assign(boxes.size(), {});
  isMoved_.assign(boxes.size(), false);
  seenBy_.assign(boxes.size(), 0);
  visit_ = 0;
}

CBroadPhase::Kind CBroadPhase::KindOf(const BoundingBox& box) const {
  const auto far = [this](const Vector3& p) {
    return std::fabs(p.x) > farthest_ || std::fabs(p.y) > farthest_ || std::fabs(p.z) > farthest_;
  };
  if (BoundingBoxIsEmpty(box)) return Kind::kUnbounded;
  if (Extent(box) > kLargeInCells * cellSize_ || far(box.min) || far(box.max)) return Kind::kLarge;
  return Kind::kGridded;
}

bool CBroadPhase::Stays(std::size_t i, const BoundingBox& box, Kind kind) const {
  const Placement& placement = placements_[i];
  if (kind == Kind::kUnbounded) return placement.kind == Kind::kUnbounded;
  return kind == placement.kind && Inside(box, placement.kept);
}

// Sorts box i into the unbounded, the large and the gridded boxes. A gridded box that left its
// kept box, or the grid, has moved: it gets a new kept box, and enters other cells only when that
// reaches other cells.
void CBroadPhase::Place(std::size_t i, const BoundingBox& box, Kind kind, bool stays) {
  if (kind == Kind::kUnbounded) unbounded_.push_back(i);
  if (kind == Kind::kLarge) large_.push_back(i);
  if (stays) return;
  Placement& placement = placements_[i];
  const Kind was = placement.kind;
  moved_.push_back(i);
  isMoved_[i] = true;
  placement.kind = kind;
  const bool wasGridded = was == Kind::kGridded;
  if (kind != Kind::kGridded) {
    if (wasGridded) Leave(i);
    placement.kept = Widened(box, kMarginInCells * cellSize_);
    return;
  }
  placement.kept = Widened(box, kMarginInCells * cellSize_);
  const Cell low = CellOf(placement.kept.min);
  const Cell high = CellOf(placement.kept.max);
  if (wasGridded && placement.low == low && placement.high == high) return;
  if (wasGridded) Leave(i);
  Enter(i, low, high);
  placement.low = low;
  placement.high = high;
}

// Takes moved box i out of its neighbours' lists; a moved neighbour drops its whole list itself.
void CBroadPhase::Forget(std::size_t i) {
  for (const std::uint32_t j : neighbours_[i]) {
    if (isMoved_[j]) continue;
    std::vector<std::uint32_t>& theirs = neighbours_[j];
    *std::find(theirs.begin(), theirs.end(), static_cast<std::uint32_t>(i)) = theirs.back();
    theirs.pop_back();
  }
  neighbours_[i].clear();
}

// Makes moved gridded box i and the boxes whose kept boxes overlap its own neighbours: those in
// its cells and the large ones, each pair once (a moved box before it has already met it).
void CBroadPhase::MeetInCells(std::size_t i) {
  ++visit_;
  seenBy_[i] = visit_;
  for (std::uint32_t e = placements_[i].firstEntry; e != kNone; e = entries_[e].nextOfBox)
    for (std::uint32_t o = slots_[entries_[e].slot].head; o != kNone; o = entries_[o].nextInCell) {
      const std::uint32_t j = entries_[o].box;
      if (seenBy_[j] == visit_) continue;
      seenBy_[j] = visit_;
      MeetIfClose(i, j);
    }
  for (const std::size_t j : large_) MeetIfClose(i, j);
}

// Makes moved large box i and the gridded boxes whose kept boxes overlap its own neighbours.
// Large boxes are tested against each other at every call instead.
void CBroadPhase::MeetAll(std::size_t i) {
  for (std::size_t j = 0; j < placements_.size(); ++j)
    if (placements_[j].kind == Kind::kGridded) MeetIfClose(i, j);
}

void CBroadPhase::MeetIfClose(std::size_t i, std::size_t j) {
  if ((isMoved_[j] && j < i) || !Overlap(placements_[i].kept, placements_[j].kept)) return;
  neighbours_[i].push_back(static_cast<std::uint32_t>(j));
  neighbours_[j].push_back(static_cast<std::uint32_t>(i));
}

// Links box i into every cell from low to high.
void CBroadPhase::Enter(std::size_t i, const Cell& low, const Cell& high) {
  std::uint32_t& chain = placements_[i].firstEntry;
  for (std::int64_t x = low.x; x <= high.x; ++x)
    for (std::int64_t y = low.y; y <= high.y; ++y)
      for (std::int64_t z = low.z; z <= high.z; ++z) {
        // The slot first: finding it may rebuild the table, which rewrites the entries' slots.
        const std::uint32_t slot = SlotOf({x, y, z});
        std::uint32_t e = freeEntries_;
        if (e != kNone) {
          freeEntries_ = entries_[e].nextOfBox;
        } else {
          e = static_cast<std::uint32_t>(entries_.size());
          entries_.emplace_back();
        }
        const std::uint32_t head = slots_[slot].head;
        entries_[e] = Entry{static_cast<std::uint32_t>(i), slot, kNone, head, chain};
        if (head != kNone) entries_[head].prevInCell = e;
        slots_[slot].head = e;
        chain = e;
      }
}

// Unlinks box i from all its cells and frees its entries.
void CBroadPhase::Leave(std::size_t i) {
  std::uint32_t& chain = placements_[i].firstEntry;
  while (chain != kNone) {
    Entry& entry = entries_[chain];
    if (entry.prevInCell != kNone)
      entries_[entry.prevInCell].nextInCell = entry.nextInCell;
    else
      slots_[entry.slot].head = entry.nextInCell;
    if (entry.nextInCell != kNone) entries_[entry.nextInCell].prevInCell = entry.prevInCell;
    const std::uint32_t next = entry.nextOfBox;
    entry.nextOfBox = freeEntries_;
    freeEntries_ = chain;
    chain = next;
  }
}

// The slot of the cell, taken if the cell has none yet.
std::uint32_t CBroadPhase::SlotOf(const Cell& cell) {
  // At most half the slots in use keeps the probe sequences short.
  if (2 * (usedSlots_ + 1) > slots_.size()) GrowTable();
  const std::size_t mask = slots_.size() - 1;
  // Unsigned arithmetic: the mix may wrap.
  std::uint64_t h = static_cast<std::uint64_t>(cell.x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(cell.y) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<std::uint64_t>(cell.z) * 0x165667B19E3779F9ull;
  h ^= h >> 31;
  std::size_t s = static_cast<std::size_t>(h) & mask;
  while (slots_[s].used && !(slots_[s].cell == cell)) s = (s + 1) & mask;
  if (!slots_[s].used) {
    slots_[s] = Slot{cell, kNone, true};
    ++usedSlots_;
  }
  return static_cast<std::uint32_t>(s);
}

// Rebuilds the table with the cells that hold a box, dropping those that emptied: a box that
// wanders keeps the table the size of the cells in use. The two buffers take turns, so a
// rebuild to the same size allocates nothing.
void CBroadPhase::GrowTable() {
  std::size_t live = 0;
  for (const Slot& slot : slots_) live += slot.used && slot.head != kNone;
  spareSlots_.assign(std::max(kFewestSlots, std::bit_ceil(4 * (live + 1))), Slot{});
  std::swap(slots_, spareSlots_);
  usedSlots_ = 0;
  for (const Slot& old : spareSlots_) {
    if (!old.used || old.head == kNone) continue;
    const std::uint32_t s = SlotOf(old.cell);
    slots_[s].head = old.head;
    for (std::uint32_t e = old.head; e != kNone; e = entries_[e].nextInCell) entries_[e].slot = s;
  }
}

CBroadPhase::Cell CBroadPhase::CellOf(const Vector3& p) const {
  return Cell{static_cast<std::int64_t>(std::floor(p.x / cellSize_)),
              static_cast<std::int64_t>(std::floor(p.y / cellSize_)),
              static_cast<std::int64_t>(std::floor(p.z / cellSize_))};
}

// The boxes after box i that overlap it: among its neighbours, among the large boxes when it is
// one, and those without a box.
void CBroadPhase::Partners(std::size_t i, const std::vector<BoundingBox>& boxes,
                           std::vector<std::size_t>& partners) const {
  const BoundingBox& box = boxes[i];
  for (const std::uint32_t j : neighbours_[i])
    if (j > i && Overlap(box, boxes[j])) partners.push_back(j);
  if (placements_[i].kind == Kind::kLarge)
    for (const std::size_t j : large_)
      if (j > i && Overlap(box, boxes[j])) partners.push_back(j);
  for (const std::size_t j : unbounded_)
    if (j > i) partners.push_back(j);
}
