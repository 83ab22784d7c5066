// The broad phase of contact detection: which pairs of bodies' world boxes overlap, so that only
// those pairs get the bodies' own contact tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "script/math3d.h"

class CWorkerPool;

using BoxPairs = std::vector<std::pair<std::size_t, std::size_t>>;

// Finds the overlapping pairs of one list of boxes as it moves, evaluation after evaluation. Each
// box is kept with a margin around it, in a uniform grid of cubic cells sized from the boxes when
// the list is first seen, together with the boxes whose kept boxes overlap its own: boxes that
// overlap are among those. Only a box that leaves its kept box is looked up in the grid again,
// so an evaluation tests each box against its few neighbours, and its cost follows the boxes and
// their neighbours, not their square. Boxes much larger than the cells (a floor, a wall) stay out
// of the grid: a moving box meets each of them, and one of them that moves meets every box, so
// those that stand still cost nothing more. Once the cells and buffers have grown to what the
// boxes need, a call allocates nothing.
class CBroadPhase {
public:
  // Fills pairs (its storage reused) with the pairs (i < j) of boxes that overlap (touching
  // counts), in (i, j) order. An empty box stands for a body without a box of its own, which
  // pairs with every other. The boxes must be finite. A list of another length than the last
  // starts the grid afresh. With a pool, the test of each box against its kept box and each
  // box's partners are found on its threads (the grid is changed on the calling thread alone), and
  // the pairs are the same.
  void FindPairs(const std::vector<BoundingBox>& boxes, BoxPairs& pairs, CWorkerPool* pool = nullptr,
                 bool sortedAhead = false);
  // For a caller that makes the boxes on several threads: when the grid already stands for that
  // many boxes (true), SortAhead may be called once for every box, on any thread, and FindPairs
  // then given sortedAhead with a pool, the same boxes and the same count.
  bool ReadyToSortAhead(std::size_t count);
  void SortAhead(std::size_t i, const BoundingBox& box) {
    kinds_[i] = KindOf(box);
    stays_[i] = Stays(i, box, kinds_[i]);
  }

private:
  static constexpr std::uint32_t kNone = UINT32_MAX;  // no entry, no slot
  struct Cell {
    std::int64_t x = 0, y = 0, z = 0;
    bool operator==(const Cell&) const = default;
  };
  // Where a box stands in the structure.
  enum class Kind : std::uint8_t { kUnbounded, kGridded, kLarge };
  struct Placement {
    Kind kind = Kind::kUnbounded;
    BoundingBox kept;                  // the box with its margin, when it has a box
    Cell low, high;                    // the cells the kept box reaches
    std::uint32_t firstEntry = kNone;  // its chain of entries
  };
  // A box in one cell: linked into the cell's list of boxes and into the box's list of cells.
  struct Entry {
    std::uint32_t box = 0;
    std::uint32_t slot = 0;
    std::uint32_t prevInCell = 0, nextInCell = 0;
    std::uint32_t nextOfBox = 0;
  };
  // A slot of the open-addressed table of cells; a cell that empties keeps its slot until the
  // table is rebuilt.
  struct Slot {
    Cell cell;
    std::uint32_t head = kNone;  // first entry in the cell
    bool used = false;
  };

  void Restart(const std::vector<BoundingBox>& boxes);
  // Where the box belongs, and whether it stays where it stands (its kept box holds it).
  Kind KindOf(const BoundingBox& box) const;
  bool Stays(std::size_t i, const BoundingBox& box, Kind kind) const;
  void Place(std::size_t i, const BoundingBox& box, Kind kind, bool stays);
  void Forget(std::size_t i);
  void MeetInCells(std::size_t i);
  void MeetAll(std::size_t i);
  void MeetIfClose(std::size_t i, std::size_t j);
  void Enter(std::size_t i, const Cell& low, const Cell& high);
  void Leave(std::size_t i);
  std::uint32_t SlotOf(const Cell& cell);
  void GrowTable();
  Cell CellOf(const Vector3& p) const;
  // Adds the pairs of boxes [begin, end) with their partners after them, in order.
  void AddPairs(const std::vector<BoundingBox>& boxes, std::size_t begin, std::size_t end,
                std::vector<std::size_t>& partners, BoxPairs& pairs) const;
  void Partners(std::size_t i, const std::vector<BoundingBox>& boxes, std::vector<std::size_t>& partners) const;

  double cellSize_ = 0.0;  // m: the cells' edge
  double farthest_ = 0.0;  // m: a box further out from the origin is large
  std::vector<Placement> placements_;
  std::vector<Entry> entries_;
  std::uint32_t freeEntries_ = 0;  // chain of unused entries through nextOfBox
  std::vector<Slot> slots_;        // a power of two of them
  std::vector<Slot> spareSlots_;   // the table's other buffer while it is rebuilt
  std::size_t usedSlots_ = 0;
  std::vector<std::size_t> large_;
  std::vector<std::size_t> unbounded_;
  // For each box with a box, those whose kept boxes overlap its own, less the pairs of large boxes.
  std::vector<std::vector<std::uint32_t>> neighbours_;
  // The boxes that left their kept box (or the grid) in this call.
  std::vector<std::size_t> moved_;
  std::vector<bool> isMoved_;
  // The box last looked up against each box, so that a pair sharing several cells meets once.
  std::vector<std::uint64_t> seenBy_;
  std::uint64_t visit_ = 0;
  std::vector<std::size_t> partners_;
  // With a pool: each box's kind and whether it stays, and the pairs of each run of boxes and
  // a partner list per thread, all reused.
  std::vector<Kind> kinds_;
  std::vector<std::uint8_t> stays_;
  std::vector<BoxPairs> runPairs_;
  std::vector<std::vector<std::size_t>> threadPartners_;
};
