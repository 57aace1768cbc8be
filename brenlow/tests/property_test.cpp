// The ledger as a bijection: random hotels, many random queries, checked against an exact model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "brenlow/pairing.hpp"
#include "ledger_model.hpp"
#include "seeded_draw.hpp"
#include "workload.hpp"

namespace brenlow::model {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// 2^63, the smallest number whose double no longer fits in 64 bits: 2 * 2^63 is 2^64, which wraps
// to 0.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63U;

using Draw = testing_support::SeededDraw;

// Failures are kept as text, capped at ten entries. The eleventh overwrites the tenth with "...
// and more", so nine real messages survive however many queries fail.
struct Tally {
  std::uint64_t held = 0;
  std::uint64_t wrapped = 0;
  std::vector<std::string> broken;

  // `why` has to stay a reference. Callers pass the same string to the check and to this call, and
  // the body reads it only after the check has filled it in.
  void add(Verdict v, const std::string& why) {
    if (v == Verdict::Held) {
      ++held;
    } else if (v == Verdict::Wrapped) {
      ++wrapped;
    } else if (broken.size() < 10) {
      broken.push_back(why);
    } else {
      broken.back() = "... and more";
    }
  }
};

void buildRandom(ScriptedHotel& h, Draw& draw, std::size_t admissions) {
  for (std::size_t i = 0; i < admissions; ++i) {
    const Kind kind = admittedKind(draw.below(4));
    // A bus size is drawn whatever the kind, so the sequence of draw calls is the same for each
    // admission.
    h.admit(kind, draw.busSize());
  }
}

void queryRandom(const ScriptedHotel& h, Draw& draw, std::size_t queries, Tally& tally) {
  // Seats are asked only of fleets, so their party indexes are gathered once, before the queries.
  std::vector<std::size_t> fleets;
  for (std::size_t p = 0; p < h.parties(); ++p) {
    if (h.kind(p) == Kind::Fleet) {
      fleets.push_back(p);
    }
  }
  std::string why;
  for (std::size_t q = 0; q < queries; ++q) {
    switch (draw.below(3)) {
      case 0:
        tally.add(h.checkRoom(draw.room(), why), why);
        break;
      case 1: {
        const std::size_t party = draw.index(h.parties());
        const auto members = h.members(party);
        // An empty optional means a party without a finite count. It compares unequal to 0, so
        // such a party goes on and gets its member from draw.room().
        if (members == std::uint64_t{0}) {
          break;  // an empty bus has nobody to ask about
        }
        const std::uint64_t member = members ? draw.below(*members) : draw.room();
        tally.add(h.checkMember(party, member, why), why);
        break;
      }
      default:
        // With no fleet to ask, the query becomes a check of a low room, so it still counts.
        if (fleets.empty()) {
          tally.add(h.checkRoom(draw.below(1000), why), why);
          break;
        }
        const std::size_t fleet = fleets[draw.index(fleets.size())];
        const std::uint64_t bus = draw.room();
        const std::uint64_t seat = draw.room();
        tally.add(h.checkSeat(fleet, bus, seat, why), why);
        break;
    }
  }
}

TEST(LedgerProperties, RandomHotelsAreBijectionsWhereverNothingWraps) {
  // One draw runs through all the hotels. Seeding it again inside the loop would repeat the same
  // hotel.
  Draw draw(0x5eed'2026'1215ULL);
  Tally tally;
  // 2000 hotels natively, fewer under an emulator.
  constexpr std::size_t kHotels = testing_support::scaledWork(2000);
  for (std::size_t i = 0; i < kHotels; ++i) {
    ScriptedHotel h;
    buildRandom(h, draw, draw.index(48));
    queryRandom(h, draw, 1200, tally);
  }
  std::printf(
      "[ledger] %llu round trips held on %zu random hotels; %llu queries skipped as wrapped\n",
      static_cast<unsigned long long>(tally.held), kHotels,
      static_cast<unsigned long long>(tally.wrapped));
  RecordProperty("round_trips", std::to_string(tally.held));
  EXPECT_TRUE(tally.broken.empty()) << ::testing::PrintToString(tally.broken);
  // At full scale 2000 * 1200 is 2.4 million queries. The floor stops the test from passing when
  // too many of them were wrapped or skipped.
  EXPECT_GE(tally.held, testing_support::scaledWork(1000000));
  EXPECT_GT(tally.wrapped, 0U) << "the draw should reach the wrap-around too";
}

TEST(LedgerProperties, DeepStacksOfEveryKindStillRoundTrip) {
  Draw draw(42);
  ScriptedHotel h;
  for (int i = 0; i < 20; ++i) {
    h.admit(Kind::Guest);
    // The 1 + keeps each bus from being empty, so member 0, asked of every party below, exists.
    h.admit(Kind::Bus, 1 + draw.below(5));
    h.admit(Kind::InfiniteBus);
  }
  h.admit(Kind::Fleet);
  Tally tally;
  std::string why;
  for (std::uint64_t room = 0; room < 20000; ++room) {
    tally.add(h.checkRoom(room, why), why);
  }
  for (std::size_t party = 0; party < h.parties(); ++party) {
    tally.add(h.checkMember(party, 0, why), why);
  }
  EXPECT_TRUE(tally.broken.empty()) << ::testing::PrintToString(tally.broken);
  // A round moves room n to at most 2 * (n + 1 + 5), so from room 0 twenty rounds stay under 13
  // million, far from wrapping.
  EXPECT_EQ(tally.wrapped, 0U);
}

// At the edges of 64 bits the ledger keeps the documented modular answers, which is where it
// stops being a bijection; the model recognises every such case as wrapped.
TEST(LedgerWrap, ShiftPastTheTopLandsOnTheBusRooms) {
  ScriptedHotel h;
  h.admit(Kind::Bus, kMax);
  const Arrival& founders = h.hotel().Arrivals()[0];
  std::string why;
  EXPECT_EQ(founders.RoomOf(0), kMax);
  EXPECT_EQ(h.checkMember(0, 0, why), Verdict::Held) << why;
  EXPECT_EQ(founders.RoomOf(1), 0U) << "1 + (2^64 - 1) wraps to 0";
  EXPECT_EQ(h.checkMember(0, 1, why), Verdict::Wrapped);
  EXPECT_EQ(h.hotel().WhoIsInRoom(0), (Occupant{"bus:p1", 0, 1})) << "room 0 belongs to the bus";
}

TEST(LedgerWrap, DoublingLosesTheTopBit) {
  ScriptedHotel h;
  h.admit(Kind::InfiniteBus);
  const Arrival& founders = h.hotel().Arrivals()[0];
  std::string why;
  // 2 * (2^63 - 1) is 2^64 - 2, the highest even room.
  EXPECT_EQ(founders.RoomOf(kTop - 1), kMax - 1);
  EXPECT_EQ(h.checkMember(0, kTop - 1, why), Verdict::Held) << why;
  EXPECT_EQ(founders.RoomOf(kTop), 0U);
  EXPECT_EQ(h.checkMember(0, kTop, why), Verdict::Wrapped);
  // Founders 0 and 2^63 both compute room 0, but the lookup can name only one, so the second has
  // no round trip.
  EXPECT_EQ(h.hotel().WhoIsInRoom(0), (Occupant{"founding-residents", 0}));
}

TEST(LedgerWrap, OddPlacerAndFoldWrap) {
  ScriptedHotel h;
  h.admit(Kind::Fleet);
  const Arrival& fleet = h.hotel().Arrivals()[1];
  std::string why;
  EXPECT_EQ(fleet.RoomOf(kTop), 1U) << "2 * 2^63 + 1 wraps to 1";
  EXPECT_EQ(h.checkMember(1, kTop, why), Verdict::Wrapped);
  EXPECT_EQ(h.checkMember(1, kTop - 1, why), Verdict::Held) << why;

  const std::uint64_t big = std::uint64_t{1} << 32U;
  // For bus + seat = 2^32 the product 2^32 * (2^32 + 1) is 2^64 + 2^32, too big for 64 bits. One
  // less gives 2^64 - 2^32, which fits.
  EXPECT_EQ(exactCantor(big, 0), std::nullopt);
  EXPECT_EQ(exactCantor(big - 1, 0), cantor(big - 1, 0));
  EXPECT_EQ(h.checkSeat(1, big, 0, why), Verdict::Wrapped) << "SeatRoom still agrees with RoomOf";
  // Bus 3, seat 4 folds to 7 * 8 / 2 + 4 = 32, hence room 2 * 32 + 1 = 65.
  EXPECT_EQ(h.checkSeat(1, 3, 4, why), Verdict::Held) << why;
}

}  // namespace
}  // namespace brenlow::model
