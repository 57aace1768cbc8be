// The ledger: forward and backward walks through the stack of renumberings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

#include "brenlow/hotel.hpp"

namespace brenlow {
namespace {

// Checks hotel answers worked out by hand, in both directions: from a room back to its occupant,
// and from a party's member forward to its present room. Each admission renumbers those already
// in, so the order of admissions in a test fixes its expected rooms. The walkthrough queries are
// table rows that pair a question with its answer as text, and each row is asked of a freshly
// built WalkthroughHotel. Other tests cover a new hotel, a single guest, references held while the
// ledger grows, and bus sizes at the extremes.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

static_assert(!std::is_copy_constructible_v<Hotel> && !std::is_copy_assignable_v<Hotel>);
static_assert(std::is_nothrow_move_constructible_v<Hotel> &&
              std::is_nothrow_move_assignable_v<Hotel>);
// An arrival has to be bound by reference, as the tests do; a plain `auto` copy would not compile.
static_assert(!std::is_copy_constructible_v<Arrival> && !std::is_copy_assignable_v<Arrival>);

std::string show(const Occupant& o) {
  return std::string(o.Arrival) + "#" + std::to_string(o.Member);
}

TEST(FreshHotel, FoundingResidentsHoldEveryRoom) {
  const Hotel h = Hotel::New();
  for (const std::uint64_t room :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{999999}, kMax}) {
    EXPECT_EQ(h.WhoIsInRoom(room), (Occupant{"founding-residents", room}));
    EXPECT_TRUE(h.IsOccupied(room));
  }
  // The founders count as an admission: they take index 0 in both lists, paired with the identity,
  // so the first real admission has index 1.
  ASSERT_EQ(h.Arrivals().size(), 1U);
  ASSERT_EQ(h.Transforms().size(), 1U);
  const Arrival& founders = h.Arrivals()[0];
  EXPECT_EQ(founders.Label(), "founding-residents");
  // -1 stands for a party without end; the infinite bus and the fleet report it too.
  EXPECT_EQ(founders.Size(), -1);
  EXPECT_EQ(founders.idx(), 0U);
  EXPECT_EQ(founders.RoomOf(42), 42U);
  EXPECT_EQ(h.Transforms()[0]->Name(), "identity  (n -> n)");
}

// MemberIn is the placer's Member computed inline; it must agree with the placer on every
// room, even ones the hotel itself never asks about (even rooms for an infinite bus, rooms past
// a bus's size), since callers may ask it directly.
TEST(Arrivals, MemberInAgreesWithThePlacerOnEveryRoom) {
  Hotel h = Hotel::New();
  const Arrival& guest = h.AddGuest(Request{"g", "vm", 1, 1});
  const Arrival& bus = h.AddBus("b", 3);
  const Arrival& infinite = h.AddInfiniteBus("i");
  // The InfiniteBuses handle is a temporary, but arr() refers to the arrival held in the ledger,
  // so the reference outlives the handle.
  const Arrival& fleet = h.AddInfiniteBuses("f").arr();
  // Chosen for both sides of the bus's last seat (2 and 3), odd and even rooms, the step across
  // the top bit (kMax / 2 and the next), and the two ends of the range.
  const std::uint64_t rooms[] = {0, 1, 2, 3, 4, 10, 11, kMax / 2, kMax / 2 + 1, kMax - 1, kMax};
  for (const Arrival* arrival : {&h.Arrivals()[0], &guest, &bus, &infinite, &fleet}) {
    for (const std::uint64_t room : rooms) {
      EXPECT_EQ(arrival->MemberIn(room), arrival->placer().Member(room))
          << arrival->Label() << ", room " << room;
    }
  }
  EXPECT_EQ(infinite.MemberIn(0), kMax >> 1U) << "0 - 1 wraps before the shift";
  // (12 - 1) >> 1 = 5, the same member as room 11.
  EXPECT_EQ(infinite.MemberIn(12), 5U) << "an even room answers for the odd room below it";
}

TEST(SingleGuest, TakesRoomZeroAndEveryoneMovesUpOne) {
  Hotel h = Hotel::New();
  const Arrival& alice = h.AddGuest(Request{"alice", "vm", 2, 8192});
  EXPECT_EQ(alice.Label(), "guest:alice");
  EXPECT_EQ(alice.Size(), 1);
  EXPECT_EQ(alice.idx(), 1U);
  EXPECT_EQ(alice.RoomOf(0), 0U);
  EXPECT_EQ(show(h.WhoIsInRoom(0)), "guest:alice#0");
  EXPECT_EQ(show(h.WhoIsInRoom(1)), "founding-residents#0");
  EXPECT_EQ(show(h.WhoIsInRoom(2)), "founding-residents#1");
  EXPECT_EQ(show(h.WhoIsInRoom(3)), "founding-residents#2");
  // The forward direction of the answers above: member 0 goes from room 0 to 0 + 1.
  EXPECT_EQ(h.Arrivals()[0].RoomOf(0), 1U) << "the first resident was pushed to room 1";
}

// The hotel of the narrated walkthrough: a guest, a bus of 3, an infinite bus and a fleet.
struct WalkthroughHotel {
  // Members are initialized in declaration order, so `h` must stay first and the four admissions
  // in this order: it sets their indices 1 to 4 and every expected room below.
  Hotel h = Hotel::New();
  const Arrival& alice = h.AddGuest(Request{"alice", "vm", 2, 8192});
  const Arrival& blue = h.AddBus("blue", 3);
  const Arrival& ghost = h.AddInfiniteBus("ghost");
  const InfiniteBuses fleet = h.AddInfiniteBuses("fleet");
};

struct Query {
  std::string what;
  // Takes the hotel as an argument because rows are built before any hotel exists; a row captures
  // only numbers.
  std::function<std::string(const WalkthroughHotel&)> ask;
  std::string answer;
};

// `admission` indexes the arrivals: 1 alice, 2 the blue bus, 3 the ghost bus, 4 the fleet.
Query roomOf(std::string what, std::size_t admission, std::uint64_t member, std::uint64_t room) {
  // Captured by value, since the parameters are gone by the time the test calls the function.
  return {std::move(what),
          [admission, member](const WalkthroughHotel& w) {
            return std::to_string(w.h.Arrivals()[admission].RoomOf(member));
          },
          std::to_string(room)};
}

Query seatRoom(std::string what, std::uint64_t bus, std::uint64_t seat, std::uint64_t room) {
  return {std::move(what),
          [bus, seat](const WalkthroughHotel& w) {
            return std::to_string(w.fleet.SeatRoom(bus, seat));
          },
          std::to_string(room)};
}

Query who(std::uint64_t room, std::string occupant) {
  // The text doubles as the test's name, which GoogleTest requires to be unique and made of
  // letters, digits and underscores; hence no parentheses, and no room listed twice.
  return {"WhoIsInRoom_" + std::to_string(room),
          [room](const WalkthroughHotel& w) { return show(w.h.WhoIsInRoom(room)); },
          std::move(occupant)};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Query's namespace.
void PrintTo(const Query& q, std::ostream* os) {
  *os << q.what << " -> " << q.answer;
}

class WalkthroughQueries : public ::testing::TestWithParam<Query> {};

TEST_P(WalkthroughQueries, Answer) {
  const WalkthroughHotel w;
  EXPECT_EQ(GetParam().ask(w), GetParam().answer);
}

// Forwards, alice's room 0 becomes 0 + 3 = 3 for the blue bus, then 6 and 12 for the two
// doublings. Backwards, room 1000000 halves to 500000 and 250000, then loses 3 and 1 to give
// founder 249996. A fleet seat is first paired into one member number: bus 2, seat 3 gives 5 * 6 /
// 2 + 3 = 18, seated in room 2 * 18 + 1 = 37.
INSTANTIATE_TEST_SUITE_P(
    AfterFourAdmissions, WalkthroughQueries,
    ::testing::Values(roomOf("RoomOf_alice_0", 1, 0, 12), roomOf("RoomOf_blue_0", 2, 0, 0),
                      roomOf("RoomOf_blue_2", 2, 2, 8), roomOf("RoomOf_ghost_0", 3, 0, 2),
                      roomOf("RoomOf_ghost_5", 3, 5, 22), seatRoom("SeatRoom_0_0", 0, 0, 1),
                      seatRoom("SeatRoom_0_1", 0, 1, 5), seatRoom("SeatRoom_1_0", 1, 0, 3),
                      seatRoom("SeatRoom_2_3", 2, 3, 37), who(0, "bus:blue#0"),
                      who(1, "inf-buses:fleet#0"), who(4, "bus:blue#1"), who(6, "inf-bus:ghost#1"),
                      who(12, "guest:alice#0"), who(16, "founding-residents#0"),
                      who(20, "founding-residents#1"), who(37, "inf-buses:fleet#18"),
                      who(1000000, "founding-residents#249996"),
                      who(999999, "inf-buses:fleet#499999")),
    [](const auto& row) { return row.param.what; });

TEST(WalkthroughLedger, ListsGrowTogetherAndArrivalsKnowTheirIndex) {
  const WalkthroughHotel w;
  const auto& arrivals = w.h.Arrivals();
  const auto transforms = w.h.Transforms();
  ASSERT_EQ(arrivals.size(), 5U);
  ASSERT_EQ(transforms.size(), 5U);
  const char* labels[] = {"founding-residents", "guest:alice", "bus:blue", "inf-bus:ghost",
                          "inf-buses:fleet"};
  const char* names[] = {"identity  (n -> n)", "shift     (n -> n+1)", "shift     (n -> n+3)",
                         "doubling  (n -> 2n)", "doubling  (n -> 2n)"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(arrivals[i].idx(), i);
    EXPECT_EQ(arrivals[i].Label(), labels[i]);
    EXPECT_EQ(transforms[i]->Name(), names[i]);
  }
  // Each admission seats its party with the placer of its kind: the guest on a block of one.
  const char* placers[] = {"every room n holds resident n", "block of 1: member m in room m",
                           "block of 3: member m in room m", "member m in odd room 2m+1",
                           "member m in odd room 2m+1"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(arrivals[i].placer().Describe(), placers[i]) << labels[i];
  }
  // Compares addresses: the handle must refer to the ledger's own entry, not to a copy.
  EXPECT_EQ(&w.fleet.arr(), &arrivals[4]);
  EXPECT_EQ(w.blue.Size(), 3);
  EXPECT_EQ(w.ghost.Size(), -1);
  EXPECT_EQ(w.fleet.arr().Size(), -1);
}

TEST(WalkthroughLedger, EveryRoomInARangeHasOneOccupantWhoLivesThere) {
  const WalkthroughHotel w;
  for (std::uint64_t room = 0; room < 2000; ++room) {
    const Occupant occ = w.h.WhoIsInRoom(room);
    const auto& arrivals = w.h.Arrivals();
    // Finding the party by label works only because the five labels differ.
    const auto party = std::find_if(arrivals.begin(), arrivals.end(),
                                    [&](const Arrival& a) { return a.Label() == occ.Arrival; });
    // Must be fatal, as the next line dereferences `party`.
    ASSERT_NE(party, arrivals.end()) << "room " << room;
    EXPECT_EQ(party->RoomOf(occ.Member), room) << show(occ);
  }
}

TEST(Ledger, ReferencesSurviveGrowth) {
  Hotel h = Hotel::New();
  const Arrival& first = h.AddBus("first", 2);
  // Kept to show later that the label's characters, and not just the Arrival object, stayed at the
  // same address.
  const char* label = first.Label().data();
  for (int i = 0; i < 5000; ++i) {
    h.AddGuest(Request{std::to_string(i), "vm", 1, 1});
  }
  EXPECT_EQ(&h.Arrivals()[1], &first);
  EXPECT_EQ(first.Label().data(), label);
  // Member 1 started in room 1, and 1 + 5000 = 5001.
  EXPECT_EQ(first.RoomOf(1), 5001U) << "pushed up by one for each later guest";
  EXPECT_EQ(show(h.WhoIsInRoom(5001)), "bus:first#1");
  // The first of the 5000 guests took room 0 and was moved up by the 4999 after it.
  EXPECT_EQ(show(h.WhoIsInRoom(4999)), "guest:0#0");
}

// Size is recorded, never consulted: a bus whose k reads as a negative Size, or an empty bus,
// is seated purely by its renumbering.
TEST(Ledger, AnswersFollowTheRenumberingNotSize) {
  Hotel h = Hotel::New();
  // 2^63 + 2 has its top bit set, so as a signed 64-bit number it is negative, yet as a shift it
  // still leaves room above for the founders.
  const std::uint64_t huge = (std::uint64_t{1} << 63U) + 2;
  const Arrival& big = h.AddBus("big", huge);
  EXPECT_LT(big.Size(), 0) << "k taken as signed";
  // The last seat of the block: rooms 0 to huge - 1 belong to the bus, and the next room is
  // founder 0's.
  EXPECT_EQ(show(h.WhoIsInRoom(huge - 1)), "bus:big#" + std::to_string(huge - 1));
  EXPECT_EQ(show(h.WhoIsInRoom(huge)), "founding-residents#0");
  EXPECT_EQ(h.Arrivals()[0].RoomOf(0), huge);

  const Arrival& empty = h.AddBus("empty", 0);
  EXPECT_EQ(empty.Size(), 0);
  EXPECT_EQ(show(h.WhoIsInRoom(0)), "bus:big#0") << "an empty bus frees no room";
  // Index 2 because the identity and the big bus come first; an empty bus still records a
  // renumbering, one that moves nobody.
  EXPECT_EQ(h.Transforms()[2]->Name(), "shift     (n -> n+0)");
}

}  // namespace
}  // namespace brenlow
