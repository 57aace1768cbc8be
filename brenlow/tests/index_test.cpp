// The indexed ledger against the step-by-step walk: every answer must be the same, bit for bit,
// wrap-around included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "brenlow/detail/stack_index.hpp"
#include "brenlow/pairing.hpp"
#include "brenlow/stack_index_search.hpp"
#include "ledger_model.hpp"
#include "seeded_draw.hpp"
#include "workload.hpp"

namespace brenlow::model {
namespace {

using detail::Preimage;
using detail::Renumbering;
using detail::StackIndex;

// The sizes the headers' comments state: an inversion's stop comes back in two 64-bit registers,
// and an entry costs 48 bytes of the index (its form, its prefix, about one block's preimage).
static_assert(sizeof(void*) != 8 || sizeof(StackIndex::Stop) == 16);
static_assert(sizeof(void*) != 8 || sizeof(detail::Ledger::Party) == 16);
static_assert(sizeof(StackIndex::Entry) == 16 && sizeof(Preimage) == 16);

// Where an inversion stopped, as an optional: the refusing entry, or none.
std::optional<std::size_t> refusedBy(const StackIndex::Stop& stop) {
  return stop.refusedBy == StackIndex::kNone ? std::nullopt
                                             : std::optional<std::size_t>(stop.refusedBy);
}

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kTop = std::uint64_t{1} << 63U;

std::string show(const Occupant& o) {
  return std::string(o.Arrival) + "#" + std::to_string(o.Member);
}

// Compares every query the hotel answers with the walk; collects at most a few mismatches.
class Differences {
 public:
  explicit Differences(const Hotel& h) : h_(h) {}

  void room(std::uint64_t room) {
    ++queries_;
    const Occupant indexed = h_.WhoIsInRoom(room);
    const Occupant walked = walkWhoIsInRoom(h_, room);
    if (indexed != walked) {
      note("WhoIsInRoom(" + std::to_string(room) + ") = " + show(indexed) + ", walk " +
           show(walked));
    }
  }
  void member(std::size_t party, std::uint64_t member) {
    ++queries_;
    const std::uint64_t indexed = h_.Arrivals()[party].RoomOf(member);
    const std::uint64_t walked = walkRoomOf(h_, party, member);
    if (indexed != walked) {
      note("RoomOf(party " + std::to_string(party) + ", " + std::to_string(member) +
           ") = " + std::to_string(indexed) + ", walk " + std::to_string(walked));
    }
    room(walked);  // and back: who is in the room the walk found
  }
  void seat(std::size_t fleet, std::uint64_t bus, std::uint64_t seat) {
    ++queries_;
    const std::uint64_t indexed = InfiniteBuses(h_.Arrivals()[fleet]).SeatRoom(bus, seat);
    const std::uint64_t walked = walkRoomOf(h_, fleet, cantor(bus, seat));
    if (indexed != walked) {
      note("SeatRoom(" + std::to_string(bus) + ", " + std::to_string(seat) +
           ") = " + std::to_string(indexed) + ", walk " + std::to_string(walked));
    }
  }

  const std::vector<std::string>& found() const noexcept { return found_; }
  std::uint64_t queries() const noexcept { return queries_; }

 private:
  void note(std::string what) {
    if (found_.size() < 8) {
      found_.push_back(std::move(what));
    }
  }

  const Hotel& h_;
  std::vector<std::string> found_;
  std::uint64_t queries_ = 0;
};

// Rooms where the arithmetic turns: the bottom, the top bit, the very top.
const std::vector<std::uint64_t> kEdgeRooms{
    0, 1, 2, 3, 4, 1000, kTop - 2, kTop - 1, kTop, kTop + 1, kMax - 2, kMax - 1, kMax};
const std::vector<std::uint64_t> kEdgeMembers{0, 1, 2, 1000, kTop - 1, kTop, kMax};

// Asks about every edge room, and every edge member of every party.
void askEverythingAtTheEdges(const ScriptedHotel& h, Differences& diff) {
  for (const std::uint64_t room : kEdgeRooms) {
    diff.room(room);
  }
  for (std::size_t party = 0; party < h.parties(); ++party) {
    const auto members = h.members(party);
    for (const std::uint64_t m : kEdgeMembers) {
      if (!members || m < *members) {
        diff.member(party, m);
      }
    }
  }
}

// One admission of a hand-written stack: a kind and, for a bus, its size.
struct Admission {
  Kind kind;
  std::uint64_t k = 0;
};

struct EdgeStack {
  std::string what;
  std::vector<Admission> admissions;
  std::vector<std::uint64_t> rooms{};  // asked besides the edge rooms
};

void PrintTo(const EdgeStack& s, std::ostream* os) {
  *os << s.what;
}

std::vector<Admission> repeat(std::size_t times, Admission a) {
  return std::vector<Admission>(times, a);
}

std::vector<Admission> join(std::initializer_list<std::vector<Admission>> parts) {
  std::vector<Admission> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

class IndexAtTheEdges : public ::testing::TestWithParam<EdgeStack> {};

TEST_P(IndexAtTheEdges, AgreesWithTheWalk) {
  ScriptedHotel h;
  for (const Admission& a : GetParam().admissions) {
    h.admit(a.kind, a.k);
  }
  Differences diff(h.hotel());
  askEverythingAtTheEdges(h, diff);
  for (const std::uint64_t room : GetParam().rooms) {
    diff.room(room);
  }
  EXPECT_TRUE(diff.found().empty()) << ::testing::PrintToString(diff.found());
}

const Admission kGuest{Kind::Guest};
const Admission kInfinite{Kind::InfiniteBus};
const Admission kFleet{Kind::Fleet};
Admission bus(std::uint64_t k) {
  return {Kind::Bus, k};
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, IndexAtTheEdges,
    ::testing::Values(
        EdgeStack{"founders_only", {}}, EdgeStack{"empty_buses_refuse_nothing", repeat(5, bus(0))},
        EdgeStack{"a_bus_of_the_largest_size", {bus(kMax)}},
        // Two of them: undoing both needs 2^65 - 2 rooms, so the pair refuses every room.
        EdgeStack{"two_buses_of_the_largest_size", {bus(kMax), bus(kMax)}},
        EdgeStack{"huge_buses_then_doublings",
                  join({{bus(kTop), bus(kTop - 1)}, repeat(3, kFleet)})},
        EdgeStack{"doublings_then_a_huge_bus", join({repeat(3, kInfinite), {bus(kMax - 1)}})},
        // 64 doublings and more: every earlier room is pushed to 0, undoing accepts one room.
        EdgeStack{"seventy_doublings_in_a_row", join({{kGuest}, repeat(70, kInfinite), {kGuest}})},
        // An aligned block of 128 entries holding 127 doublings undoes to exactly one room.
        EdgeStack{"a_whole_block_of_doublings", join({repeat(127, kInfinite), {kGuest}})},
        // Two such blocks: each undoes to room 0 only, and so do both together.
        EdgeStack{"two_whole_blocks_of_doublings", join({repeat(255, kInfinite), {kGuest}})},
        EdgeStack{"exactly_sixty_four_doublings", join({{bus(5)}, repeat(64, kFleet)})},
        EdgeStack{"sixty_three_doublings_and_a_guest", join({repeat(63, kInfinite), {kGuest}})},
        EdgeStack{"shifts_between_many_doublings",
                  join({repeat(40, kInfinite), {bus(kTop)}, repeat(40, kFleet), {kGuest}})},
        // Undoing the guest and the bus together needs exactly 2^64 - 1 rooms: the top room
        // alone is the first guest's.
        EdgeStack{"undo_offset_of_exactly_the_top_room", {kGuest, bus(kMax - 1), kGuest}},
        EdgeStack{"undo_offset_one_past_the_top_room", {kGuest, bus(kMax), kGuest}},
        // Shifted blocks of every size below, 64 and more doublings above them: every block
        // that spans the doublings undoes by 2^64 or more.
        EdgeStack{
            "seventy_doublings_above_shifted_blocks",
            join(
                {repeat(7, bus(3)), {bus(kTop)}, repeat(8, kGuest), repeat(70, kFleet), {bus(1)}})},
        // Entries 0-63 shift by 189 in all, 64-127 double 64 times: the block of all 128
        // refuses every room, 189 included (undoing it would need 189 * 2^64).
        EdgeStack{"sixty_four_doublings_above_a_shifted_block_of_sixty_four",
                  join({repeat(63, bus(3)), repeat(64, kInfinite)}),
                  {189, 190, 188, 3 * 64, kMax - 188}},
        EdgeStack{"every_kind_alternating",
                  join({repeat(1, kGuest), repeat(1, bus(3)), repeat(1, kInfinite),
                        repeat(1, kFleet), repeat(1, bus(0)), repeat(1, bus(kMax))})}),
    [](const auto& row) { return row.param.what; });

TEST(IndexAtTheEdges, TheTopRoomUndoesToTheFirstGuestWhenTheOffsetIsExactlyTheTop) {
  ScriptedHotel h;
  for (const Admission& a : {kGuest, bus(kMax - 1), kGuest}) {
    h.admit(a.kind, a.k);
  }
  EXPECT_EQ(h.hotel().WhoIsInRoom(kMax), (Occupant{"guest:p1", 0, 1}));
  EXPECT_EQ(walkWhoIsInRoom(h.hotel(), kMax), (Occupant{"guest:p1", 0, 1}));
  EXPECT_EQ(h.hotel().WhoIsInRoom(kMax - 1), (Occupant{"bus:p2", kMax - 2, 2}));
}

// A single entry, alone in the index, refusing or accepting the room.
TEST(StackIndex, ASingleEntryRefusesOrUndoes) {
  struct Case {
    Renumbering step;
    std::uint64_t room;
    std::optional<std::size_t> refusedBy;
    std::uint64_t before;
  };
  const Case cases[] = {
      {{0, 5}, 3, 0, 3},
      {{0, 5}, 5, std::nullopt, 0},
      {{1, 0}, 7, 0, 7},
      {{1, 0}, 8, std::nullopt, 4},
      {{0, kMax}, kMax - 1, 0, kMax - 1},
      {{0, kMax}, kMax, std::nullopt, 0},
      {{0, 0}, kMax, std::nullopt, kMax},
      {{63, 1}, 2, 0, 2},
      {{63, 1}, kTop + 1, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    StackIndex index;
    index.push(c.step);
    const StackIndex::Stop stop = index.invert(c.room);
    EXPECT_EQ(refusedBy(stop), c.refusedBy)
        << "x -> 2^" << c.step.d << " x + " << c.step.c << ", room " << c.room;
    EXPECT_EQ(stop.room, c.before)
        << "x -> 2^" << c.step.d << " x + " << c.step.c << ", room " << c.room;
    EXPECT_EQ(index.forward(0, c.room), c.room) << "nothing lies above the only entry";
  }
}

// Two entries whose d add up to exactly 64 keep only x = c in the image of both: the whole
// stack's preimage (d = 64) must treat that as "every bit", not as a 64-bit shift.
TEST(StackIndex, APairWhoseDoublingsAddUpToSixtyFourKeepsOnlyItsOffset) {
  StackIndex index;
  index.push({32, 0});
  index.push({32, 0});
  const StackIndex::Stop odd = index.invert(5);
  EXPECT_EQ(refusedBy(odd), std::optional<std::size_t>(1)) << "5 is not a multiple of 2^32";
  EXPECT_EQ(odd.room, 5U);
  const StackIndex::Stop mid = index.invert(std::uint64_t{3} << 32U);
  EXPECT_EQ(refusedBy(mid), std::optional<std::size_t>(0)) << "the newer entry undoes it to 3";
  EXPECT_EQ(mid.room, 3U);
  const StackIndex::Stop zero = index.invert(0);
  EXPECT_EQ(refusedBy(zero), std::nullopt);
  EXPECT_EQ(zero.room, 0U);
}

// A run's preimage answers for the rooms in its image and refuses the others: below c, off
// the 2^d grid, anything but c itself once d reaches 64, and everything when it is empty.
TEST(Preimage, UndoesTheRoomsInItsImageAndRefusesTheRest) {
  struct Case {
    Preimage run;
    std::uint64_t x;
    std::optional<std::uint64_t> before;
  };
  const Case cases[] = {
      {{5, 1, false}, 4, std::nullopt},
      {{5, 1, false}, 5, 0},
      {{5, 1, false}, 6, std::nullopt},
      {{5, 1, false}, 7, 1},
      {{5, 1, false}, kMax, (kMax - 5) >> 1U},
      {{5, 64, false}, 5, 0},
      {{5, 64, false}, 6, std::nullopt},
      {{5, 64, false}, 5 + kTop, std::nullopt},
      {{0, 0, false}, kMax, kMax},
      {{0, 0, true}, 0, std::nullopt},
      {{5, 1, true}, 7, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string what = "x = " + std::to_string(c.run.c) + " + 2^" + std::to_string(c.run.d) +
                             " y" + (c.run.none ? " (none)" : "") + ", x = " + std::to_string(c.x);
    EXPECT_EQ(c.run.of(c.x), c.before) << what;
    std::uint64_t inPlace = c.x;
    EXPECT_EQ(c.run.undo(inPlace), c.before.has_value()) << what;
    EXPECT_EQ(inPlace, c.before.value_or(c.x)) << what << ": a refused room is left as it was";
  }
}

// The index as a type of its own, whose first entry need not be the identity: entry 0 refuses
// rooms too, in a short stack (undone entry by entry) and a long one (undone by blocks).
TEST(StackIndex, AFirstEntryThatIsNotTheIdentityRefusesRoomsToo) {
  struct Case {
    const char* what;
    std::vector<Renumbering> steps;
    std::uint64_t room;
    std::optional<std::size_t> refusedBy;
    std::uint64_t before;
  };
  // n -> n + 5, then n -> n + 3: rooms 3 and up undo the second, 8 and up both.
  const std::vector<Renumbering> fiveThenThree{{0, 5}, {0, 3}};
  // n -> 2n + 1 (odd rooms only), then n -> n + 5, then n -> n + 3.
  const std::vector<Renumbering> oddThenShifts{{1, 1}, {0, 5}, {0, 3}};
  // n -> n + 5, then 40 identities: a long stack whose only refusals are entry 0's.
  std::vector<Renumbering> fiveThenIdentities{{0, 5}};
  fiveThenIdentities.resize(41);
  // n -> 2n + 1, then 40 shifts by one.
  std::vector<Renumbering> oddThenOnes{{1, 1}};
  oddThenOnes.resize(41, Renumbering{0, 1});
  const Case cases[] = {
      {"short: entry 0 refuses what entry 1 left", fiveThenThree, 4, 0, 1},
      {"short: both undone", fiveThenThree, 8, std::nullopt, 0},
      {"short: entry 1 refuses", fiveThenThree, 2, 1, 2},
      {"short, odd length: entry 0 refuses 0", oddThenShifts, 8, 0, 0},
      {"short, odd length: entry 0 refuses an even room", oddThenShifts, 10, 0, 2},
      {"short, odd length: all undone", oddThenShifts, 9, std::nullopt, 0},
      {"long: entry 0 refuses", fiveThenIdentities, 4, 0, 4},
      {"long: all undone", fiveThenIdentities, 5, std::nullopt, 0},
      {"long: entry 0 refuses room 0", oddThenOnes, 40, 0, 0},
      {"long: all undone to room 0", oddThenOnes, 41, std::nullopt, 0},
      {"long: the oldest shift refuses", oddThenOnes, 39, 1, 0},
  };
  for (const Case& c : cases) {
    StackIndex index;
    for (const Renumbering step : c.steps) {
      index.push(step);
    }
    const StackIndex::Stop stop = index.invert(c.room);
    EXPECT_EQ(refusedBy(stop), c.refusedBy) << c.what;
    EXPECT_EQ(stop.room, c.before) << c.what;
  }
  StackIndex index;
  for (const Renumbering step : fiveThenThree) {
    index.push(step);
  }
  EXPECT_EQ(index.forward(0, 10), 13U) << "entry 0's own renumbering is not applied forwards";
  EXPECT_EQ(index.forward(1, 10), 10U);
}

// The stack undone one entry at a time from the newest down: the reference for the index.
StackIndex::Stop undoOneByOne(const std::vector<Renumbering>& steps, std::uint64_t room) {
  for (std::size_t j = steps.size(); j-- > 0;) {
    const std::uint64_t mask = (std::uint64_t{1} << steps[j].d) - 1;
    if (room < steps[j].c || ((room - steps[j].c) & mask) != 0) {
      return {j, room};
    }
    room = (room - steps[j].c) >> steps[j].d;
  }
  return {StackIndex::kNone, room};
}

using Draw = testing_support::SeededDraw;

// A random stack of `admissions`, with the wrap-prone cases mixed in: empty and huge buses, and
// now and then a run of 64 or more doublings. Shifts are kept small most of the time, so that
// many rooms survive deep inversions without wrapping.
void admitRandom(ScriptedHotel& h, Draw& draw, std::size_t admissions) {
  while (h.parties() <= admissions) {
    const std::uint64_t roll = draw.below(100);
    if (roll < 35) {
      h.admit(Kind::Guest);
    } else if (roll < 65) {
      h.admit(Kind::Bus, draw.below(4) == 0 ? draw.busSize() : draw.below(50));
    } else if (roll < 99) {
      h.admit(draw.below(2) == 0 ? Kind::InfiniteBus : Kind::Fleet);
    } else {
      for (std::uint64_t i = 64 + draw.below(10); i > 0; --i) {
        h.admit(Kind::InfiniteBus);
      }
    }
  }
}

TEST(IndexAgainstTheWalk, RandomHotelsUpToTenThousandAdmissions) {
  Draw draw(0x1d3c'2026'1215ULL);
  std::uint64_t queries = 0;
  // Around the short stack's limit (StackIndex::kNewest entries, the founders included) too.
  constexpr std::size_t k = StackIndex::kNewest;
  const std::size_t sizes[] = {1,     2,  3,  7,  8,   9,    k - 2, k - 1, k,
                               k + 1, 63, 64, 65, 100, 1000, 4096,  10000};
  for (const std::size_t admissions : sizes) {
    for (int copy = 0; copy < 3; ++copy) {
      ScriptedHotel h;
      admitRandom(h, draw, admissions);
      Differences diff(h.hotel());
      for (const std::uint64_t room : kEdgeRooms) {
        diff.room(room);
      }
      for (const std::uint64_t m : kEdgeMembers) {
        diff.member(0, m);
      }
      // 1000 queries natively, fewer under an emulator.
      for (std::size_t q = 0; q < testing_support::scaledWork(1000); ++q) {
        diff.room(draw.room());
        // Founding residents: forwards and backwards through the whole stack.
        diff.member(0, draw.below(4) == 0 ? draw.room() : draw.below(100));
        const std::size_t party = draw.index(h.parties());
        const auto members = h.members(party);
        if (members != std::uint64_t{0}) {
          const std::uint64_t edge = kEdgeMembers[draw.index(kEdgeMembers.size())];
          const std::uint64_t any = draw.below(2) == 0 ? edge : draw.room();
          diff.member(party, members ? any % *members : any);
        }
        if (h.kind(party) == Kind::Fleet) {
          const std::uint64_t bus = draw.below(1000);
          diff.seat(party, bus, draw.room());
        }
      }
      queries += diff.queries();
      ASSERT_TRUE(diff.found().empty())
          << admissions << " admissions: " << ::testing::PrintToString(diff.found());
    }
  }
  std::printf("[index] %llu queries answered by the index exactly as by the walk\n",
              static_cast<unsigned long long>(queries));
}

// The index on its own, with renumberings of any d below 64 (the hotel only uses 0 and 1),
// against applying and undoing them one by one.
TEST(StackIndex, AnyPowerOfTwoAgreesWithOneStepAtATime) {
  testing_support::SeededDraw draw(7);
  for (int stack = 0; stack < 200; ++stack) {
    StackIndex index;
    std::vector<Renumbering> steps;
    const std::size_t size = 1 + draw.index(300);
    while (steps.size() < size) {
      const std::uint64_t d = draw.below(3) == 0 ? draw.below(64) : draw.below(2);
      const std::uint64_t c = draw.below(3) == 0 ? draw.any() : draw.below(20);
      const Renumbering step{d, c};
      steps.push_back(step);
      index.push(step);
    }
    ASSERT_EQ(index.size(), steps.size());
    for (int q = 0; q < 50; ++q) {
      const std::size_t from = draw.index(size);
      const std::uint64_t x = draw.below(2) == 0 ? draw.below(1000) : draw.any();
      std::uint64_t walked = x;
      for (std::size_t j = from + 1; j < size; ++j) {
        walked = (walked << steps[j].d) + steps[j].c;
      }
      ASSERT_EQ(index.forward(from, x), walked) << "stack " << stack << " from " << from;

      const std::uint64_t asked = draw.below(2) == 0 ? walked : x;
      const StackIndex::Stop walk = undoOneByOne(steps, asked);
      const StackIndex::Stop stop = index.invert(asked);
      ASSERT_EQ(refusedBy(stop), refusedBy(walk)) << "stack " << stack << " room " << asked;
      ASSERT_EQ(stop.room, walk.room) << "stack " << stack << " room " << asked;
    }
  }
}

// The search from the newest entry down, at every place where it can go wrong: a refusal by
// each entry in turn (so at every boundary of the newest entries taken one by one, of every
// block the search takes and of every half it splits), by entry 0, by none, on stacks of every
// size from 1 to 300 (the short-stack limit, 2^k and 2^k + 1 among them), on stacks whose
// newest entries are identities or empty shifts, and on rooms that wrap.
TEST(StackIndex, FindsTheRefusingEntryAtEveryDepthOfEveryStack) {
  struct Family {
    const char* what;
    // Entry i of a stack of n.
    Renumbering (*entry)(std::size_t i, std::size_t n);
    // The rooms to ask: for the stack of n, room(n, j) for j = 0 .. count(n) - 1.
    std::size_t (*count)(std::size_t n);
    std::uint64_t (*room)(std::size_t n, std::size_t j);
  };
  const Family families[] = {
      // Room j is undone j times and then refused by entry n - 1 - j; rooms from n on by none.
      {"shifts by one",
       [](std::size_t, std::size_t) {
         return Renumbering{0, 1};
       },
       [](std::size_t n) { return n + 3; },
       [](std::size_t, std::size_t j) { return std::uint64_t{j}; }},
      // Room 2^j is refused by entry n - 2 - j; room 0 by none.
      {"doublings",
       [](std::size_t, std::size_t) {
         return Renumbering{1, 0};
       },
       [](std::size_t) { return std::size_t{66}; },
       [](std::size_t, std::size_t j) { return j < 64 ? std::uint64_t{1} << j : j - 64; }},
      // Shifts by one under a top of identities and empty shifts: the newest entries accept
      // every room and the refusal lies deep.
      {"shifts under identities",
       [](std::size_t i, std::size_t n) {
         return i + 40 >= n ? Renumbering{0, 0} : Renumbering{0, 1};
       },
       [](std::size_t n) { return n + 3; },
       [](std::size_t, std::size_t j) { return std::uint64_t{j}; }},
      // Huge shifts and doublings mixed, so that undoing wraps nothing but many rooms are
      // refused at once, and rooms near 2^64.
      {"huge shifts and doublings",
       [](std::size_t i, std::size_t) {
         return i % 3 == 0 ? Renumbering{0, kMax - i} : Renumbering{1, i % 3};
       },
       [](std::size_t) { return std::size_t{70}; },
       [](std::size_t, std::size_t j) { return j < 35 ? kMax - j : kTop + j - 35; }},
  };
  for (const Family& family : families) {
    for (std::size_t n = 1; n <= 300; ++n) {
      std::vector<Renumbering> steps;
      StackIndex index;
      for (std::size_t i = 0; i < n; ++i) {
        steps.push_back(family.entry(i, n));
        index.push(steps.back());
      }
      for (std::size_t j = 0; j < family.count(n); ++j) {
        const std::uint64_t room = family.room(n, j);
        const StackIndex::Stop walk = undoOneByOne(steps, room);
        const StackIndex::Stop stop = index.invert(room);
        ASSERT_EQ(refusedBy(stop), refusedBy(walk))
            << family.what << ", " << n << " entries, room " << room;
        ASSERT_EQ(stop.room, walk.room) << family.what << ", " << n << " entries, room " << room;
      }
    }
  }
}

// A hotel whose newest admissions are all empty buses: they refuse no room, and every answer
// lies below them.
TEST(IndexAtTheEdges, NewestAdmissionsThatAdmitNobody) {
  for (const std::size_t empty :
       {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{40}, std::size_t{300}}) {
    ScriptedHotel h;
    for (int i = 0; i < 50; ++i) {
      h.admit(i % 5 == 0 ? Kind::InfiniteBus : Kind::Guest);
    }
    for (std::size_t i = 0; i < empty; ++i) {
      h.admit(Kind::Bus, 0);
    }
    Differences diff(h.hotel());
    for (std::uint64_t room = 0; room < 200; ++room) {
      diff.room(room);
      diff.room(kMax - room);
    }
    ASSERT_TRUE(diff.found().empty())
        << empty << " empty buses: " << ::testing::PrintToString(diff.found());
  }
}

// invert, adding to `lookups` every entry, block and whole-stack preimage the search looked at.
StackIndex::Stop invertCounting(const StackIndex& index, std::uint64_t room, std::size_t& lookups) {
  struct Count {
    std::size_t* total;
    void operator()(std::size_t n) const noexcept { *total += n; }
  };
  return index.invertFrom(index.top(), room, Count{&lookups});
}

// The founding residents' identity, then `guests` guests: room r is freed by entry guests - r.
StackIndex foundersAndGuests(std::size_t guests) {
  StackIndex index;
  index.push({0, 0});
  for (std::size_t i = 0; i < guests; ++i) {
    index.push({0, 1});
  }
  return index;
}

// Exact lookup counts on the founders and 999 guests (entries 0 to 999), each derived by hand
// from the search: 1 for the whole stack, then the newest 24 entries (999 down to 976) one by
// one, then blocks from entry 976 down, growing from 8 entries (the finger's first cap) two
// levels at a time, the refusing block halved to 16 entries, those undone one by one. A search
// that skips or doubles a stage's count, or halves one level more or less, misses these.
TEST(SearchCost, ExactLookupsOnAFixedStack) {
  struct Case {
    std::uint64_t room;
    std::size_t refusedBy;
    std::size_t lookups;
    const char* why;
  };
  const Case cases[] = {
      {1000, StackIndex::kNone, 1, "no entry refuses: the whole stack's test alone"},
      {5, 994, 7, "the whole stack, then entries 999 to 994"},
      {24, 975, 27, "1 + 24 newest (room 0 left), block 968-975 refuses, entry 975 refuses it"},
      {100, 899, 43,
       "1 + 24 newest (76 left), blocks 968-975 (68), 960-967 (60), 928-959 (28), 896-927 "
       "refuses; halved to 912-927 (accepts, 12 left), then entries 911 down to 899: 13"},
  };
  const StackIndex index = foundersAndGuests(999);
  for (const Case& c : cases) {
    std::size_t lookups = 0;
    const StackIndex::Stop stop = invertCounting(index, c.room, lookups);
    EXPECT_EQ(stop.refusedBy, c.refusedBy) << "room " << c.room;
    EXPECT_EQ(lookups, c.lookups) << "room " << c.room << ": " << c.why;
  }
}

// Each entry is stored in the form the loop over the newest entries reads; every (d, c) must
// read back as pushed, the forms' edges included (a doubling is exactly {1, 0}; {2, 0}, {1, 1}
// and {0, 0} are not), and be undone as pushed.
TEST(StackIndex, EntriesReadBackAsPushedAtTheEdgesOfTheirForms) {
  struct Case {
    Renumbering step;
    std::uint64_t form;
  };
  using E = StackIndex::Entry;
  const Case cases[] = {
      {{0, 0}, E::kShift},         {{0, 1}, E::kShift},
      {{0, kMax}, E::kShift},      {{1, 0}, E::kDoubling},
      {{1, 1}, E::kGeneral + 1},   {{1, kMax}, E::kGeneral + 1},
      {{2, 0}, E::kGeneral + 2},   {{2, 1}, E::kGeneral + 2},
      {{63, 0}, E::kGeneral + 63}, {{63, kMax}, E::kGeneral + 63},
  };
  for (const Case& c : cases) {
    const std::string what = "{" + std::to_string(c.step.d) + ", " + std::to_string(c.step.c) + "}";
    const E entry = E::of(c.step);
    EXPECT_EQ(entry.form, c.form) << what;
    EXPECT_EQ(entry.renumbering().d, c.step.d) << what;
    EXPECT_EQ(entry.renumbering().c, c.step.c) << what;
    StackIndex index;
    index.push(c.step);
    EXPECT_EQ(index.entry(0).d, c.step.d) << what;
    EXPECT_EQ(index.entry(0).c, c.step.c) << what;
    // Room c + 2^d is x = 1 pushed through the entry (when that fits): undone to 1, and the
    // room just above it refused unless the entry is a shift.
    if (c.step.c <= kMax - (std::uint64_t{1} << c.step.d)) {
      const std::uint64_t image = c.step.c + (std::uint64_t{1} << c.step.d);
      EXPECT_EQ(index.invert(image).room, 1U) << what;
      EXPECT_EQ(index.invert(image).refusedBy, StackIndex::kNone) << what;
      EXPECT_EQ(index.invert(image + 1).refusedBy == StackIndex::kNone, c.step.d == 0) << what;
    }
  }
}

// The search's cost, told without a clock: the lookups it makes (entries, blocks and the whole
// stack's preimage) for a room refused t entries below the newest stay within
// kLookupsPerLevel * log2(t + 2), and a room no entry refuses costs one. A search gone linear
// (blocks that stop growing, a long stack undone entry by entry) keeps every answer right and
// breaks this bound.
constexpr double kLookupsPerLevel = 10;

TEST(SearchCost, LookupsGrowWithTheLogarithmOfTheDepthOnly) {
  for (const std::size_t n :
       {std::size_t{2}, StackIndex::kNewest, StackIndex::kNewest + 1, StackIndex::kNewest + 2,
        std::size_t{1000}, std::size_t{1} << 16U, (std::size_t{1} << 20U) + 7}) {
    // Room r is freed by entry n - 1 - r, r entries below the newest, and a room from n - 1 up
    // is nobody's.
    const StackIndex index = foundersAndGuests(n - 1);
    std::vector<std::size_t> depths{0, 1, 2, 7, 8, 15, 16, 23, 24, 25, 26, 31, 32, 33, 100};
    for (std::size_t p = 1024; p < n; p *= 4) {
      depths.insert(depths.end(), {p - 1, p, p + 1});
    }
    depths.push_back(n - 2);
    for (const std::size_t t : depths) {
      if (t + 1 >= n) {
        continue;
      }
      std::size_t lookups = 0;
      const StackIndex::Stop stop = invertCounting(index, t, lookups);
      ASSERT_EQ(stop.refusedBy, n - 1 - t) << "n " << n << " depth " << t;
      ASSERT_EQ(stop.room, 0U);
      EXPECT_LE(static_cast<double>(lookups),
                kLookupsPerLevel * std::log2(static_cast<double>(t) + 2))
          << "n " << n << ": " << lookups << " lookups for a room refused " << t << " entries down";
    }
    for (const std::uint64_t nobodys : {std::uint64_t{n - 1}, std::uint64_t{n} * 1000, kMax}) {
      std::size_t lookups = 0;
      const StackIndex::Stop stop = invertCounting(index, nobodys, lookups);
      EXPECT_EQ(stop.refusedBy, StackIndex::kNone);
      EXPECT_EQ(stop.room, nobodys - (n - 1));
      EXPECT_EQ(lookups, 1U) << "n " << n << ": a room no entry refuses is one test";
    }
  }
}

// After 64 doublings only room 0 is in every entry's image: it costs one test, and every other
// room is refused, most of them by the newest doubling, the rest deep down.
TEST(SearchCost, SixtyFourDoublingsLeaveOneRoomNobodyRefuses) {
  StackIndex index;
  index.push({0, 0});
  for (int i = 0; i < 70; ++i) {
    index.push({1, 0});
  }
  std::size_t lookups = 0;
  EXPECT_EQ(invertCounting(index, 0, lookups).refusedBy, StackIndex::kNone);
  EXPECT_EQ(lookups, 1U);
  lookups = 0;
  EXPECT_EQ(invertCounting(index, std::uint64_t{1} << 60U, lookups).refusedBy, 70U - 60U);
  EXPECT_LE(static_cast<double>(lookups), kLookupsPerLevel * std::log2(62.0));
}

// The same bound on random stacks of every kind (the finger starts wherever the newest entries
// end, at every alignment), each answer also checked against undoing the entries one by one.
TEST(SearchCost, RandomStacksKeepTheBound) {
  Draw draw(0x5ea2c4);
  std::size_t worst = 0;
  for (int round = 0; round < 40; ++round) {
    std::vector<Renumbering> steps{{0, 0}};
    StackIndex index;
    index.push(steps[0]);
    const std::size_t n = 1 + draw.index(round % 2 == 0 ? 300 : 20000);
    for (std::size_t i = 1; i < n; ++i) {
      // Mostly shifts (a guest, a small bus), now and then a doubling: answers lie at every depth.
      const Renumbering step =
          draw.below(16) == 0 ? Renumbering{1, 0} : Renumbering{0, 1 + draw.below(3)};
      steps.push_back(step);
      index.push(step);
    }
    for (int q = 0; q < 200; ++q) {
      const std::uint64_t room = draw.below(4 * n);
      std::size_t lookups = 0;
      const StackIndex::Stop stop = invertCounting(index, room, lookups);
      const StackIndex::Stop walk = undoOneByOne(steps, room);
      ASSERT_EQ(refusedBy(stop), refusedBy(walk)) << "n " << n << " room " << room;
      ASSERT_EQ(stop.room, walk.room);
      if (walk.refusedBy == StackIndex::kNone) {
        EXPECT_EQ(lookups, 1U);
        continue;
      }
      const std::size_t t = n - 1 - walk.refusedBy;
      EXPECT_LE(static_cast<double>(lookups),
                kLookupsPerLevel * std::log2(static_cast<double>(t) + 2))
          << "n " << n << " room " << room << " depth " << t;
      worst = std::max(worst, lookups);
    }
  }
  EXPECT_GT(worst, StackIndex::kNewest) << "the draw reaches below the newest entries";
}

}  // namespace
}  // namespace brenlow::model
