// A refused allocation during an admission leaves the ledger exactly as it was. Every
// allocation an admission makes is failed in turn (number 0, 1, 2, ... until the admission
// completes), at admissions where the hotel's and the index's containers must grow; after
// every failure the hotel must answer as the reference walk does and as a twin hotel that never
// failed, and it must go on admitting.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brenlow/detail/stack_index.hpp"
#include "brenlow/hotel.hpp"
#include "failing_allocator.hpp"
#include "ledger_model.hpp"
#include "seeded_draw.hpp"
#include "workload.hpp"

namespace brenlow {
namespace {

namespace fa = testing_support::failing_allocator;
using detail::GrowArray;
using detail::Renumbering;
namespace pages = detail::pages;
using detail::StackIndex;
using model::walkRoomOf;
using model::walkWhoIsInRoom;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Admission counts at which an admission is failed allocation by allocation: every one of the
// first 40, then both sides of every 32nd (the arrivals take a new chunk) and of each power of two
// up to 2^11 (where the vectors of the parties and of every level of the index grow).
std::set<std::size_t> positionsToFail() {
  std::set<std::size_t> at;
  for (std::size_t n = 1; n <= 40; ++n) {
    at.insert(n);
  }
  for (std::size_t n = 64; n <= 2048; n += 32) {
    at.insert({n - 1, n, n + 1});
  }
  return at;
}

// Runs `attempt` with allocation 0, 1, 2, ... failing until it completes; after each failure,
// `check` must hold. Returns the number of failures injected.
std::uint64_t failEachAllocationInTurn(const std::function<void()>& attempt,
                                       const std::function<void()>& check) {
  for (std::uint64_t n = 0;; ++n) {
    fa::failAllocationNumber(n);
    try {
      attempt();
      fa::disarm();
      EXPECT_FALSE(fa::failed()) << "an admission that completed reported a failure";
      return n;
    } catch (const std::bad_alloc&) {
      fa::disarm();
    }
    EXPECT_TRUE(fa::failed()) << "bad_alloc without the injected failure";
    check();
    if (::testing::Test::HasFatalFailure()) {
      return n + 1;
    }
  }
}

// Labels long enough that no small-string buffer holds them: building one allocates too.
std::string labelFor(std::size_t i) {
  return "a-party-with-a-long-label-" + std::to_string(i);
}

// The i-th admission of the script: every kind, small and huge buses.
void admitNumber(Hotel& h, std::size_t i) {
  switch (i % 5) {
    case 0:
      // Every other guest files a kind too long for a small string, which the hotel keeps aside.
      h.AddGuest(Request{labelFor(i), i % 2 == 0 ? "vm" : labelFor(i) + "-kind", 1, 1});
      break;
    case 1:
      h.AddBus(labelFor(i), i % 3 == 0 ? kMax - i : i);
      break;
    case 2:
      h.AddInfiniteBus(labelFor(i));
      break;
    case 3:
      h.AddInfiniteBuses(labelFor(i));
      break;
    default:
      h.AddBus(labelFor(i), 0);
      break;
  }
}

std::string show(const Occupant& o) {
  return std::string(o.Arrival) + "#" + std::to_string(o.Member);
}

// Every answer of `h` against the walk over its own lists and against `twin`, a hotel that was
// built by the same admissions and never failed.
void expectSameLedger(const Hotel& h, const Hotel& twin, testing_support::SeededDraw& draw) {
  const std::size_t n = twin.Arrivals().size();
  ASSERT_EQ(h.Arrivals().size(), n) << "arrivals";
  ASSERT_EQ(h.Transforms().size(), n) << "transforms";
  std::vector<std::size_t> parties{0, n / 2, n - 1};
  for (int i = 0; i < 6; ++i) {
    parties.push_back(draw.index(n));
  }
  for (const std::size_t p : parties) {
    ASSERT_EQ(h.Arrivals()[p].Label(), twin.Arrivals()[p].Label()) << "party " << p;
    ASSERT_EQ(h.Arrivals()[p].idx(), p);
    ASSERT_EQ(h.Transforms()[p]->Name(), twin.Transforms()[p]->Name()) << "party " << p;
    for (const std::uint64_t m : {std::uint64_t{0}, std::uint64_t{1}, draw.any()}) {
      const std::uint64_t room = h.Arrivals()[p].RoomOf(m);
      ASSERT_EQ(room, walkRoomOf(h, p, m)) << "party " << p << " member " << m;
      ASSERT_EQ(room, twin.Arrivals()[p].RoomOf(m)) << "party " << p << " member " << m;
    }
  }
  std::vector<std::uint64_t> rooms{0, 1, 2, 3, 1000000, kMax - 1, kMax};
  for (int i = 0; i < 12; ++i) {
    rooms.push_back(i % 2 == 0 ? draw.below(4096) : draw.any());
  }
  ASSERT_EQ(h.Record(), twin.Record());
  for (const std::uint64_t r : rooms) {
    const Occupant occ = h.WhoIsInRoom(r);
    ASSERT_EQ(occ, walkWhoIsInRoom(h, r)) << "room " << r << ": " << show(occ);
    ASSERT_EQ(show(occ), show(twin.WhoIsInRoom(r))) << "room " << r;
  }
}

TEST(StrongGuarantee, AHotelWhoseAdmissionRunsOutOfMemoryIsLeftAsItWas) {
  const std::set<std::size_t> failAt = positionsToFail();
  const std::size_t last = *failAt.rbegin() + 8;
  Hotel h = Hotel::New();
  Hotel twin = Hotel::New();
  testing_support::SeededDraw draw(14);
  std::uint64_t injected = 0;
  for (std::size_t i = 1; i <= last; ++i) {
    if (failAt.count(i) != 0) {
      injected += failEachAllocationInTurn([&] { admitNumber(h, i); },
                                           [&] { expectSameLedger(h, twin, draw); });
      ASSERT_FALSE(HasFatalFailure()) << "after a failed admission number " << i;
    } else {
      admitNumber(h, i);
    }
    admitNumber(twin, i);
    if (failAt.count(i) != 0 || failAt.count(i - 1) != 0) {
      ASSERT_NO_FATAL_FAILURE(expectSameLedger(h, twin, draw)) << "after admission " << i;
    }
  }
  ASSERT_NO_FATAL_FAILURE(expectSameLedger(h, twin, draw));
  // Every admission allocates at least its label. How many allocations each makes in all
  // depends on the target (its small-string buffer, for one), so the figure line names only
  // what is the same everywhere.
  EXPECT_GE(injected, failAt.size());
  RecordProperty("allocations_refused", std::to_string(injected));
  std::printf(
      "[oom] every allocation refused in turn inside %zu admissions; every hotel answered as "
      "before and as the walk\n",
      failAt.size());
}

// A replay either gives the whole hotel or throws, leaving nothing behind (the leak checker of
// the sanitizer build sees every block that was not given back).
TEST(StrongGuarantee, AReplayThatRunsOutOfMemoryThrowsAndLeavesNothing) {
  Hotel source = Hotel::New();
  for (std::size_t i = 1; i <= 70; ++i) {
    admitNumber(source, i);
  }
  const std::string record = source.Record();
  std::uint64_t injected = 0;
  std::optional<Hotel> replayed;
  injected += failEachAllocationInTurn([&] { replayed.emplace(Hotel::Replay(record)); },
                                       [&] { ASSERT_FALSE(replayed.has_value()); });
  ASSERT_TRUE(replayed.has_value());
  testing_support::SeededDraw draw(16);
  ASSERT_NO_FATAL_FAILURE(expectSameLedger(*replayed, source, draw));
  EXPECT_GT(injected, 70U) << "every admission allocates";
}

// A load either gives the whole hotel or throws, leaving nothing behind.
TEST(StrongGuarantee, ALoadThatRunsOutOfMemoryThrowsAndLeavesNothing) {
  Hotel source = Hotel::New();
  for (std::size_t i = 1; i <= 40; ++i) {
    admitNumber(source, i);
  }
  std::ostringstream out;
  source.Save(out);
  const std::string file = out.str();
  std::optional<Hotel> loaded;
  failEachAllocationInTurn(
      [&] {
        std::istringstream in(file);
        loaded.emplace(Hotel::Load(in));
      },
      [&] { ASSERT_FALSE(loaded.has_value()); });
  ASSERT_TRUE(loaded.has_value());
  testing_support::SeededDraw draw(19);
  ASSERT_NO_FATAL_FAILURE(expectSameLedger(*loaded, source, draw));
}

// A clone either is whole or throws, leaving nothing behind and its original as it was.
TEST(StrongGuarantee, ACloneThatRunsOutOfMemoryThrowsAndLeavesNothing) {
  Hotel source = Hotel::New();
  Hotel twin = Hotel::New();
  for (std::size_t i = 1; i <= 40; ++i) {
    admitNumber(source, i);
    admitNumber(twin, i);
  }
  testing_support::SeededDraw draw(17);
  std::optional<Hotel> cloned;
  failEachAllocationInTurn([&] { cloned.emplace(source.Clone()); },
                           [&] {
                             ASSERT_FALSE(cloned.has_value());
                             expectSameLedger(source, twin, draw);
                           });
  ASSERT_TRUE(cloned.has_value());
  ASSERT_NO_FATAL_FAILURE(expectSameLedger(*cloned, twin, draw));
}

// A hotel moved from has no contents of its own until it admits: an admission refused on the
// way, the making of those contents included, leaves it the empty hotel it was.
TEST(StrongGuarantee, AnEmptyHotelsFirstAdmissionThatRunsOutOfMemoryLeavesItEmpty) {
  Hotel h = Hotel::New();
  admitNumber(h, 1);
  const Hotel elsewhere = std::move(h);
  const Hotel founders = Hotel::New();
  testing_support::SeededDraw draw(18);
  failEachAllocationInTurn([&] { admitNumber(h, 1); },
                           [&] { expectSameLedger(h, founders, draw); });
  Hotel twin = Hotel::New();
  admitNumber(twin, 1);
  ASSERT_NO_FATAL_FAILURE(expectSameLedger(h, twin, draw));
}

// Find's index: a first Find that cannot build it still answers (searching every admission),
// and an admission that cannot add to it drops it, to be built again; every answer stays right.
TEST(StrongGuarantee, FindAnswersRightWhateverMemoryItsIndexIsRefused) {
  Hotel h = Hotel::New();
  for (std::size_t i = 1; i <= 30; ++i) {
    admitNumber(h, i);
  }
  const std::string label(h.Arrivals()[17].Label());
  // The first Find, its index refused: it searches instead.
  fa::failAllocationNumber(0);
  EXPECT_EQ(h.Find(label), &h.Arrivals()[17]);
  fa::disarm();
  EXPECT_TRUE(fa::failed()) << "the first Find allocates its index";
  for (std::uint64_t n = 0; n < 8; ++n) {
    // Refused inside Find (building the index) or inside the admission that follows it.
    fa::failAllocationNumber(n);
    EXPECT_EQ(h.Find(label), &h.Arrivals()[17]) << "allocation " << n << " refused";
    try {
      admitNumber(h, 31 + static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
    }
    fa::disarm();
    const Arrival& newest = h.Arrivals().back();
    EXPECT_EQ(h.Find(newest.Label()), &newest) << "allocation " << n << " refused";
    EXPECT_EQ(h.Find(label), &h.Arrivals()[17]) << "allocation " << n << " refused";
  }
}

// An admission whose insert into Find's index is refused still admits (the index is the
// hotel's own business): the index is dropped and built again, so that Find names the newcomer
// and every party before it.
TEST(StrongGuarantee, FindAfterAnIndexInsertThatRanOutOfMemoryMissesNoLabel) {
  Hotel h = Hotel::New();
  for (std::size_t i = 1; i <= 30; ++i) {
    admitNumber(h, i);
  }
  ASSERT_EQ(h.Find(h.Arrivals()[17].Label()), &h.Arrivals()[17]);  // the index is built
  std::size_t insertsRefused = 0;
  // Each allocation of an admission refused in turn, until one admission is refused nothing.
  for (std::uint64_t n = 0; n == 0 || fa::failed(); ++n) {
    const std::size_t before = h.Arrivals().size();
    fa::failAllocationNumber(n);
    try {
      admitNumber(h, 100 + 10 * static_cast<std::size_t>(n));  // a guest each time
    } catch (const std::bad_alloc&) {
    }
    fa::disarm();
    const bool admitted = h.Arrivals().size() == before + 1;
    insertsRefused += admitted && fa::failed() ? 1U : 0U;
    for (std::size_t i = 1; i < h.Arrivals().size(); ++i) {
      ASSERT_EQ(h.Find(h.Arrivals()[i].Label()), &h.Arrivals()[i])
          << "party " << i << ", allocation " << n << " refused";
    }
  }
  EXPECT_GT(insertsRefused, 0U) << "no refusal reached the index's insert";
}

// A saved file is counted and checksummed before anything is built: one changed byte, the
// grammar intact, is refused having allocated next to nothing of a hotel of 10^4 admissions.
TEST(SavedFiles, AFileWhoseChecksumFailsIsRefusedBeforeTheHotelIsBuilt) {
  Hotel source = Hotel::New();
  for (std::size_t i = 1; i <= 10000; ++i) {
    admitNumber(source, i);
  }
  std::string file = source.Save();
  const std::size_t at = file.rfind("a-party-with-a-long-label-5000");
  ASSERT_NE(at, std::string::npos);
  file[at] = 'b';  // another label, as well formed
  const std::uint64_t before = fa::allocations();
  fa::resetPeak();
  const std::size_t live = fa::liveBytes();
  EXPECT_THROW(static_cast<void>(Hotel::Load(std::string_view(file))), std::invalid_argument);
  EXPECT_LT(fa::allocations() - before, 20U) << "allocations before the refusal";
  EXPECT_LT(fa::peakBytes() - live, std::size_t{4} << 10U) << "bytes held before the refusal";
}

// A stream's body is held as it comes, but never more of one admission than the limit on
// labels allows: an admission of 8 MiB under a limit of 1000 bytes is refused with next to
// nothing of it held.
TEST(SavedFiles, OneLongAdmissionIsRefusedBeforeItIsHeld) {
  const std::string body = "b:" + std::string(std::size_t{8} << 20U, 'x') + ":1";
  const std::string file = "brenlow-record 1 1 0123456789abcdef\n" + body + "\n";
  std::istringstream in(file);
  fa::resetPeak();
  const std::size_t live = fa::liveBytes();
  EXPECT_THROW(static_cast<void>(Hotel::Load(in, ReplayLimits{10, 1000})), std::length_error);
  EXPECT_LT(fa::peakBytes() - live, std::size_t{64} << 10U) << "bytes held before the refusal";
}

// The admissions whose arrays outgrow the heap and move to pages of their own: every refusal
// on the way (the heap's, or the system's refusal to reserve or commit pages) either leaves
// the hotel exactly as it was or is absorbed (a smaller reservation tried instead), the
// admission then whole. Each allocation is refused in turn on a fresh copy of the hotel.
TEST(StrongGuarantee, AnAdmissionWhoseArraysMoveToPagesIsWholeOrNothing) {
  if (!fa::countsPages()) {
    GTEST_SKIP() << "requests for pages cannot be refused in this build";
  }
  // The parties and the index's entries are 16 bytes each, 4096 to the heap's 64 KiB: the
  // parties (one per admission and two for the founders) pass it at the 4095th admission, the
  // entries (one per admission and one for the founders) at the 4096th.
  constexpr std::size_t kBefore = GrowArray<std::uint64_t>::kOnHeap / 16 - 2;
  Hotel base = Hotel::New();
  for (std::size_t i = 1; i <= kBefore; ++i) {
    base.AddBus("b", i % 7);
  }
  Hotel after = base.Clone();
  after.AddInfiniteBus("parties-past-the-heap");
  after.AddInfiniteBus("entries-past-the-heap");
  testing_support::SeededDraw draw(0x9a6e5);
  std::size_t refused = 0;
  for (std::uint64_t n = 0;; ++n) {
    Hotel h = base.Clone();
    const std::size_t committed = pages::committedBytes();
    fa::failAllocationNumber(n);
    try {
      h.AddInfiniteBus("parties-past-the-heap");
      h.AddInfiniteBus("entries-past-the-heap");
    } catch (const std::bad_alloc&) {
    }
    fa::disarm();
    const bool whole = h.Arrivals().size() == after.Arrivals().size();
    if (!fa::failed()) {
      ASSERT_TRUE(whole);
      ASSERT_NO_FATAL_FAILURE(expectSameLedger(h, after, draw));
      if (pages::kAvailable) {
        EXPECT_GT(pages::committedBytes(), committed) << "the arrays moved to pages";
      }
      break;
    }
    ++refused;
    // Refused in the first admission: as the base; in the second: as the base and the first.
    if (!whole) {
      Hotel twin = base.Clone();
      if (h.Arrivals().size() > base.Arrivals().size()) {
        twin.AddInfiniteBus("parties-past-the-heap");
      }
      ASSERT_NO_FATAL_FAILURE(expectSameLedger(h, twin, draw)) << "allocation " << n;
    } else {
      ASSERT_NO_FATAL_FAILURE(expectSameLedger(h, after, draw)) << "allocation " << n;
    }
  }
  EXPECT_GT(refused, 4U);
}

// An array that outgrows its reservation moves to a larger one; refused, it stays whole where
// it was.
TEST(StrongGuarantee, AnArrayThatOutgrowsItsReservationIsWholeOrNothing) {
  if (!pages::kAvailable || !fa::countsPages()) {
    GTEST_SKIP() << "no pages here, or requests for them cannot be refused in this build";
  }
  // Filled to its first reservation (1 MiB here), so that one more element needs a larger one.
  constexpr std::size_t kFirst = std::size_t{1} << 20U;
  GrowArray<std::uint64_t> array(kFirst);
  while (array.capacity() < kFirst / 8) {
    array.reserve(array.capacity() == 0 ? 4 : 2 * array.capacity());
  }
  while (array.size() < array.capacity()) {
    array.push_back(array.size() * 0x9E3779B97F4A7C15ULL);
  }
  const auto intact = [&array] {
    ASSERT_EQ(array.size(), kFirst / 8);
    for (std::size_t i = 0; i < array.size(); i += 4099) {
      ASSERT_EQ(array[i], i * 0x9E3779B97F4A7C15ULL) << i;
    }
    ASSERT_EQ(array.back(), (array.size() - 1) * 0x9E3779B97F4A7C15ULL);
  };
  const std::uint64_t refused =
      failEachAllocationInTurn([&] { array.reserve(array.size() + 1); }, intact);
  EXPECT_GE(refused, 3U) << "the new reservation, the move and the commit after it";
  intact();
  EXPECT_GT(array.capacity(), array.size());
}

// The index alone: a push either completes or leaves every answer unchanged.
TEST(StrongGuarantee, AnIndexPushThatRunsOutOfMemoryChangesNothing) {
  const std::set<std::size_t> failAt = positionsToFail();
  StackIndex index;
  StackIndex twin;
  testing_support::SeededDraw draw(15);
  std::uint64_t injected = 0;
  const auto same = [&] {
    ASSERT_EQ(index.size(), twin.size());
    for (int q = 0; q < 16 && twin.size() > 0; ++q) {
      const std::size_t from = draw.index(twin.size());
      const std::uint64_t x = q % 2 == 0 ? draw.below(4096) : draw.any();
      ASSERT_EQ(index.forward(from, x), twin.forward(from, x)) << "from " << from;
      const StackIndex::Stop a = index.invert(x);
      const StackIndex::Stop b = twin.invert(x);
      ASSERT_EQ(a.refusedBy, b.refusedBy) << "room " << x;
      ASSERT_EQ(a.room, b.room) << "room " << x;
    }
  };
  for (std::size_t i = 1; i <= *failAt.rbegin() + 8; ++i) {
    const Renumbering step{i % 3 == 0 ? 1U : 0U, i % 3 == 0 ? 0U : i % 7};
    if (failAt.count(i) != 0) {
      injected += failEachAllocationInTurn([&] { index.push(step); }, same);
      ASSERT_FALSE(HasFatalFailure()) << "after a failed push number " << i;
    } else {
      index.push(step);
    }
    twin.push(step);
    ASSERT_NO_FATAL_FAILURE(same()) << "after push " << i;
  }
  EXPECT_GT(injected, 0U);
  std::printf("[oom] %llu allocations refused inside %zu index pushes; every answer unchanged\n",
              static_cast<unsigned long long>(injected), failAt.size());
}

// Pushing stays amortised O(1): the index's arrays grow geometrically, so 4096 pushes allocate
// a few times per array (about a hundred in all), never once or more per push.
TEST(IndexGrowth, ManyPushesAllocateOnlyAsTheArraysDouble) {
  StackIndex index;
  constexpr std::size_t kPushes = 4096;
  const std::uint64_t before = fa::allocations();
  for (std::size_t i = 1; i <= kPushes; ++i) {
    index.push({i % 3 == 0 ? 1U : 0U, i % 7});
  }
  const std::uint64_t made = fa::allocations() - before;
  EXPECT_GT(made, 0U);
  EXPECT_LT(made, kPushes / 16) << made << " allocations for " << kPushes << " pushes";
}

}  // namespace
}  // namespace brenlow
