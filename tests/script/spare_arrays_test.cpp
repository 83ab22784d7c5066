#include "script/spare_arrays.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <thread>
#include <vector>

#include "script/array.h"

namespace {

constexpr std::size_t kArraySize = sizeof(CArray);

class SpareArrays : public ::testing::Test {
protected:
  void SetUp() override {
    if (!spare_arrays::kKeeps) GTEST_SKIP() << "this build keeps nothing";
    // What this thread kept from the arrays of earlier tests.
    while (spare_arrays::TakeList().capacity() > 0) {
    }
    while (void* block = spare_arrays::TakeBlock(kArraySize)) ::operator delete(block, kArraySize);
  }
};

TEST_F(SpareArrays, ListsComeBackEmptyWithTheirRoomAndLongOnesKeepTheirs) {
  ValueList small{value(1), value(2), value(3)};
  const value* room = small.data();
  spare_arrays::KeepList(small);
  EXPECT_TRUE(small.empty());

  ValueList longList(spare_arrays::kMostKeptElements + 1, value(7));
  spare_arrays::KeepList(longList);
  EXPECT_EQ(longList.size(), spare_arrays::kMostKeptElements + 1);

  ValueList taken = spare_arrays::TakeList();
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(taken.data(), room);
  EXPECT_GE(taken.capacity(), 3u);
  EXPECT_EQ(spare_arrays::TakeList().capacity(), 0u);
}

TEST_F(SpareArrays, BlocksAreKeptUpToTheLimitAndOnlyForTheirSize) {
  std::vector<void*> blocks(spare_arrays::kKept + 1);
  for (void*& block : blocks) block = ::operator new(kArraySize);
  for (std::size_t i = 0; i < spare_arrays::kKept; ++i) ASSERT_TRUE(spare_arrays::KeepBlock(blocks[i], kArraySize));
  EXPECT_FALSE(spare_arrays::KeepBlock(blocks.back(), kArraySize));
  EXPECT_EQ(spare_arrays::TakeBlock(kArraySize + 16), nullptr);

  // Last kept, first given.
  for (std::size_t i = spare_arrays::kKept; i-- > 0;) ASSERT_EQ(spare_arrays::TakeBlock(kArraySize), blocks[i]);
  EXPECT_EQ(spare_arrays::TakeBlock(kArraySize), nullptr);
  EXPECT_FALSE(spare_arrays::KeepBlock(blocks.back(), kArraySize + 16));
  for (void* block : blocks) ::operator delete(block, kArraySize);
}

// Arrays made on one thread, destroyed on another that then ends with their memory kept, and
// made again on a third: each holds what it was made with.
TEST(SpareArraysAcrossThreads, ArraysOfThreadsThatEndHoldWhatTheyWereMadeWith) {
  constexpr int kArrays = 100;
  std::vector<CArray*> made;
  std::thread([&] {
    for (int i = 0; i < kArrays; ++i) made.push_back(new CArray(ValueList{value(i), value(i + 1)}));
  }).join();
  std::thread([&] {
    for (CArray* array : made) delete array;
  }).join();
  std::thread([&] {
    for (int i = 0; i < kArrays; ++i) {
      ValueList elements = spare_arrays::TakeList();
      elements.emplace_back(i);
      auto* array = new CArray(std::move(elements));
      ASSERT_EQ(array->elements.size(), 1u);
      EXPECT_EQ(array->elements[0].ToInt(), i);
      delete array;
    }
  }).join();
}

}  // namespace
