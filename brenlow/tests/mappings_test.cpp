// Renumberings, placers and the pairing function: exact answers at the edges of 64-bit arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brenlow/pairing.hpp"
#include "brenlow/placer.hpp"
#include "brenlow/request.hpp"
#include "brenlow/transform.hpp"
#include "seeded_draw.hpp"

namespace brenlow {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// 2^63, the smallest number whose double no longer fits in 64 bits.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63U;

// One row feeds the same input to Apply and Invert separately, so inverted does not undo applied:
// for a shift of 3, input 3 gives 6 one way and 0 the other. A nullopt means that the room is
// refused. The shared pointer lets GoogleTest copy rows while they keep the derived type.
struct TransformCase {
  std::string what;
  std::shared_ptr<const Transformer> t;
  std::uint64_t in;
  std::uint64_t applied;
  std::optional<std::uint64_t> inverted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure would print the row's raw bytes.
void PrintTo(const TransformCase& c, std::ostream* os) {
  *os << c.what;
}

class TransformerTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformerTest, AppliesAndInverts) {
  const TransformCase& c = GetParam();
  EXPECT_EQ(c.t->Apply(c.in), c.applied);
  EXPECT_EQ(c.t->Invert(c.in), c.inverted);
}

// The wrapping rows follow from arithmetic modulo 2^64: kMax + 2 becomes 1, and adding kMax is the
// same as subtracting 1, so kMax - 1 becomes kMax - 2. Doubling 2^63 gives 0, although inverting
// 2^63 still halves it to 2^62. The closing lambda makes each row's text part of its test name, so
// the texts must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Edges, TransformerTest,
    ::testing::Values(
        TransformCase{"identity_zero", std::make_shared<identity>(), 0, 0, 0},
        TransformCase{"identity_max", std::make_shared<identity>(), kMax, kMax, kMax},
        TransformCase{"shift3_refuses_2", std::make_shared<shift>(3), 2, 5, std::nullopt},
        TransformCase{"shift3_keeps_3", std::make_shared<shift>(3), 3, 6, 0},
        TransformCase{"shift3_moves_0", std::make_shared<shift>(3), 0, 3, std::nullopt},
        TransformCase{"shift0_refuses_nothing", std::make_shared<shift>(0), 0, 0, 0},
        TransformCase{"shift0_is_identity_at_max", std::make_shared<shift>(0), kMax, kMax, kMax},
        TransformCase{"shift_wraps_past_max", std::make_shared<shift>(2), kMax, 1, kMax - 2},
        TransformCase{"shift_max_refuses_below_max", std::make_shared<shift>(kMax), kMax - 1,
                      kMax - 2, std::nullopt},
        TransformCase{"shift_max_keeps_max", std::make_shared<shift>(kMax), kMax, kMax - 1, 0},
        TransformCase{"doubling_zero", std::make_shared<doubling>(), 0, 0, 0},
        TransformCase{"doubling_refuses_odd", std::make_shared<doubling>(), 1, 2, std::nullopt},
        TransformCase{"doubling_halves_even", std::make_shared<doubling>(), 22, 44, 11},
        TransformCase{"doubling_loses_top_bit", std::make_shared<doubling>(), kTop, 0, kTop >> 1U},
        TransformCase{"doubling_top_bit_plus_one", std::make_shared<doubling>(), kTop + 1, 2,
                      std::nullopt},
        TransformCase{"doubling_max", std::make_shared<doubling>(), kMax, kMax - 1, std::nullopt}),
    [](const auto& row) { return row.param.what; });

// Columns count from 0: the eight letters of identity take two spaces, the five of shift take
// five. The kMax case pins the amount as unsigned decimal text.
TEST(TransformerNames, ParenthesisAtColumnTen) {
  EXPECT_EQ(identity().Name(), "identity  (n -> n)");
  EXPECT_EQ(doubling().Name(), "doubling  (n -> 2n)");
  EXPECT_EQ(shift(1).Name(), "shift     (n -> n+1)");
  EXPECT_EQ(shift(3).Name(), "shift     (n -> n+3)");
  EXPECT_EQ(shift(0).Name(), "shift     (n -> n+0)");
  EXPECT_EQ(shift(kMax).Name(), "shift     (n -> n+18446744073709551615)");
}

// Unlike a transformer row, this one is a matched pair: the room must lead back to the same
// member. Inputs that break this, such as wrapped or even rooms for the odd placer, cannot be rows
// here and have their own test.
struct PlacerCase {
  std::string what;
  std::shared_ptr<const Placer> p;
  std::uint64_t member;
  std::uint64_t room;
};

void PrintTo(const PlacerCase& c, std::ostream* os) {
  *os << c.what;
}

class PlacerTest : public ::testing::TestWithParam<PlacerCase> {};

TEST_P(PlacerTest, RoomAndMemberAreInverse) {
  const PlacerCase& c = GetParam();
  EXPECT_EQ(c.p->Room(c.member), c.room);
  EXPECT_EQ(c.p->Member(c.room), c.member);
}

// Member 5 in a block of 3 shows that the placer does not enforce its size. The last odd row is
// the highest member that fits: 2 * (2^63 - 1) + 1 = kMax.
INSTANTIATE_TEST_SUITE_P(
    Edges, PlacerTest,
    ::testing::Values(
        PlacerCase{"original_zero", std::make_shared<originalPlacer>(), 0, 0},
        PlacerCase{"original_max", std::make_shared<originalPlacer>(), kMax, kMax},
        PlacerCase{"contiguous_first", std::make_shared<contiguousPlacer>(3), 0, 0},
        PlacerCase{"contiguous_last", std::make_shared<contiguousPlacer>(3), 2, 2},
        PlacerCase{"contiguous_outside_block", std::make_shared<contiguousPlacer>(3), 5, 5},
        PlacerCase{"odd_first", std::make_shared<oddPlacer>(), 0, 1},
        PlacerCase{"odd_five", std::make_shared<oddPlacer>(), 5, 11},
        PlacerCase{"odd_last_unwrapped", std::make_shared<oddPlacer>(), kTop - 1, kMax}),
    [](const auto& row) { return row.param.what; });

// None of these inputs survives a round trip. Room 1 already belongs to member 0, so member 2^63
// cannot be recovered from it; room 12 gives (12 - 1) / 2 = 5, whose room is 11; for room 0 the
// subtraction yields kMax, which halves to 2^63 - 1.
TEST(OddPlacer, WrapsAndAnswersEvenRoomsForTheOddBelow) {
  const oddPlacer p;
  EXPECT_EQ(p.Room(kTop), 1U) << "2 * 2^63 + 1 wraps to 1";
  EXPECT_EQ(p.Member(12), 5U) << "an even room answers for the odd room below it";
  EXPECT_EQ(p.Member(0), kTop - 1) << "room 0 wraps the subtraction";
}

// The text is compared whole, so any change of wording has to be made here too. A block of 0
// describes itself like any other.
TEST(Placers, DescribeThemselves) {
  EXPECT_EQ(originalPlacer().Describe(), "every room n holds resident n");
  EXPECT_EQ(contiguousPlacer(3).Describe(), "block of 3: member m in room m");
  EXPECT_EQ(contiguousPlacer(0).Describe(), "block of 0: member m in room m");
  EXPECT_EQ(contiguousPlacer(18446744073709551615ULL).Describe(),
            "block of 18446744073709551615: member m in room m");
  EXPECT_EQ(oddPlacer().Describe(), "member m in odd room 2m+1");
}

struct CantorCase {
  std::uint64_t bus;
  std::uint64_t seat;
  std::uint64_t member;
};

void PrintTo(const CantorCase& c, std::ostream* os) {
  *os << "(" << c.bus << ", " << c.seat << ") -> " << c.member;
}

class CantorTest : public ::testing::TestWithParam<CantorCase> {};

// The expected value is s(s + 1) / 2 + seat with s = bus + seat, worked in wrapping 64-bit
// arithmetic. The seat alone is added at the end, so the order of the pair matters: (0, 1) gives 2
// but (1, 0) gives 1.
TEST_P(CantorTest, FoldsPairIntoMember) {
  const CantorCase& c = GetParam();
  EXPECT_EQ(cantor(c.bus, c.seat), c.member) << "(" << c.bus << ", " << c.seat << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Values, CantorTest,
    ::testing::Values(CantorCase{0, 0, 0}, CantorCase{0, 1, 2}, CantorCase{1, 0, 1},
                      CantorCase{2, 3, 18}, CantorCase{1, 1, 4},
                      // The product wraps before halving: (2^32 * (2^32 + 1)) mod 2^64 = 2^32.
                      CantorCase{std::uint64_t{1} << 32U, 0, std::uint64_t{1} << 31U},
                      // The sum wraps to 0, leaving only the seat.
                      CantorCase{kMax, 1, 1},
                      // s + 1 wraps to 0, so the product vanishes.
                      CantorCase{0, kMax, kMax}));

// Diagonal s holds the s + 1 pairs whose sum is s, with b as the seat. The last pair, (0, 99),
// folds to 99 * 100 / 2 + 99 = 5049, which lies inside the table.
TEST(Cantor, DistinctForEveryUnwrappedPairOnTheFirstDiagonals) {
  std::vector<bool> seen(100 * 101 / 2 + 100, false);
  for (std::uint64_t s = 0; s < 100; ++s) {
    for (std::uint64_t b = 0; b <= s; ++b) {
      const std::uint64_t m = cantor(s - b, b);
      // Has to stop the test, not merely record a failure, because the next lines index the table
      // with m.
      ASSERT_LT(m, seen.size());
      const auto at = static_cast<std::size_t>(m);  // below the size, so it fits
      EXPECT_FALSE(seen[at]) << "member " << m << " reached twice";
      seen[at] = true;
    }
  }
}

// Unfolding a member is the fold's inverse: the first diagonals walked pair by pair (the fold's
// own order), then pairs drawn at random wherever the fold does not wrap, and the members at the
// ends of 64 bits checked by their defining equation.
TEST(Uncantor, InvertsTheFoldOnTheFirstDiagonalsInOrder) {
  // Runs on across diagonals without a reset, because each diagonal starts where the one before
  // ended. Diagonal 2 starts at member 3, so member 4 must unfold to (1, 1).
  std::uint64_t member = 0;
  for (std::uint64_t s = 0; s < 200; ++s) {
    for (std::uint64_t seat = 0; seat <= s; ++seat, ++member) {
      // The parentheses around BusSeat are needed: the preprocessor would otherwise split the
      // macro's arguments at the comma inside the braces.
      ASSERT_EQ(uncantor(member), (BusSeat{s - seat, seat})) << "member " << member;
    }
  }
}

TEST(Uncantor, InvertsEveryFoldThatDoesNotWrap) {
  testing_support::SeededDraw draw(20261218);
  int checked = 0;
  while (checked < 20000) {
    // Choosing the scale before the pair lets small pairs turn up beside those near 2^32. The
    // shift stays far below 64, where it would be undefined.
    const int scale = static_cast<int>(draw.below(33));  // pairs of every size up to 2^32
    const std::uint64_t bus = draw.below(std::uint64_t{1} << scale);
    const std::uint64_t seat = draw.below(std::uint64_t{1} << scale);
    // A wrapped fold has lost its pair: (2^32, 0) folds to 2^31, which another pair reaches
    // without wrapping. While both numbers are below 2^31 the product fits, so only the largest
    // scale can lose a draw. Skipped draws do not count towards the total.
    if (cantorWraps(bus, seat)) {
      continue;
    }
    ASSERT_EQ(uncantor(cantor(bus, seat)), (BusSeat{bus, seat})) << bus << ", " << seat;
    ++checked;
  }
}

TEST(Uncantor, EveryMemberUpToTheLastHasItsPair) {
  // 6074000999 is the last diagonal starting below 2^64: its first member, 18446744070963499500,
  // is (6074000999, 0), and 2^64 - 1 lies on it, 2746052115 seats in.
  constexpr std::uint64_t kLastFirst = 18446744070963499500U;
  // The pairs are written out instead of folded back, because on this diagonal s(s + 1) is about
  // twice 2^64 and cantor would wrap, though the member itself fits.
  EXPECT_EQ(uncantor(kLastFirst), (BusSeat{6074000999, 0}));
  // One member earlier is the end of the diagonal before, where the bus has run down to 0 and the
  // seat equals the sum.
  EXPECT_EQ(uncantor(kLastFirst - 1), (BusSeat{0, 6074000998}));
  EXPECT_EQ(uncantor(kMax), (BusSeat{6074000999 - 2746052115, 2746052115}));
  // Also holds uncantor to being usable in constant expressions; the build fails if it stops being
  // so.
  static_assert(uncantor(18) == BusSeat{2, 3});
}

// Covers the single digit of zero, a run of trailing zeros that must not be dropped, and the
// longest value, 20 digits.
TEST(U64, DecimalText) {
  EXPECT_EQ(u64(0), "0");
  EXPECT_EQ(u64(10000), "10000");
  EXPECT_EQ(u64(kMax), "18446744073709551615");
}

}  // namespace
}  // namespace brenlow
