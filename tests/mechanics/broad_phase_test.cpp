// The broad phase against the all-pairs test it stands in for: on every layout, at every move, the
// grid kept between calls finds exactly the pairs of boxes that overlap (touching counts), plus
// every pair with a box-less body, in (i, j) order.
#include "mechanics/broad_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "mechanics/worker_pool.h"
#include "script/vector3_ops.h"
#include "tests/support/counting_new.h"

namespace {

using Boxes = std::vector<BoundingBox>;

BoundingBox Cube(const Vector3& centre, double half) {
  return BoundingBox{{centre.x - half, centre.y - half, centre.z - half}, {centre.x + half, centre.y + half, centre.z + half}};
}

BoundingBox Slab(const Vector3& min, const Vector3& max) { return BoundingBox{min, max}; }

// The pairs of boxes seen once, by a broad phase that has seen nothing before.
BoxPairs OverlappingPairs(const Boxes& boxes) {
  CBroadPhase broadPhase;
  BoxPairs pairs;
  broadPhase.FindPairs(boxes, pairs);
  return pairs;
}

BoxPairs AllPairs(const Boxes& boxes) {
  BoxPairs pairs;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      if (BoundingBoxIsEmpty(boxes[i]) || BoundingBoxIsEmpty(boxes[j]) || BoundingBoxOverlap(boxes[i], boxes[j]))
        pairs.emplace_back(i, j);
  return pairs;
}

// A 10 x 10 x layers grid of 0.2 m cubes 0.3 m apart, as the grid scenes drop them, a floor and
// four walls first.
Boxes DroppedGrid(int layers, double drop) {
  Boxes boxes{Slab({-100, -1, -100}, {100, 0, 100}), Slab({-0.45, 0, -0.35}, {-0.25, 20, 3.05}),
              Slab({2.95, 0, -0.35}, {3.15, 20, 3.05}), Slab({-0.35, 0, -0.45}, {3.05, 20, -0.25}),
              Slab({-0.35, 0, 2.95}, {3.05, 20, 3.15})};
  for (int i = 0; i < 100 * layers; ++i) {
    const double y = std::max(0.1 + (i / 100) * 0.2, 0.5 + (i / 100) * 0.3 - drop);
    boxes.push_back(Cube({(i % 10) * 0.3, y, ((i / 10) % 10) * 0.3}, 0.1));
  }
  return boxes;
}

// A layout: its boxes at move k of a sequence.
struct Layout {
  std::string name;
  int moves;
  std::function<Boxes(int)> at;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

std::vector<Layout> Layouts() {
  return {
      // Falls until the layers stand on each other: first apart, then touching exactly.
      {"GridFallingIntoStacks", 12, [](int k) { return DroppedGrid(4, 0.05 * k); }},
      // Columns whose boxes touch face to face, shifted by a fraction of a cell per move.
      {"TouchingStacks", 8,
       [](int k) {
         Boxes boxes;
         for (int c = 0; c < 5; ++c)
           for (int level = 0; level < 8; ++level)
             boxes.push_back(Slab({c * 0.25 + 0.01 * k, level * 0.5, 0}, {c * 0.25 + 0.2 + 0.01 * k, level * 0.5 + 0.5, 0.2}));
         return boxes;
       }},
      // Large static bodies among small ones, some of the small ones large too at one move.
      {"LargeStaticBodies", 4,
       [](int k) {
         Boxes boxes = DroppedGrid(1, 0.2 * k);
         boxes.push_back(Slab({-50, -50, -50}, {50, 50, 50}));
         if (k == 2) boxes[10] = Cube({1, 1, 1}, 10);
         return boxes;
       }},
      // Bodies without a box, one of which gets one and loses it again.
      {"EmptyBoxes", 4,
       [](int k) {
         Boxes boxes = DroppedGrid(1, 0.1 * k);
         boxes[7] = BoundingBox{};
         boxes[50] = BoundingBox{};
         boxes[105] = k % 2 ? Cube({0.3, 0.3, 0.3}, 0.1) : BoundingBox{};
         return boxes;
       }},
      // Every box jumps across many cells at every move, one of them far beyond the grid.
      {"JumpsAcrossCells", 10,
       [](int k) {
         std::mt19937 random(static_cast<unsigned>(k + 1));
         std::uniform_real_distribution<double> position(-3.0, 3.0);
         Boxes boxes;
         for (int i = 0; i < 300; ++i) boxes.push_back(Cube({position(random), position(random), position(random)}, 0.12));
         boxes[17] = Cube({1e30 * (k % 3), 0, 0}, 0.12);
         return boxes;
       }},
      // Boxes on one spot, points on cell corners, and a box that shrinks to a point.
      {"CoincidentBoxes", 3,
       [](int k) {
         Boxes boxes(40, Cube({0.5, 0.5, 0.5}, 0.1));
         for (int i = 0; i < 10; ++i) boxes.push_back(Slab({0.4 * i, 0, 0}, {0.4 * i, 0, 0}));
         boxes.push_back(Cube({0.4, 0, 0}, 0.1 / (k + 1) - (k == 2 ? 0.1 / 3 : 0.0)));
         return boxes;
       }},
      // Sizes spread over two orders of magnitude, on a random walk.
      {"MixedSizesWandering", 20,
       [](int k) {
         std::mt19937 random(7);
         std::uniform_real_distribution<double> position(-2.0, 2.0), size(0.01, 1.0), step(-0.05, 0.05);
         Boxes boxes;
         for (int i = 0; i < 200; ++i) {
           const double half = size(random);
           Vector3 centre{position(random), position(random), position(random)};
           for (int m = 0; m < k; ++m) centre = centre + Vector3{step(random), step(random), step(random)};
           boxes.push_back(Cube(centre, half));
         }
         return boxes;
       }},
  };
}

class BroadPhaseLayoutTest : public ::testing::TestWithParam<Layout> {};

// One broad phase follows the layout through all its moves: what it keeps from the last move must
// never hide a pair or report one that has ended.
TEST_P(BroadPhaseLayoutTest, KeptGridFindsTheAllPairsTestsPairsAtEveryMove) {
  const Layout& layout = GetParam();
  CBroadPhase broadPhase;
  BoxPairs pairs;
  for (int k = 0; k < layout.moves; ++k) {
    SCOPED_TRACE(k);
    const Boxes boxes = layout.at(k);
    broadPhase.FindPairs(boxes, pairs);
    EXPECT_EQ(pairs, AllPairs(boxes));
  }
}

// The one-off form on the last move, and the kept grid going back over the moves in reverse.
TEST_P(BroadPhaseLayoutTest, OneOffAndReversedMovesFindTheSamePairs) {
  const Layout& layout = GetParam();
  EXPECT_EQ(OverlappingPairs(layout.at(layout.moves - 1)), AllPairs(layout.at(layout.moves - 1)));
  CBroadPhase broadPhase;
  BoxPairs pairs;
  for (int k = layout.moves - 1; k >= 0; --k) {
    SCOPED_TRACE(k);
    broadPhase.FindPairs(layout.at(k), pairs);
    EXPECT_EQ(pairs, AllPairs(layout.at(k)));
  }
}

// Spread over a pool's threads (the boxes in runs, the grid changed on the calling thread), the
// kept grid finds the same pairs in the same order at every move, with every other move's boxes
// sorted ahead by the caller as the run sorts them while it makes them.
TEST_P(BroadPhaseLayoutTest, ThreadsFindTheAllPairsTestsPairsAtEveryMove) {
  const Layout& layout = GetParam();
  CWorkerPool pool(4);
  CBroadPhase broadPhase;
  BoxPairs pairs;
  for (int k = 0; k < layout.moves; ++k) {
    SCOPED_TRACE(k);
    const Boxes boxes = layout.at(k);
    const bool ahead = k % 2 == 1 && broadPhase.ReadyToSortAhead(boxes.size());
    if (ahead)
      for (std::size_t i = 0; i < boxes.size(); ++i) broadPhase.SortAhead(i, boxes[i]);
    broadPhase.FindPairs(boxes, pairs, &pool, ahead);
    EXPECT_EQ(pairs, AllPairs(boxes));
  }
}

// Once the grid and the buffers have grown to what the moves need, following them again allocates
// nothing on the calling thread, alone or with a pool: a run's evaluations stay off the heap.
TEST_P(BroadPhaseLayoutTest, WarmedUpCallsAllocateNothing) {
  const Layout& layout = GetParam();
  std::vector<Boxes> moves;
  for (int k = 0; k < layout.moves; ++k) moves.push_back(layout.at(k));
  CWorkerPool pool(4);
  for (CWorkerPool* threads : {static_cast<CWorkerPool*>(nullptr), &pool}) {
    CBroadPhase broadPhase;
    BoxPairs pairs;
    for (int round = 0; round < 3; ++round)
      for (const Boxes& boxes : moves) broadPhase.FindPairs(boxes, pairs, threads);
    std::size_t allocations = 0;
    t_allocations = &allocations;
    for (const Boxes& boxes : moves) broadPhase.FindPairs(boxes, pairs, threads);
    t_allocations = nullptr;
    EXPECT_EQ(allocations, 0u) << (threads ? "threads" : "one thread");
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BroadPhaseLayoutTest, ::testing::ValuesIn(Layouts()),
                         [](const ::testing::TestParamInfo<Layout>& param) { return param.param.name; });

// A list of another length, as a new run brings, starts over; fewer boxes than a cell holds and
// no boxes at all work too.
TEST(BroadPhaseTest, ListsOfOtherLengthsStartOver) {
  CBroadPhase broadPhase;
  BoxPairs pairs;
  for (const int layers : {3, 1, 0, 2}) {
    SCOPED_TRACE(layers);
    const Boxes boxes = DroppedGrid(layers, 0.4);
    broadPhase.FindPairs(boxes, pairs);
    EXPECT_EQ(pairs, AllPairs(boxes));
  }
  broadPhase.FindPairs({}, pairs);
  EXPECT_TRUE(pairs.empty());
  const Boxes two{Cube({0, 0, 0}, 1), BoundingBox{}};
  broadPhase.FindPairs(two, pairs);
  EXPECT_EQ(pairs, (BoxPairs{{0, 1}}));
}

}  // namespace
