// What a caller of the ledger meets beyond the two queries: sizes that cannot be misread, a
// checked room, answers that say they wrapped, occupants that name their party, a hotel that
// moves, and a hotel saved as text and replayed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "brenlow/hotel.hpp"
#include "ledger_model.hpp"
#include "seeded_draw.hpp"

namespace brenlow {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kTop = std::uint64_t{1} << 63U;

TEST(Sizes, InfiniteAndMembersTellEveryPartyApart) {
  Hotel h = Hotel::New();
  struct Case {
    const Arrival* party;
    std::int64_t size;
    bool infinite;
    std::optional<std::uint64_t> members;
  };
  const Case cases[] = {
      {&h.Arrivals()[0], -1, true, std::nullopt},
      {&h.AddGuest(Request{"alice", "vm", 2, 4096}), 1, false, 1},
      {&h.AddBus("empty", 0), 0, false, 0},
      {&h.AddBus("blue", 3), 3, false, 3},
      {&h.AddBus("half", kTop), std::numeric_limits<std::int64_t>::min(), false, kTop},
      // Size() reads -1 here, as for an infinite party: only Members() and Infinite() can tell.
      {&h.AddBus("widest", kMax), -1, false, kMax},
      {&h.AddInfiniteBus("ghost"), -1, true, std::nullopt},
      {&h.AddInfiniteBuses("fleet").arr(), -1, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.party->Label());
    EXPECT_EQ(c.party->Size(), c.size);
    EXPECT_EQ(c.party->Infinite(), c.infinite);
    EXPECT_EQ(c.party->Members(), c.members);
  }
  EXPECT_EQ(h.Arrivals()[1].Kind(), PartyKind::Guest);
  EXPECT_EQ(h.Arrivals()[7].Kind(), PartyKind::InfiniteBuses);
}

// A checked answer is the member's own room, or an exception that says why not: out_of_range
// for a member a finite party lacks, overflow_error for a room that passed 2^64 (in the seating,
// a later renumbering or a fleet's fold) and so names another member's room. Rooms worked out
// by hand: after bus:blue (3), bus:none (0), guest:alice, inf-bus:ghost and inf-buses:fleet, a
// founder m sits in 4(m + 4), ghost's member m in 4m + 2 and the fleet's member m in 2m + 1.
TEST(CheckedRoomOf, AnswersOnlyTheMembersOwnRoom) {
  Hotel h = Hotel::New();
  const Arrival& blue = h.AddBus("blue", 3);
  const Arrival& empty = h.AddBus("none", 0);
  const Arrival& alice = h.AddGuest(Request{"alice", "", 0, 0});
  const Arrival& ghost = h.AddInfiniteBus("ghost");
  const InfiniteBuses fleet = h.AddInfiniteBuses("fleet");
  const Arrival& founders = h.Arrivals()[0];
  constexpr std::uint64_t kQuarter = std::uint64_t{1} << 62U;
  struct Sound {
    const Arrival* party;
    std::uint64_t member;
    std::uint64_t room;
  };
  const Sound sound[] = {
      {&blue, 2, 12},
      {&alice, 0, 0},
      {&founders, kQuarter - 5, kMax - 3},
      {&ghost, kQuarter - 1, kMax - 1},
  };
  for (const Sound& c : sound) {
    SCOPED_TRACE(std::string(c.party->Label()) + " member " + std::to_string(c.member));
    EXPECT_EQ(c.party->CheckedRoomOf(c.member), c.room);
    EXPECT_EQ(h.WhoIsInRoom(c.room), (Occupant{c.party->Label(), c.member, c.party->idx()}));
  }
  EXPECT_EQ(fleet.CheckedSeatRoom(2, 3), 37U);

  struct Refused {
    std::function<std::uint64_t()> ask;
    bool overflow;  // overflow_error, or else out_of_range
    std::string message;
  };
  const Refused refused[] = {
      {[&] { return blue.CheckedRoomOf(3); }, false,
       "bus:blue has 3 members (0 to 2), so no member 3"},
      {[&] { return blue.CheckedRoomOf(kMax); }, false,
       "bus:blue has 3 members (0 to 2), so no member 18446744073709551615"},
      {[&] { return alice.CheckedRoomOf(1); }, false,
       "guest:alice has 1 members (0 to 0), so no member 1"},
      {[&] { return empty.CheckedRoomOf(0); }, false, "bus:none has no members, so no member 0"},
      {[&] { return founders.CheckedRoomOf(kQuarter - 4); }, true,
       "founding-residents: the room of member 4611686018427387900 passed 2^64 and wrapped to "
       "0, which is not this member's"},
      {[&] { return ghost.CheckedRoomOf(kQuarter); }, true,
       "inf-bus:ghost: the room of member 4611686018427387904 passed 2^64 and wrapped to 2, "
       "which is not this member's"},
      {[&] { return ghost.CheckedRoomOf(kMax); }, true,
       "inf-bus:ghost: the room of member 18446744073709551615 passed 2^64 and wrapped to "
       "18446744073709551614, which is not this member's"},
      // The fold fits (s = bus + seat = 2^32 - 1, so s(s + 1) < 2^64) and gives member 2^63,
      // whose room 2^64 + 1 wraps.
      {[&] {
         return fleet.CheckedSeatRoom((std::uint64_t{1} << 31U) - 1, std::uint64_t{1} << 31U);
       },
       true,
       "inf-buses:fleet: bus 2147483647, seat 2147483648 (member 9223372036854775808): the room "
       "passed 2^64 and wrapped to 1, which is not this seat's"},
      // s = 2^32: s(s + 1) passes 2^64 before it is halved.
      {[&] { return fleet.CheckedSeatRoom(std::uint64_t{1} << 32U, 0); }, true,
       "inf-buses:fleet: bus 4294967296, seat 0: the fold of (bus, seat) into one member passed "
       "2^64 and wrapped"},
      {[&] { return fleet.CheckedSeatRoom(kMax, 0); }, true,
       "inf-buses:fleet: bus 18446744073709551615, seat 0: the fold of (bus, seat) into one "
       "member passed 2^64 and wrapped"},
  };
  for (const Refused& r : refused) {
    try {
      static_cast<void>(r.ask());
      ADD_FAILURE() << r.message << ": not refused";
    } catch (const std::overflow_error& e) {
      EXPECT_TRUE(r.overflow) << e.what();
      EXPECT_EQ(std::string_view(e.what()), r.message);
    } catch (const std::out_of_range& e) {
      EXPECT_FALSE(r.overflow) << e.what();
      EXPECT_EQ(std::string_view(e.what()), r.message);
    }
  }
}

// A fleet's handle made from a party that is not a fleet names no seat: the checked call
// refuses it, rather than answering another party's room.
TEST(CheckedRoomOf, AFleetsHandleOnAnotherPartyIsRefused) {
  Hotel h = Hotel::New();
  const Arrival& blue = h.AddBus("blue", 3);
  const Arrival& ghost = h.AddInfiniteBus("ghost");
  h.AddInfiniteBuses("fleet");
  for (const Arrival* party : {&h.Arrivals()[0], &blue, &ghost}) {
    try {
      static_cast<void>(InfiniteBuses(*party).CheckedSeatRoom(0, 1));
      ADD_FAILURE() << party->Label() << ": not refused";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(
          std::string_view(e.what()),
          std::string(party->Label()) + " is not a fleet: no (bus, seat) names one of its members");
    }
  }
  EXPECT_EQ(InfiniteBuses(h.Arrivals()[3]).CheckedSeatRoom(0, 1), 5U);
}

// A guest's request is what it filed, and a guest that filed nothing beside its ID reads as
// such even among guests that filed (the filed requests are kept apart, by admission).
TEST(GuestRequests, AreWhatEachGuestFiledAndNothingElse) {
  Hotel h = Hotel::New();
  h.AddGuest(Request{"a", "vm", 2, 4096});
  h.AddGuest(Request{"b", "", 0, 0});
  h.AddBus("c", 1);
  h.AddGuest(Request{"d", "", 0, 0});
  h.AddGuest(Request{"e", "", -1, 0});
  h.AddGuest(Request{"f", "", 0, 0});
  const Request expected[] = {{"a", "vm", 2, 4096}, {"b", "", 0, 0},  {},
                              {"d", "", 0, 0},      {"e", "", -1, 0}, {"f", "", 0, 0}};
  for (std::size_t i = 1; i < h.Arrivals().size(); ++i) {
    const std::optional<Request> got = h.Arrivals()[i].GuestRequest();
    if (i == 3) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value()) << i;
    EXPECT_EQ(got->ID, expected[i - 1].ID) << i;
    EXPECT_EQ(got->Kind, expected[i - 1].Kind) << i;
    EXPECT_EQ(got->VCPU, expected[i - 1].VCPU) << i;
    EXPECT_EQ(got->MemMB, expected[i - 1].MemMB) << i;
  }
}

// A trace cut short is the whole trace's first steps, however long the limit.
TEST(Trace, ALimitKeepsTheFirstSteps) {
  Hotel h = Hotel::New();
  const Arrival& blue = h.AddBus("blue", 3);
  h.AddInfiniteBus("ghost");
  h.AddGuest(Request{"alice", "", 0, 0});
  const std::vector<Move> whole = blue.Trace(2);
  ASSERT_EQ(whole.size(), 3U);
  for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                  std::size_t{9}, ~std::size_t{0}}) {
    const std::vector<Move> cut = blue.Trace(2, limit);
    EXPECT_EQ(cut, std::vector<Move>(
                       whole.begin(),
                       whole.begin() + static_cast<std::ptrdiff_t>(std::min(limit, whole.size()))))
        << limit;
  }
}

#ifndef NDEBUG
// RoomOf by index takes the caller's word for the index; a debug build checks it.
TEST(RoomOfByIndexDeathTest, ADebugBuildStopsAtAnIndexTheHotelLacks) {
  Hotel h = Hotel::New();
  h.AddBus("blue", 3);
  EXPECT_DEATH(static_cast<void>(h.RoomOf(2, 0)), "no such arrival");
}
#endif

// The wrapped answers a caller could not see before: each is now flagged, and Holds says the
// member does not hold the room RoomOf gives.
TEST(Wrapping, AnswersThatPassedTwoToTheSixtyFourSaySo) {
  Hotel h = Hotel::New();
  const Arrival& guest = h.AddGuest(Request{"g", "", 0, 0});
  h.AddBus("a", kMax);
  const Arrival& second = h.AddBus("b", kMax);
  EXPECT_EQ(guest.Where(0), (Placement{kMax - 1, true}));
  EXPECT_FALSE(guest.Holds(0));
  EXPECT_EQ(h.WhoIsInRoom(kMax - 1), (Occupant{"bus:b", kMax - 1, second.idx()}));
  EXPECT_TRUE(second.Holds(kMax - 1));
  EXPECT_EQ(second.Where(kMax - 1), (Placement{kMax - 1, false}));
  // A member a finite party lacks does not hold the room it is given, wrapped or not.
  const Arrival& blue = h.AddBus("blue", 3);
  EXPECT_EQ(blue.Where(3), (Placement{3, false}));
  EXPECT_FALSE(blue.Holds(3));
  EXPECT_TRUE(blue.Holds(2));

  Hotel f = Hotel::New();
  const InfiniteBuses fleet = f.AddInfiniteBuses("fleet");
  EXPECT_EQ(fleet.SeatWhere(0, 0), (Placement{1, false}));
  EXPECT_EQ(fleet.SeatWhere(kMax, kMax), (Placement{1, true})) << "the fold wrapped onto (0, 0)";
  // Seated past 2^64 by the fold alone (2m + 1 from m >= 2^63), with nothing after it.
  EXPECT_TRUE(fleet.arr().Where(kTop).Wrapped);
  EXPECT_FALSE(fleet.arr().Where(kTop - 1).Wrapped);
  const std::vector<Move> trace = fleet.arr().Trace(kTop);
  ASSERT_EQ(trace.size(), 1U);
  EXPECT_EQ(trace[0], (Move{1, kTop, 1, true}));
}

// 64 doublings send every founder but the first past 2^64, onto room 0, though no renumbering
// refuses them on the way: only undoing the run exactly can tell.
TEST(Wrapping, SixtyFourDoublingsWrapEveryFounderButTheFirstOntoRoomZero) {
  Hotel h = Hotel::New();
  for (int i = 0; i < 64; ++i) {
    h.AddInfiniteBus("d" + std::to_string(i));
  }
  const Arrival& founders = h.Arrivals()[0];
  for (const std::uint64_t member : {std::uint64_t{0}, std::uint64_t{1}, kMax}) {
    EXPECT_EQ(founders.Where(member), (Placement{0, member != 0})) << member;
    EXPECT_EQ(founders.Holds(member), member == 0) << member;
  }
  const Arrival& newest = h.Arrivals()[64];
  EXPECT_EQ(newest.Where(0), (Placement{1, false}));
  EXPECT_EQ(h.WhoIsInRoom(0), (Occupant{"founding-residents", 0, 0}));
}

TEST(Occupants, NameTheirPartyByIndexAndFindTheNewestByLabel) {
  Hotel h = Hotel::New();
  const Arrival& first = h.AddBus("dup", 1);
  const Arrival& second = h.AddBus("dup", 1);
  EXPECT_EQ(h.WhoIsInRoom(0), (Occupant{"bus:dup", 0, second.idx()}));
  EXPECT_EQ(h.WhoIsInRoom(1), (Occupant{"bus:dup", 0, first.idx()}));
  EXPECT_EQ(&h.Arrivals()[h.WhoIsInRoom(1).Index], &first);
  EXPECT_EQ(h.Find("bus:dup"), &second);
  EXPECT_EQ(h.Find("founding-residents"), &h.Arrivals()[0]);
  EXPECT_EQ(h.Find("dup"), nullptr) << "the label, prefix and all";
  EXPECT_EQ(h.Find(""), nullptr);
  // The index the first Find built follows every admission after it.
  const Arrival& third = h.AddBus("dup", 2);
  const Arrival& fresh = h.AddInfiniteBus("new");
  EXPECT_EQ(h.Find("bus:dup"), &third);
  EXPECT_EQ(h.Find("inf-bus:new"), &fresh);
  EXPECT_EQ(h.Find(std::string("bus:") + "dup"), &third) << "a key that views other text";
}

// The occupant is named from one 16-byte record per party: its label's text, and its length
// and seating packed in one word. Labels of every length and each kind's seating come back whole.
// The hotel's RoomOf by index reads the party's seating and the stack directly: it must answer
// as the arrival does for every kind of party, after every admission (the hotel's copies of where
// the records are are refreshed then) and after the hotel moved.
TEST(RoomOfByIndex, AnswersAsTheArrivalDoes) {
  testing_support::SeededDraw draw(0x20'4f'1d);
  for (int round = 0; round < 50; ++round) {
    std::optional<Hotel> h(Hotel::New());
    const std::size_t admissions = draw.index(60);
    for (std::size_t i = 0; i <= admissions; ++i) {
      for (std::size_t p = 0; p < h->Arrivals().size(); ++p) {
        for (const std::uint64_t member :
             {std::uint64_t{0}, std::uint64_t{1}, kTop - 1, kTop, kMax, draw.any()}) {
          ASSERT_EQ(h->RoomOf(p, member), h->Arrivals()[p].RoomOf(member))
              << "party " << p << ", member " << member;
        }
      }
      switch (model::admittedKind(draw.below(4))) {
        case model::Kind::Guest:
          h->AddGuest({"g", "", 0, 0});
          break;
        case model::Kind::Bus:
          h->AddBus("b", draw.below(2) == 0 ? draw.below(8) : draw.any());
          break;
        case model::Kind::InfiniteBus:
          h->AddInfiniteBus("i");
          break;
        default:
          h->AddInfiniteBuses("f");
          break;
      }
      if (draw.below(8) == 0) {
        Hotel moved = std::move(*h);
        h.emplace(std::move(moved));
      }
    }
  }
}

TEST(Occupants, ComeBackWholeFromTheirPackedRecord) {
  static_assert(sizeof(void*) != 8 || sizeof(detail::Ledger::Party) == 16);
  Hotel h = Hotel::New();
  const std::string longest(kMaxLabelBytes, 'x');
  const Arrival& ghosts = h.AddInfiniteBus(longest);  // seated in odd rooms: one seating bit
  const Arrival& bus = h.AddBus("", 2);               // the shortest label a party can have
  const Arrival& guest = h.AddGuest(Request{longest, "", 0, 0});
  EXPECT_EQ(h.WhoIsInRoom(0), (Occupant{guest.Label(), 0, guest.idx()}));
  EXPECT_EQ(h.WhoIsInRoom(2), (Occupant{"bus:", 1, bus.idx()}));
  const Occupant ghost = h.WhoIsInRoom(ghosts.RoomOf(5));
  EXPECT_EQ(ghost, (Occupant{ghosts.Label(), 5, ghosts.idx()}));
  EXPECT_EQ(ghost.Arrival.size(), longest.size() + 8);
  EXPECT_EQ(ghost.Arrival.data(), ghosts.Label().data());
  const std::uint64_t high = kMax / 2 - 2;  // room 2^64 - 5, then 2^64 - 2 after the shifts
  EXPECT_EQ(h.WhoIsInRoom(ghosts.RoomOf(high)).Member, high);
  EXPECT_EQ(h.WhoIsInRoom(h.Arrivals()[0].RoomOf(7)), (Occupant{"founding-residents", 7, 0}));
}

// A hotel built the walkthrough's way, and what must hold of it wherever it was moved to.
void admitWalkthrough(Hotel& h) {
  h.AddGuest(Request{"alice", "vm", 2, 4096});
  h.AddBus("blue", 3);
  h.AddInfiniteBus("ghost");
  h.AddInfiniteBuses("fleet");
}

void expectWalkthrough(const Hotel& h) {
  ASSERT_EQ(h.Arrivals().size(), 5U);
  EXPECT_EQ(h.Arrivals()[1].RoomOf(0), 12U);
  EXPECT_EQ(InfiniteBuses(h.Arrivals()[4]).SeatRoom(2, 3), 37U);
  EXPECT_EQ(h.WhoIsInRoom(999999), (Occupant{"inf-buses:fleet", 499999, 4}));
}

TEST(MovingAHotel, KeepsItsArrivalsWhereTheyAreWhereverItGoes) {
  Hotel h = Hotel::New();
  admitWalkthrough(h);
  const Arrival& alice = h.Arrivals()[1];
  const std::string_view label = h.WhoIsInRoom(12).Arrival;

  std::vector<Hotel> hotels;
  hotels.push_back(std::move(h));
  for (int i = 0; i < 40; ++i) {  // reallocations move the hotels again
    hotels.push_back(Hotel::New());
  }
  expectWalkthrough(hotels[0]);
  EXPECT_EQ(&hotels[0].Arrivals()[1], &alice);
  EXPECT_EQ(alice.RoomOf(0), 12U);
  EXPECT_EQ(label, "guest:alice");
  EXPECT_EQ(label.data(), alice.Label().data());
  hotels[0].AddGuest(Request{"bob", "", 0, 0});  // the moved hotel admits, and its arrivals see it
  EXPECT_EQ(alice.RoomOf(0), 13U);

  std::optional<Hotel> maybe;
  maybe.emplace(std::move(hotels[0]));
  EXPECT_EQ(&maybe->Arrivals()[1], &alice);
  auto owned = std::make_unique<Hotel>(Hotel::New());
  admitWalkthrough(*owned);
  expectWalkthrough(*owned);

  // A member assigned later, and a hotel assigned over another: the old contents end, the new
  // ones keep their addresses.
  struct Holder {
    Hotel hotel = Hotel::New();
  } holder;
  const Arrival* fleet = &owned->Arrivals()[4];
  holder.hotel = std::move(*owned);
  expectWalkthrough(holder.hotel);
  EXPECT_EQ(&holder.hotel.Arrivals()[4], fleet);
  Hotel& self = holder.hotel;
  holder.hotel = std::move(self);
  expectWalkthrough(holder.hotel);
}

// An empty hotel, made by default or moved from, answers as a new one and admits; moves never
// throw, so containers move hotels freely, and the containers that need a default hotel work.
TEST(EmptyHotels, DefaultAndMovedFromHotelsAnswerAndAdmit) {
  static_assert(std::is_nothrow_move_constructible_v<Hotel>);
  static_assert(std::is_nothrow_move_assignable_v<Hotel>);
  const Occupant founder12{"founding-residents", 12, 0};
  const Hotel made;
  EXPECT_EQ(made.WhoIsInRoom(12), founder12);

  Hotel h = Hotel::New();
  admitWalkthrough(h);
  Hotel moved = std::move(h);
  expectWalkthrough(moved);
  // Moved from: the founding residents alone.
  ASSERT_EQ(h.Arrivals().size(), 1U);  // NOLINT(bugprone-use-after-move): the point of the test
  EXPECT_EQ(h.WhoIsInRoom(12), founder12);
  EXPECT_EQ(h.RoomOf(0, 7), 7U);
  EXPECT_EQ(h.Find("guest:alice"), nullptr);
  EXPECT_EQ(h.Record(), "");
  EXPECT_EQ(h.Clone().WhoIsInRoom(12), founder12);
  admitWalkthrough(h);
  expectWalkthrough(h);
  expectWalkthrough(moved);

  // Two hotels moved from share nothing they can see: one admits, the other stays empty.
  Hotel first = std::move(h);
  Hotel second = std::move(moved);
  h.AddGuest(Request{"solo", "", 0, 0});
  EXPECT_EQ(h.WhoIsInRoom(0), (Occupant{"guest:solo", 0, 1}));
  EXPECT_EQ(moved.WhoIsInRoom(12), founder12);
  moved = std::move(first);
  expectWalkthrough(moved);
  expectWalkthrough(second);

  std::map<std::string, Hotel> byName;
  byName["east"].AddBus("blue", 3);
  EXPECT_EQ(byName["east"].WhoIsInRoom(2), (Occupant{"bus:blue", 2, 1}));
  EXPECT_EQ(byName["west"].WhoIsInRoom(2), (Occupant{"founding-residents", 2, 0}));
  std::vector<Hotel> hotels(2);
  hotels.resize(5);
  hotels.emplace_back();
  admitWalkthrough(hotels[5]);
  expectWalkthrough(hotels[5]);
  EXPECT_EQ(hotels[4].WhoIsInRoom(12), founder12);
}

// A clone answers every query as its original, and the two go their own ways after it.
TEST(Clone, AnswersAsTheOriginalAndThenGoesItsOwnWay) {
  Hotel h = Hotel::New();
  admitWalkthrough(h);
  h.AddBus(std::string(40, 'x'), kMax);
  const Hotel copy = h.Clone();
  EXPECT_EQ(copy.Record(), h.Record());
  ASSERT_EQ(copy.Transforms().size(), h.Transforms().size());
  for (std::size_t p = 0; p < h.Arrivals().size(); ++p) {
    EXPECT_EQ(copy.Transforms()[p]->Name(), h.Transforms()[p]->Name());
    EXPECT_EQ(copy.Arrivals()[p].placer().Describe(), h.Arrivals()[p].placer().Describe());
    EXPECT_NE(&copy.Arrivals()[p], &h.Arrivals()[p]) << "contents of its own";
  }
  for (const std::uint64_t room : {std::uint64_t{0}, std::uint64_t{12}, std::uint64_t{37}, kMax}) {
    EXPECT_EQ(copy.WhoIsInRoom(room).Index, h.WhoIsInRoom(room).Index) << "room " << room;
    EXPECT_EQ(copy.WhoIsInRoom(room).Member, h.WhoIsInRoom(room).Member) << "room " << room;
  }
  EXPECT_EQ(copy.Arrivals()[1].GuestRequest()->MemMB, 4096);
  EXPECT_EQ(copy.Find("guest:alice"), &copy.Arrivals()[1]);
  h.AddGuest(Request{"later", "", 0, 0});
  EXPECT_EQ(copy.Arrivals().size(), 6U);
  EXPECT_EQ(copy.Arrivals()[1].RoomOf(0), h.Arrivals()[1].RoomOf(0) - 1);
}

// What a caller prints: an occupant as the program writes one, a kind as its labels name it, a
// placement with its wrap said.
TEST(Printing, OccupantsKindsAndPlacementsPrintAsTheProgramWritesThem) {
  const auto printed = [](const auto& value) {
    std::ostringstream out;
    out << value;
    return out.str();
  };
  EXPECT_EQ(printed(Occupant{"bus:blue", 1, 2}), "bus:blue#1");
  EXPECT_EQ(printed(Occupant{"", 0, 0}), "#0");
  EXPECT_EQ(printed(PartyKind::FoundingResidents), "founding-residents");
  EXPECT_EQ(printed(PartyKind::Guest), "guest");
  EXPECT_EQ(printed(PartyKind::Bus), "bus");
  EXPECT_EQ(printed(PartyKind::InfiniteBus), "inf-bus");
  EXPECT_EQ(printed(PartyKind::InfiniteBuses), "inf-buses");
  EXPECT_EQ(printed(Placement{37, false}), "37");
  EXPECT_EQ(printed(Placement{kMax, true}), "18446744073709551615 (wrapped)");
  Hotel h = Hotel::New();
  admitWalkthrough(h);
  EXPECT_EQ(printed(h.WhoIsInRoom(12)), "guest:alice#0");
  EXPECT_EQ(printed(h.Arrivals()[3].Kind()), "inf-bus");
}

// Records written by hand from the format: the walkthrough's admissions as the explorer's link
// gives them, labels that need escaping, a guest's whole request.
TEST(Record, WritesTheAdmissionsAsTheExplorersLinkHoldsThem) {
  Hotel h = Hotel::New();
  EXPECT_EQ(h.Record(), "");
  admitWalkthrough(h);
  EXPECT_EQ(h.Record(), "g:alice:vm:2:4096,b:blue:3,i:ghost,f:fleet");
  Hotel odd = Hotel::New();
  odd.AddGuest(Request{"bob", "", 0, 0});
  odd.AddGuest(Request{"", "", -9223372036854775807 - 1, 9223372036854775807});
  odd.AddBus("a:b,c d%", kMax);
  odd.AddInfiniteBus(std::string("nul\0\xff", 5));
  odd.AddInfiniteBuses("caf\xc3\xa9-(~*'!._)");
  EXPECT_EQ(odd.Record(),
            "g:bob,g:::-9223372036854775808:9223372036854775807,"
            "b:a%3Ab%2Cc%20d%25:18446744073709551615,i:nul%00%FF,f:caf%C3%A9-(~*'!._)");
}

TEST(Replay, GivesBackTheHotelItWasRecordedFrom) {
  const Hotel h = Hotel::Replay("g:alice:vm:2:4096,b:blue:3,i:ghost,f:fleet");
  expectWalkthrough(h);
  EXPECT_EQ(h.Arrivals()[1].GuestRequest()->Kind, "vm");
  EXPECT_EQ(h.Arrivals()[1].GuestRequest()->MemMB, 4096);
  // The explorer's own short form, lower-case escapes, leading zeros: read, then written back
  // in the one form Record writes.
  const Hotel link = Hotel::Replay("g:alice,b:a%3ab:007,i:%e6%97%a5");
  EXPECT_EQ(link.Record(), "g:alice,b:a%3Ab:7,i:%E6%97%A5");
  EXPECT_EQ(link.Arrivals()[2].Label(), "bus:a:b");
  EXPECT_EQ(link.Arrivals()[1].GuestRequest()->Kind, "");
  EXPECT_EQ(link.Arrivals()[2].GuestRequest(), std::nullopt);
  EXPECT_EQ(Hotel::Replay("").Arrivals().size(), 1U);
}

// Each error names the offset (from 0) and the byte it points at, the one that is wrong: 'x'
// when printable, 0x0a when not, "the end" past the last.
TEST(Replay, RefusesMalformedTextSayingWhereAndWhy) {
  struct Case {
    std::string_view record;
    std::string_view message;
  };
  const Case cases[] = {
      {"x:a", "at byte 0 ('x') in admission 1: an admission starts with g:, b:, i: or f:"},
      {"g",
       "at byte 0 ('g') in admission 1: an admission is g:<id>, b:<label>:<k>, i:<label> or "
       "f:<label>"},
      {",g:a",
       "at byte 0 (',') in admission 1: an admission is g:<id>, b:<label>:<k>, i:<label> or "
       "f:<label>"},
      {"g:a,",
       "at byte 4 (the end) in admission 1: the record ends with a comma, where an admission "
       "should follow"},
      {"g:a,,g:b",
       "at byte 4 (',') in admission 2: an admission is g:<id>, b:<label>:<k>, i:<label> or "
       "f:<label>"},
      {"b:blue", "at byte 6 (the end) in admission 1: a bus is b:<label>:<k>"},
      {"b:blue:", "at byte 7 (the end) in admission 1: a bus's size must be a decimal number"},
      {"b:blue:-1", "at byte 7 ('-') in admission 1: a bus's size must be a decimal number"},
      {"b:blue:3x", "at byte 8 ('x') in admission 1: a bus's size must be a decimal number"},
      {"b:blue:3\n\r", "at byte 8 (0x0a) in admission 1: a bus's size must be a decimal number"},
      {"b:blue:18446744073709551616",
       "at byte 26 ('6') in admission 1: a bus's size must be from 0 to 18446744073709551615"},
      {"b:blue:3:4",
       "at byte 8 (':') in admission 1: an admission ends at a comma or at the end of the record"},
      {"i:a:b",
       "at byte 3 (':') in admission 1: an admission ends at a comma or at the end of the record"},
      {"f:a%4",
       "at byte 3 ('%') in admission 1: a fleet's label holds a % not followed by two "
       "hexadecimal digits"},
      {"g:%zz",
       "at byte 2 ('%') in admission 1: a guest's ID holds a % not followed by two hexadecimal "
       "digits"},
      {"g:a:vm",
       "at byte 6 (the end) in admission 1: a guest is g:<id> or g:<id>:<kind>:<vcpu>:<memMB>"},
      {"g:a:vm:1",
       "at byte 8 (the end) in admission 1: a guest is g:<id> or g:<id>:<kind>:<vcpu>:<memMB>"},
      {"g:a:vm:1:-9223372036854775809",
       "at byte 28 ('9') in admission 1: a guest's memMB must be from -9223372036854775808 to "
       "9223372036854775807"},
      {"g:a:vm:9223372036854775808:0",
       "at byte 25 ('8') in admission 1: a guest's vcpu must be from -9223372036854775808 to "
       "9223372036854775807"},
      {"g:a:vm:1:2:3",
       "at byte 10 (':') in admission 1: an admission ends at a comma or at the end of the "
       "record"},
      {"g:a:vm::2", "at byte 7 (':') in admission 1: a guest's vcpu must be a decimal number"},
      {"g:a\n\n",
       "at byte 3 (0x0a) in admission 1: a guest's ID holds a byte that a record writes as %XX"},
      {"b:a b:1",
       "at byte 3 (0x20) in admission 1: a bus's label holds a byte that a record writes as %XX"},
  };
  for (const Case& c : cases) {
    try {
      static_cast<void>(Hotel::Replay(c.record));
      ADD_FAILURE() << c.record << ": not refused";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string_view(e.what()), "brenlow::Hotel::Replay: " + std::string(c.message))
          << c.record;
    }
  }
}

// Random hotels of every kind, labels of any bytes: replayed, every answer is the original's,
// and the record is byte for byte the same.
// A replay of the record and a clone both give back the whole hotel.
TEST(Replay, RandomHotelsRoundTripWholeAsDoTheirClones) {
  testing_support::SeededDraw draw(0x2ec0'2d);
  for (int round = 0; round < 200; ++round) {
    Hotel h = Hotel::New();
    const std::size_t admissions = draw.index(40);
    for (std::size_t i = 0; i < admissions; ++i) {
      std::string label;
      const std::size_t length = draw.index(6);
      for (std::size_t c = 0; c < length; ++c) {
        label += static_cast<char>(draw.below(256));
      }
      switch (model::admittedKind(draw.below(4))) {
        case model::Kind::Guest: {
          const bool files = draw.below(2) == 0;
          const auto vcpu = static_cast<std::int64_t>(files ? draw.any() : 0);
          const auto memMB = static_cast<std::int64_t>(files ? draw.any() : 0);
          h.AddGuest(Request{label, files ? label + "kind" : "", vcpu, memMB});
          break;
        }
        case model::Kind::Bus: {
          const std::uint64_t k = draw.below(2) == 0 ? draw.below(8) : draw.any();
          h.AddBus(label, k);
          break;
        }
        case model::Kind::InfiniteBus:
          h.AddInfiniteBus(label);
          break;
        default:
          h.AddInfiniteBuses(label);
          break;
      }
    }
    const std::string record = h.Record();
    const Hotel copies[] = {Hotel::Replay(record), h.Clone()};
    for (const Hotel& copy : copies) {
      ASSERT_EQ(copy.Record(), record);
      ASSERT_EQ(copy.Arrivals().size(), h.Arrivals().size());
      for (std::size_t p = 0; p < h.Arrivals().size(); ++p) {
        const Arrival& a = h.Arrivals()[p];
        const Arrival& b = copy.Arrivals()[p];
        ASSERT_EQ(b.Label(), a.Label());
        ASSERT_EQ(b.Kind(), a.Kind());
        ASSERT_EQ(b.Size(), a.Size());
        ASSERT_EQ(b.GuestRequest().has_value(), a.GuestRequest().has_value());
        if (a.GuestRequest()) {
          ASSERT_EQ(b.GuestRequest()->Kind, a.GuestRequest()->Kind);
          ASSERT_EQ(b.GuestRequest()->VCPU, a.GuestRequest()->VCPU);
          ASSERT_EQ(b.GuestRequest()->MemMB, a.GuestRequest()->MemMB);
        }
        const std::uint64_t member = draw.below(2) == 0 ? draw.below(4) : draw.any();
        ASSERT_EQ(b.RoomOf(member), a.RoomOf(member));
      }
      for (int q = 0; q < 20; ++q) {
        const std::uint64_t room = q % 2 == 0 ? draw.below(64) : draw.any();
        const Occupant mine = h.WhoIsInRoom(room);
        const Occupant theirs = copy.WhoIsInRoom(room);
        ASSERT_EQ(theirs.Arrival, mine.Arrival);
        ASSERT_EQ(theirs.Member, mine.Member);
        ASSERT_EQ(theirs.Index, mine.Index);
      }
    }
  }
}

}  // namespace
}  // namespace brenlow
