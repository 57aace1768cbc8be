// The array the index and the parties grow in, against std::vector: the same elements in the
// same order whatever it grew through (the heap, a reservation of its own, a larger one), and
// copies and moves that keep them.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "brenlow/detail/grow_array.hpp"
#include "seeded_draw.hpp"
#include "workload.hpp"

namespace brenlow::detail {
namespace {

// Pushes `n` drawn values onto both, making room as the hotel does (one more at a time, or
// reserve ahead now and then), and checks them alike at every size that crosses a boundary.
void growBoth(GrowArray<std::uint64_t>& array, std::vector<std::uint64_t>& reference, std::size_t n,
              testing_support::SeededDraw& draw) {
  for (std::size_t i = 0; i < n; ++i) {
    if (array.size() == array.capacity()) {
      if (draw.below(4) == 0) {
        array.reserve(array.size() + 1 + draw.index(1U << 16U));
      } else {
        array.reserve(array.empty() ? 4 : 2 * array.size());
      }
      ASSERT_GT(array.capacity(), array.size());
      // Everything held so far survived the growth, wherever it went.
      ASSERT_EQ(std::vector<std::uint64_t>(array.begin(), array.end()), reference)
          << "at " << array.size();
    }
    const std::uint64_t value = draw.any();
    array.push_back(value);
    reference.push_back(value);
  }
  ASSERT_EQ(std::vector<std::uint64_t>(array.begin(), array.end()), reference);
}

TEST(GrowArray, HoldsWhatAVectorHoldsThroughEveryKindOfGrowth) {
  testing_support::SeededDraw draw(0x6a0);
  // Past the heap (64 KiB), then past a first reservation of 1 MiB, and the one after it
  // (16 MiB): 2^22 values of 8 bytes are 32 MiB. Under an emulator, past the first only.
  const std::size_t n = testing_support::kWorkDivisor == 1 ? std::size_t{1} << 22U : 1U << 18U;
  GrowArray<std::uint64_t> array(std::size_t{1} << 20U);
  std::vector<std::uint64_t> reference;
  ASSERT_NO_FATAL_FAILURE(growBoth(array, reference, n, draw));
  if (pages::kAvailable) {
    EXPECT_GT(array.mappedBytes(), 0U);
  }
  EXPECT_EQ(array.back(), reference.back());
  // A copy holds the same, apart; a move takes it over and leaves an empty array.
  GrowArray<std::uint64_t> copy(array);
  array.pop_back();
  EXPECT_EQ(copy.size(), reference.size());
  EXPECT_EQ(copy.back(), reference.back());
  GrowArray<std::uint64_t> moved(std::move(copy));
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from array is empty
  EXPECT_EQ(std::vector<std::uint64_t>(moved.begin(), moved.end()), reference);
  moved = GrowArray<std::uint64_t>();
  EXPECT_EQ(moved.size(), 0U);
  EXPECT_EQ(moved.mappedBytes(), 0U);
}

// Small arrays stay on the heap: a hotel of a few parties maps nothing.
TEST(GrowArray, SmallArraysTakeNoPages) {
  GrowArray<std::uint64_t> array;
  array.reserve(GrowArray<std::uint64_t>::kOnHeap / sizeof(std::uint64_t));
  EXPECT_EQ(array.mappedBytes(), 0U);
  array.reserve(array.capacity() + 1);
  EXPECT_EQ(array.mappedBytes() > 0, pages::kAvailable);
}

// An array's pages, given back, serve the next array of the same reservation: a copy made
// again and again finds its pages in place rather than faulting them in anew. What is
// committed is counted while an array holds it, and no longer after.
TEST(GrowArray, PagesGivenBackServeTheNextArray) {
  if (!pages::kAvailable) {
    GTEST_SKIP() << "no pages here: arrays stay on the heap";
  }
  constexpr std::size_t kReservation = std::size_t{3} << 20U;  // a size no other test reserves
  const std::size_t before = pages::committedBytes();
  const void* first = nullptr;
  for (int round = 0; round < 3; ++round) {
    GrowArray<std::uint64_t> array(kReservation);
    array.reserve(std::size_t{1} << 17U);  // 1 MiB: past the heap
    for (std::size_t i = 0; i < array.capacity(); ++i) {
      array.push_back(i);
    }
    EXPECT_EQ(pages::committedBytes() - before, array.mappedBytes());
    first = round == 0 ? array.data() : first;
    EXPECT_EQ(array.data(), first) << "round " << round << " reserved afresh";
    EXPECT_EQ(array[12345], 12345U);
  }
  EXPECT_EQ(pages::committedBytes(), before);
}

}  // namespace
}  // namespace brenlow::detail
