/*
 * Checks how the pool hands out vertex storage: small objects with the same vertex count share a
 * buffer divided into slots, larger ones get a buffer of their own, and ReleaseUnused drops shared
 * buffers with no taken slot. The fixture gives the pool a creation function that logs each
 * request and fails on demand, so the tests can count and measure creations without a device. Each
 * test acquires into a VertexBufferSlot, then reads that slot and the pool's entries for the
 * vertex count. Warnings are read back from the output pane of the fake main frame.
 */
#include "scene/vertex_buffer_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gfx/device_core.h"
#include "tests/support/fake_main_frame.h"

namespace {

using platform::gfx::VertexBuffer;

// A pool whose buffers need no device; the test decides which creations fail and sees each request.
class VertexBufferPoolTest : public ::testing::Test {
protected:
  // The length is in bytes: vertices times the 32 bytes of one vertex.
  struct Request {
    std::uint32_t length;
    std::uint32_t usage;
  };

  VertexBufferPoolTest()
      : pool_([this](platform::gfx::Device*, std::uint32_t length, std::uint32_t usage) -> std::shared_ptr<VertexBuffer> {
          // Logged before the failure check, so a refused creation counts as a request too.
          requests_.push_back({length, usage});
          if (failNext_ > 0) {
            --failNext_;
            return nullptr;
          }
          return std::make_shared<VertexBuffer>(core_, length, usage, kDrawnVertexFvf, platform::gfx::Pool::Managed);
        }) {}

  int OutOfMemoryWarnings() const {
    const std::wstring text = frame_.PaneText(kOutputPane);
    int count = 0;
    // After a match the search goes on one character later; without that step it would find the
    // same warning forever.
    for (std::size_t at = 0; (at = text.find(L"W200: Out of memory", at)) != std::wstring::npos; ++at) ++count;
    return count;
  }

  FakeMainFrame frame_;
  // Refers to frame_, so it must be declared after it: members are built in this order and
  // destroyed in reverse.
  ScopedMainFrame scopedFrame_{frame_};
  std::shared_ptr<platform::gfx::DeviceCore> core_ = std::make_shared<platform::gfx::DeviceCore>();
  std::vector<Request> requests_;
  // How many of the next creations return null; each failure counts it down.
  int failNext_ = 0;
  // Declared last so that it is destroyed first, while the log, the counter and the device core
  // its creation function uses still exist.
  CVertexBufferPool pool_;
};

// The slot count is 2048 / n rounded down: 682 gives 3 slots (2046 vertices), 683 only 2 (1366).
// 1024 is the last count that fits twice; from 1025 on a buffer would hold a single object, so
// sharing ends there.
TEST_F(VertexBufferPoolTest, SharesUpTo1024VerticesWithFloor2048OverNSlots) {
  struct Case {
    std::uint32_t n;
    std::uint32_t slots;  // 0: an own buffer
  };
  for (const Case c : {Case{1, 2048}, Case{36, 56}, Case{682, 3}, Case{683, 2}, Case{1024, 2}, Case{1025, 0},
                       Case{5000, 0}}) {
    SCOPED_TRACE(c.n);
    VertexBufferSlot slot;
    pool_.AcquireStorage(nullptr, slot, c.n);
    // Each n occurs once in the table, so no entry left by an earlier case can serve it and the
    // last request is its own.
    const Request& made = requests_.back();
    if (c.slots == 0) {
      EXPECT_EQ(slot.entry, nullptr);
      ASSERT_NE(slot.ownBuffer, nullptr);
      // With an own buffer the index holds the vertex count, not a slot number.
      EXPECT_EQ(slot.index, c.n);
      EXPECT_EQ(made.length, c.n * 32);
      EXPECT_EQ(made.usage, platform::gfx::kUsageWriteOnly | platform::gfx::kUsageDoNotClip);
      EXPECT_EQ(pool_.EntriesFor(c.n), nullptr);
    } else {
      ASSERT_NE(slot.entry, nullptr);
      EXPECT_EQ(slot.ownBuffer, nullptr);
      EXPECT_EQ(slot.index, 0u);
      EXPECT_EQ(slot.entry->slotCount, c.slots);
      EXPECT_EQ(made.length, c.n * c.slots * 32);
      EXPECT_EQ(made.usage, platform::gfx::kUsageWriteOnly);
    }
    pool_.GiveBack(slot);
    EXPECT_EQ(slot.ownBuffer, nullptr);
    EXPECT_EQ(slot.entry, nullptr);
  }
}

TEST_F(VertexBufferPoolTest, NoVerticesTakeNoStorage) {
  VertexBufferSlot slot;
  pool_.AcquireStorage(nullptr, slot, 0);
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(slot.entry, nullptr);
  EXPECT_EQ(slot.ownBuffer, nullptr);
  EXPECT_TRUE(pool_.IsEmpty());
}

TEST_F(VertexBufferPoolTest, ObjectsOfOneSizeShareABufferAndAFreedSlotIsTakenAgain) {
  VertexBufferSlot first, second, third;
  pool_.AcquireStorage(nullptr, first, 36);
  pool_.AcquireStorage(nullptr, second, 36);
  ASSERT_EQ(requests_.size(), 1u);
  // 56 slots of 36 vertices make 2016 vertices; the 32 left of the 2048 are not requested.
  EXPECT_EQ(requests_[0].length, 2016u * 32);
  EXPECT_EQ(first.entry, second.entry);
  EXPECT_EQ(first.index, 0u);
  EXPECT_EQ(second.index, 1u);

  pool_.GiveBack(first);
  pool_.AcquireStorage(nullptr, third, 36);
  EXPECT_EQ(third.entry, second.entry);
  EXPECT_EQ(third.index, 0u);
  // The hint moved past both taken slots.
  EXPECT_EQ(second.entry->freeHint, 2u);
  EXPECT_EQ(requests_.size(), 1u);
}

TEST_F(VertexBufferPoolTest, AFullBufferGetsANewOneInFront) {
  std::vector<VertexBufferSlot> slots(3);
  for (VertexBufferSlot& slot : slots) pool_.AcquireStorage(nullptr, slot, 1000);  // 2 slots a buffer
  EXPECT_EQ(requests_.size(), 2u);
  EXPECT_EQ(slots[0].entry, slots[1].entry);
  EXPECT_NE(slots[2].entry, slots[0].entry);
  // Slots point at their entries, so adding one in front must not move the entries already there.
  EXPECT_EQ(&pool_.EntriesFor(1000)->front(), slots[2].entry);
}

// The failed creation still leaves an entry, with 0 slots. It can serve nobody, so the next object
// of 36 vertices gets a second entry in front of it.
TEST_F(VertexBufferPoolTest, AFailedBufferWarnsAndTheNextObjectTriesANewEntry) {
  failNext_ = 1;
  VertexBufferSlot first, second;
  EXPECT_FALSE(pool_.Acquire(first, nullptr, 36));
  EXPECT_EQ(first.entry, nullptr);
  EXPECT_EQ(OutOfMemoryWarnings(), 1);
  EXPECT_EQ(pool_.EntriesFor(36)->size(), 1u);
  EXPECT_EQ(pool_.EntriesFor(36)->front().slotCount, 0u);

  EXPECT_TRUE(pool_.Acquire(second, nullptr, 36));
  EXPECT_EQ(pool_.EntriesFor(36)->size(), 2u);
  EXPECT_EQ(&pool_.EntriesFor(36)->front(), second.entry);
  EXPECT_EQ(OutOfMemoryWarnings(), 1);

  // The entry without slots goes at the next clean-up; the used one stays.
  EXPECT_FALSE(pool_.ReleaseUnused());
  EXPECT_EQ(pool_.EntriesFor(36)->size(), 1u);
}

TEST_F(VertexBufferPoolTest, AFailedOwnBufferWarnsAndLeavesTheSlotEmpty) {
  failNext_ = 1;
  VertexBufferSlot slot;
  pool_.AcquireStorage(nullptr, slot, 2000);
  EXPECT_EQ(slot.ownBuffer, nullptr);
  // The index stays 0 rather than 2000, since it is the count only when there is an own buffer.
  EXPECT_EQ(slot.index, 0u);
  EXPECT_EQ(OutOfMemoryWarnings(), 1);
  EXPECT_EQ(frame_.PaneText(kOutputPane), L"\r\nW200: Out of memory\r\n");
}

TEST_F(VertexBufferPoolTest, ReleaseUnusedKeepsEveryEntryWithATakenSlot) {
  VertexBufferSlot a, b, c;
  pool_.AcquireStorage(nullptr, a, 36);
  pool_.AcquireStorage(nullptr, b, 36);
  pool_.AcquireStorage(nullptr, c, 100);
  pool_.GiveBack(a);  // slot 0 free, slot 1 taken: stays
  pool_.GiveBack(c);  // every slot free: goes
  EXPECT_FALSE(pool_.ReleaseUnused());
  EXPECT_NE(pool_.EntriesFor(36), nullptr);
  EXPECT_EQ(pool_.EntriesFor(100), nullptr);

  pool_.GiveBack(b);
  EXPECT_TRUE(pool_.ReleaseUnused());
  EXPECT_TRUE(pool_.IsEmpty());
}

TEST_F(VertexBufferPoolTest, TakingStorageAgainGivesBackWhatTheObjectHeld) {
  VertexBufferSlot slot;
  pool_.AcquireStorage(nullptr, slot, 36);
  // Kept because the second call clears slot.entry. Giving back a slot does not delete its entry,
  // only ReleaseUnused does, so the pointer can still be read below.
  VertexBufferPoolEntry* shared = slot.entry;
  pool_.AcquireStorage(nullptr, slot, 3000);
  EXPECT_EQ(slot.entry, nullptr);
  EXPECT_NE(slot.ownBuffer, nullptr);
  // The freed slot 0 is marked with 1 and the hint moves back to it, so the next object of 36
  // vertices would start its search there.
  EXPECT_EQ(shared->freeHint, 0u);
  EXPECT_EQ(shared->free[0], 1);
}

}  // namespace
