// The list the hotel keeps its arrivals in, against a vector: the same elements in the same
// order at every size across its chunks' edges, addresses that never move, and a failed push
// that leaves it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "brenlow/stable_list.hpp"

namespace brenlow {
namespace {

// A value of element i that no other element shares.
std::uint64_t valueOf(std::size_t i) {
  return 0x9e37'79b9'7f4a'7c15ULL * (i + 1);
}

TEST(StableList, HoldsWhatAVectorHoldsAndNeverMovesIt) {
  StableList<std::uint64_t> list;
  std::vector<std::uint64_t> reference;
  std::vector<const std::uint64_t*> addresses;
  // Past the edges of hundreds of chunks, and of the growth of the vector of their addresses.
  for (std::size_t i = 0; i < 13000; ++i) {
    list.push_back(valueOf(i));
    reference.push_back(valueOf(i));
    addresses.push_back(&list.back());
    ASSERT_EQ(list.size(), reference.size());
    ASSERT_GE(list.capacity(), list.size());
  }
  ASSERT_TRUE(std::equal(list.begin(), list.end(), reference.begin(), reference.end()));
  ASSERT_TRUE(std::equal(list.rbegin(), list.rend(), reference.rbegin(), reference.rend()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    ASSERT_EQ(&list[i], addresses[i]) << "element " << i << " moved";
  }
  // Spare capacity at most the newest chunk.
  EXPECT_EQ(list.capacity(), 13024U);
}

TEST(StableList, IteratorsAreRandomAccess) {
  static_assert(std::random_access_iterator<StableList<int>::const_iterator>);
  StableList<int> list;
  for (int i = 0; i < 100; ++i) {
    list.push_back(i * i);
  }
  const auto at = std::lower_bound(list.begin(), list.end(), 49 * 49);
  EXPECT_EQ(at - list.begin(), 49);
  EXPECT_EQ(at[2], 51 * 51);
  EXPECT_EQ(*(list.end() - 1), 99 * 99);
  EXPECT_EQ(list.rbegin()[1], 98 * 98);
}

TEST(StableList, CopiesAndMovesKeepTheElements) {
  StableList<std::string> list;
  for (int i = 0; i < 300; ++i) {
    list.push_back("element " + std::to_string(i));
  }
  StableList<std::string> copy(list);
  ASSERT_TRUE(std::equal(copy.begin(), copy.end(), list.begin(), list.end()));
  const std::string* first = &copy.front();
  StableList<std::string> moved(std::move(copy));
  EXPECT_EQ(&moved.front(), first) << "a move takes the chunks over";
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): left empty, as documented
  copy = moved;
  EXPECT_EQ(copy.back(), "element 299");
}

// An element whose constructor throws on request.
struct Fussy {
  explicit Fussy(int v) : value(v) {
    if (v < 0) {
      throw std::invalid_argument("no");
    }
  }
  int value;
};

TEST(StableList, AnElementThatFailsToBeMadeLeavesTheListAsItWas) {
  StableList<Fussy> list;
  for (int i = 0; i < 32; ++i) {
    list.emplace_back(i);
  }
  // The 33rd would open the second chunk: the chunk stays as capacity, the list is unchanged.
  EXPECT_THROW(list.emplace_back(-1), std::invalid_argument);
  EXPECT_EQ(list.size(), 32U);
  EXPECT_EQ(list.back().value, 31);
  list.emplace_back(32);
  EXPECT_EQ(list.size(), 33U);
  EXPECT_EQ(list.back().value, 32);
}

}  // namespace
}  // namespace brenlow
