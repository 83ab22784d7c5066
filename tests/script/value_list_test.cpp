#include "script/value_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "script/value.h"

namespace {

// A list that grows past the size from which lists are mapped by themselves keeps every element
// through each move, and its large blocks are aligned for huge pages.
TEST(ValueList, GrowingPastTheMappedSizeKeepsEveryElement) {
  const std::size_t largeCount = value_memory::kLargeBytes / sizeof(value);
  ValueList list;
  bool sawLargeBlock = false;
  for (std::size_t i = 0; i < 3 * largeCount; ++i) {
    list.push_back(value(static_cast<std::int32_t>(i)));
    if (list.capacity() * sizeof(value) >= value_memory::kLargeBytes) {
      sawLargeBlock = true;
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(list.data()) % (std::size_t{2} << 20), 0u) << "at " << i;
    }
  }
  EXPECT_TRUE(sawLargeBlock);
  for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i].ToInt(), static_cast<std::int32_t>(i)) << i;

  // Copies and shrinking move between the two kinds of memory.
  ValueList copy = list;
  copy.resize(10);
  copy.shrink_to_fit();
  EXPECT_EQ(copy[9].ToInt(), 9);
  list.clear();
  list.shrink_to_fit();
  EXPECT_EQ(list.capacity(), 0u);
}

// A size no system can give fails as an allocation does, not with a wrapped-around size.
TEST(ValueList, ImpossibleSizesThrow) {
  ValueListAllocator<value> allocator;
  EXPECT_THROW((void)allocator.allocate(static_cast<std::size_t>(-1) / 2), std::bad_alloc);
  EXPECT_THROW((void)allocator.allocate(std::size_t{1} << 50), std::bad_alloc);
}

}  // namespace
