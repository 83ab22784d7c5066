/*
 * Checks that destroyed arrays are kept per thread and handed out again with their storage but
 * without their old contents. An array goes in through Destroy or KeepArray and comes out through
 * Make or TakeArray, the last one kept being the first returned. The fixture empties the current
 * thread's store first, because it persists from test to test. An array that the store refuses or
 * gives back belongs to the caller, which has to delete it.
 */
#include "script/spare_arrays.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "script/array.h"

namespace {

class SpareArrays : public ::testing::Test {
protected:
  void SetUp() override {
    if (!spare_arrays::kKeeps) GTEST_SKIP() << "this build keeps nothing";
    // What this thread kept from the arrays of earlier tests.
    while (CArray* array = spare_arrays::TakeArray()) delete array;
  }
};

TEST_F(SpareArrays, ADestroyedArrayComesBackAsNewWithItsRoomAndReleasesItsElements) {
  CArray* inner = CArray::Make();
  CArray* array = CArray::Make();
  // The middle element brings the count of inner to 1. Destroy must drop that hold at once, even
  // though the array's memory is kept.
  array->Elements() = ValueList{value(1), value(static_cast<CScriptObject*>(inner)), value(3)};
  array->id = 41;
  array->ownerScopeId = 7;
  array->changeBits = 8;
  const value* room = array->Elements().data();
  ASSERT_EQ(inner->GetRefCount(), 1);

  array->Destroy();
  EXPECT_EQ(inner->GetRefCount(), 0);
  CArray* again = CArray::Make();
  ASSERT_EQ(again, array);
  EXPECT_TRUE(again->Elements().empty());
  EXPECT_EQ(again->Elements().data(), room);
  EXPECT_EQ(again->id, 0);
  EXPECT_EQ(again->ownerScopeId, 0);
  EXPECT_EQ(again->changeBits, 0);
  EXPECT_EQ(again->GetRefCount(), 0);
  EXPECT_EQ(spare_arrays::TakeArray(), nullptr);
  delete again;
  // A count of zero did not delete inner, so the test frees it.
  delete inner;
}

TEST_F(SpareArrays, LongArraysAndArraysPastTheLimitAreNotKept) {
  auto* longArray = new CArray(ValueList(spare_arrays::kMostKeptElements + 1, value(7)));
  // Clearing leaves the capacity, so the refusal is about the room the array still occupies and
  // not about its size, which is now 0.
  longArray->Elements().clear();
  EXPECT_FALSE(spare_arrays::KeepArray(longArray));
  delete longArray;

  std::vector<CArray*> arrays(spare_arrays::kKept + 1);
  for (CArray*& array : arrays) array = new CArray;
  for (std::size_t i = 0; i < spare_arrays::kKept; ++i) ASSERT_TRUE(spare_arrays::KeepArray(arrays[i]));
  EXPECT_FALSE(spare_arrays::KeepArray(arrays.back()));
  delete arrays.back();
  // Last kept, first given.
  for (std::size_t i = spare_arrays::kKept; i-- > 0;) ASSERT_EQ(spare_arrays::TakeArray(), arrays[i]);
  EXPECT_EQ(spare_arrays::TakeArray(), nullptr);
  for (std::size_t i = 0; i < spare_arrays::kKept; ++i) delete arrays[i];
}

// Arrays made on one thread, destroyed on another that then ends with them kept, and made again
// on a third: each holds what it was made with.
TEST(SpareArraysAcrossThreads, ArraysOfThreadsThatEndHoldWhatTheyWereMadeWith) {
  constexpr int kArrays = 100;
  // Filled by one thread and read by the next without a lock, which works because each thread is
  // joined before the following one starts.
  std::vector<CArray*> made;
  std::thread([&] {
    for (int i = 0; i < kArrays; ++i) {
      CArray* array = CArray::Make();
      array->Elements() = ValueList{value(i), value(i + 1)};
      made.push_back(array);
    }
  }).join();
  std::thread([&] {
    for (CArray* array : made) array->Destroy();
  }).join();
  std::thread([&] {
    for (int i = 0; i < kArrays; ++i) {
      CArray* array = CArray::Make();
      array->Elements().emplace_back(i);
      // A pair left over from the first thread would make the size 3.
      ASSERT_EQ(array->Elements().size(), 1u);
      EXPECT_EQ(array->Elements()[0].ToInt(), i);
      array->Destroy();
    }
  }).join();
}

}  // namespace
