// The ledger at scale. Each query is timed twice on the same hotel and the same rooms: through
// the hotel (its index) and through the honest baseline, a plain loop over the admissions'
// (d, c) pairs with no virtual calls. BM_WhoIsInRoom_* and BM_RoomOf_* ask on hotels whose
// answers lie deep; BM_Occupant_* on hotels as users meet them, each kind of room on its own.
// Also: time and heap bytes per admission, counted by the tests' operator new
// (testing/failing_allocator), and writing and replaying a hotel's record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brenlow/detail/grow_array.hpp"
#include "brenlow/hotel.hpp"
#include "failing_allocator.hpp"
#include "mixed_hotel.hpp"
#include "seeded_draw.hpp"

namespace {

using bench_support::mixedHotel;
using brenlow::Hotel;
using brenlow::Occupant;

// Bytes the program holds from operator new, spare vector capacity included: the same on every
// run of one build, whatever malloc did before (its chunk sizes depend on the heap's history).
// The bytes a hotel holds: those of the heap, and the pages its large arrays committed beside it.
std::size_t heapInUse() {
  return testing_support::failing_allocator::liveBytes() + brenlow::detail::pages::committedBytes();
}

constexpr std::size_t kQueries = 1U << 16U;  // distinct queries of each kind, asked in turn
constexpr std::uint64_t kMembers = std::uint64_t{1} << 20U;

// What a user without the library keeps of each admission: its renumbering as (d, c), room x
// becoming 2^d x + c (a doubling {1, 0}, a shift by k {0, k}).
struct Step {
  std::uint64_t d, c;
};

// Who holds a room, as the user's loop answers it: the admission's place and the member.
struct Found {
  std::size_t i;
  std::uint64_t member;
};

// The loop a user writes instead of the library: undo the renumberings from the newest down;
// a doubling refuses an odd room (member (r - 1) / 2) and halves an even one, a shift by c
// refuses a room below c (member r) and subtracts c from any other; past the last, the
// founding residents hold the room. Compiled in this file, as a user's own code would be.
Found undoRenumberings(const std::vector<Step>& steps, std::uint64_t r) {
  for (std::size_t i = steps.size() - 1; i >= 1; --i) {
    const Step& s = steps[i];
    if (s.d != 0) {
      if ((r & 1U) != 0) {
        return {i, (r - 1) >> 1U};
      }
      r >>= 1U;
    } else {
      if (r < s.c) {
        return {i, r};
      }
      r -= s.c;
    }
  }
  return {0, r};
}

// A hotel beside the user's own record of it: the admissions' (d, c) pairs, bus sizes and
// labels, as the user's loop reads them.
struct UserHotel {
  Hotel hotel = Hotel::New();
  std::vector<Step> steps{{0, 0}};      // entry 0: the founding residents' identity
  std::vector<std::uint64_t> sizes{0};  // bus size, or 0 for unbounded parties and guests
  std::vector<std::string> labels{"founding-residents"};  // the baseline's own copy

  void admitDoubling(const std::string& label, bool fleet) {
    if (fleet) {
      hotel.AddInfiniteBuses(label);
    } else {
      hotel.AddInfiniteBus(label);
    }
    steps.push_back({1, 0});
    sizes.push_back(0);
  }
  void admitGuest(const std::string& label) {
    hotel.AddGuest(brenlow::Request{label, "vm", 1, 1});
    steps.push_back({0, 1});
    sizes.push_back(1);
  }
  void admitBus(const std::string& label, std::uint64_t k) {
    hotel.AddBus(label, k);
    steps.push_back({0, k});
    sizes.push_back(k);
  }
  // The user's copy of the labels, once every party is admitted.
  void copyLabels() {
    const auto& arrivals = hotel.Arrivals();
    for (std::size_t i = labels.size(); i < arrivals.size(); ++i) {
      labels.emplace_back(arrivals[i].Label());
    }
  }
  // A random member of a random party that has one, as (party, member).
  std::pair<std::size_t, std::uint64_t> randomMember(testing_support::SeededDraw& draw) const {
    const std::size_t parties = steps.size();
    std::size_t party = draw.index(parties);
    while (steps[party].d == 0 && party != 0 && sizes[party] == 0) {
      party = draw.index(parties);  // an empty bus has no member to ask about
    }
    const bool unbounded = party == 0 || steps[party].d != 0;
    return {party, unbounded ? draw.below(kMembers) : draw.below(sizes[party])};
  }
};

// The two kinds of hotel the queries are timed on.
enum class Shape {
  // Guests, buses of 0 to 1000 and, every n/16 admissions, an infinite bus or a fleet. Nothing
  // wraps, so every room a query asks about is really walked: a founding resident's room
  // through the whole stack, a member's room down to its party.
  Plain,
  // 80 infinite buses first, so that every earlier member's room wraps past 2^64, then the
  // plain mix up to n admissions: most rooms are refused by one of the newest entries.
  Wrapping,
};

constexpr std::size_t kWrappingDoublings = 80;

// A random hotel of `n` admissions of the given shape. Holds the admissions' (d, c) pairs
// beside the hotel for the plain walk, and the queries.
struct Ledger : UserHotel {
  std::size_t bytes = 0;             // heap bytes of the hotel, its index included
  std::vector<std::uint64_t> rooms;  // WhoIsInRoom: founders', members', random rooms
  std::vector<std::pair<std::size_t, std::uint64_t>> members;  // RoomOf: (party, member)

  Ledger(std::size_t n, Shape shape) {
    testing_support::SeededDraw draw(n);
    const std::size_t doublingEvery = std::max<std::size_t>(4, n / 16);
    const std::size_t doublingsFirst = shape == Shape::Wrapping ? kWrappingDoublings : 0;
    const std::size_t before = heapInUse();
    for (std::size_t i = 1; i <= n; ++i) {
      const std::string label = std::to_string(i);
      if (i <= doublingsFirst || i % doublingEvery == 0) {
        admitDoubling(label, i % 2 != 0);
      } else if (draw.below(2) == 0) {
        admitGuest(label);
      } else {
        admitBus(label, draw.below(1001));
      }
    }
    bytes = heapInUse() - before;
    copyLabels();

    const auto& arrivals = hotel.Arrivals();
    for (std::size_t q = 0; q < kQueries; ++q) {
      std::pair<std::size_t, std::uint64_t> asked{0, draw.below(kMembers)};
      if (q % 2 == 1) {
        asked = randomMember(draw);
      }
      members.push_back(asked);
      const std::uint64_t room = arrivals[asked.first].RoomOf(asked.second);
      rooms.push_back(q % 3 == 2 ? draw.any() : room);
    }
  }
};

// A hotel of type L built once for `n` admissions of the given kind and shared by every
// benchmark that asks for the same.
template <class L, class Kind>
const L& built(std::size_t n, Kind kind) {
  static std::map<std::pair<std::size_t, Kind>, std::unique_ptr<L>> hotels;
  auto& slot = hotels[{n, kind}];
  if (!slot) {
    slot = std::make_unique<L>(n, kind);
  }
  return *slot;
}

const Ledger& ledger(std::size_t n, Shape shape) {
  return built<Ledger>(n, shape);
}

// What a caller reads of an answer: the member and its party's label, as the user's loop
// gives them and as the hotel does.
std::uint64_t userReads(const UserHotel& l, std::uint64_t room) {
  const Found f = undoRenumberings(l.steps, room);
  return f.member + l.labels[f.i].size();
}

std::uint64_t hotelReads(const Hotel& h, std::uint64_t room) {
  const Occupant o = h.WhoIsInRoom(room);
  return o.Member + o.Arrival.size();
}

// The baseline: seat the member inline, then apply every later pair, one at a time.
std::uint64_t walkRoomOf(const Ledger& l, std::size_t party, std::uint64_t member) {
  std::uint64_t room = l.steps[party].d != 0 ? (member << 1U) + 1 : member;
  for (std::size_t j = party + 1; j < l.steps.size(); ++j) {
    room = (room << l.steps[j].d) + l.steps[j].c;
  }
  return room;
}

void counters(benchmark::State& state, const Ledger& l) {
  state.counters["admissions"] = static_cast<double>(state.range(0));
  state.counters["wrapping"] = static_cast<double>(state.range(1));
  state.counters["bytes_per_admission"] =
      static_cast<double>(l.bytes) / static_cast<double>(state.range(0));
}

// Asks `ask(ledger, q)` for the ledger's queries in turn, one per iteration.
template <class Ask>
void timeQueries(benchmark::State& state, Ask ask) {
  const Ledger& l = ledger(static_cast<std::size_t>(state.range(0)),
                           state.range(1) == 0 ? Shape::Plain : Shape::Wrapping);
  std::size_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ask(l, q++ % kQueries));
  }
  counters(state, l);
}

void BM_WhoIsInRoom_walk(benchmark::State& state) {
  timeQueries(state, [](const Ledger& l, std::size_t q) { return userReads(l, l.rooms[q]); });
}

void BM_WhoIsInRoom_index(benchmark::State& state) {
  timeQueries(state,
              [](const Ledger& l, std::size_t q) { return hotelReads(l.hotel, l.rooms[q]); });
}

void BM_RoomOf_walk(benchmark::State& state) {
  timeQueries(state, [](const Ledger& l, std::size_t q) {
    const auto [party, member] = l.members[q];
    return walkRoomOf(l, party, member);
  });
}

void BM_RoomOf_index(benchmark::State& state) {
  timeQueries(state, [](const Ledger& l, std::size_t q) {
    const auto [party, member] = l.members[q];
    return l.hotel.Arrivals()[party].RoomOf(member);
  });
}

// Hotels as users meet them: guests, buses of 0 to 7 with now and then a huge one (k up to
// 2^64 - 1), and a share of infinite buses and fleets (2%, 15% or 40% of the admissions, or
// none: guests and buses alone), or guests alone (kGuestsOnly). A doubling refuses half of all
// rooms and a huge bus most of them, so in the mixed hotels most rooms are held by a recent party;
// among guests alone every answer lies deep.
constexpr int kGuestsOnly = -1;
constexpr int kGuestsAndBuses = 0;

// The three kinds of room asked about, each timed on its own.
enum class RoomKind : std::int64_t {
  Founders = 0,  // a founding resident's room: the answer lies at the bottom, or has wrapped
  Members = 1,   // the room of a random member of a random party
  Random = 2,    // any 64-bit room
};

struct MixedLedger : UserHotel {
  std::vector<std::uint64_t> rooms[3];  // by RoomKind

  MixedLedger(std::size_t n, int doublingPercent) {
    testing_support::SeededDraw draw(n * 101 + static_cast<std::uint64_t>(doublingPercent + 1));
    for (std::size_t i = 1; i <= n; ++i) {
      const std::string label = std::to_string(i);
      const std::uint64_t roll = draw.below(100);
      const std::uint64_t kind = draw.below(85);
      if (doublingPercent > 0 && roll < static_cast<std::uint64_t>(doublingPercent)) {
        admitDoubling(label, kind % 2 != 0);
      } else if (doublingPercent == kGuestsOnly || kind < 45) {
        admitGuest(label);
      } else {
        const bool huge = draw.below(50) == 0;
        admitBus(label, huge ? draw.any() : draw.below(8));
      }
    }
    copyLabels();
    const auto& arrivals = hotel.Arrivals();
    for (std::size_t q = 0; q < kQueries; ++q) {
      rooms[0].push_back(arrivals[0].RoomOf(draw.below(kMembers)));
      const auto [party, member] = randomMember(draw);
      rooms[1].push_back(arrivals[party].RoomOf(member));
      rooms[2].push_back(draw.any());
    }
  }
};

// Asks `ask(ledger, room)` for one kind of room in turn, one per iteration.
template <class Ask>
void timeRooms(benchmark::State& state, Ask ask) {
  const auto& l = built<MixedLedger>(static_cast<std::size_t>(state.range(0)),
                                     static_cast<int>(state.range(1)));
  const std::vector<std::uint64_t>& rooms = l.rooms[state.range(2)];
  std::size_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ask(l, rooms[q++ % kQueries]));
  }
  state.counters["admissions"] = static_cast<double>(state.range(0));
}

void BM_Occupant_loop(benchmark::State& state) {
  timeRooms(state, [](const MixedLedger& l, std::uint64_t room) { return userReads(l, room); });
}

void BM_Occupant_index(benchmark::State& state) {
  timeRooms(state,
            [](const MixedLedger& l, std::uint64_t room) { return hotelReads(l.hotel, room); });
}

// Every mix at 10 to 10^6 admissions, 15% doublings once at 10^7, and 10^5 guests and buses,
// and 10^5 guests alone; each kind of room on its own.
void mixes(benchmark::internal::Benchmark* b) {
  const auto kinds = {RoomKind::Founders, RoomKind::Members, RoomKind::Random};
  for (const std::int64_t doublings : {2, 15, 40}) {
    for (const std::int64_t n : {10, 30, 100, 1000, 10000, 1000000}) {
      for (const RoomKind kind : kinds) {
        b->Args({n, doublings, static_cast<std::int64_t>(kind)});
      }
    }
  }
  for (const RoomKind kind : kinds) {
    b->Args({10000000, 15, static_cast<std::int64_t>(kind)});
  }
  for (const int mix : {kGuestsAndBuses, kGuestsOnly}) {
    for (const RoomKind kind : kinds) {
      b->Args({100000, mix, static_cast<std::int64_t>(kind)});
    }
  }
  b->ArgNames({"admissions", "doublings_pct", "rooms"});
  b->Unit(benchmark::kNanosecond);
}

// Time and heap bytes per admission, for a benchmark that admits n parties per iteration.
void perAdmission(benchmark::State& state, std::size_t n, std::size_t bytes) {
  state.counters["per_admission"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["bytes_per_admission"] = static_cast<double>(bytes) / static_cast<double>(n);
}

void admitBuses(Hotel& h, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h.AddBus(std::to_string(i), i % 1000);
  }
}

// Admitting n parties into a fresh hotel (labels included), per admission.
void BM_Admit(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::size_t bytes = 0;
  {
    // The program's first hotel also makes the one read-only hotel that empty hotels share:
    // made here, before counting, so that the count is this hotel's alone.
    const Hotel first = Hotel::New();
    const std::size_t before = heapInUse();
    Hotel h = Hotel::New();
    admitBuses(h, n);
    bytes = heapInUse() - before;
  }
  for (auto _ : state) {
    Hotel h = Hotel::New();
    admitBuses(h, n);
    benchmark::DoNotOptimize(h.Arrivals().size());
  }
  perAdmission(state, n, bytes);
}

// The slowest admissions: n one-member buses into a fresh hotel, each timed on its own on two
// clocks, the thread's CPU time and the wall clock (each clock's own cost, a fraction of a
// microsecond, included). An admission's time is the smaller of the two, so that a real stall
// shows (it costs both) while a clock's jump or the thread's being descheduled does not (it costs
// one). Reports the longest and the 99.9th percentile, in microseconds, each clock's longest,
// and the numbers of the three slowest admissions (a list that copies what it holds as it grows
// makes the admission that outgrows it, a power of two, as slow as all before it together).
void BM_AdmitStall(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint64_t> took(n);
  std::uint64_t longestCpu = 0;
  std::uint64_t longestWall = 0;
  const auto cpuNow = [] {
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000U +
           static_cast<std::uint64_t>(t.tv_nsec);
#else
    return static_cast<std::uint64_t>(std::clock()) * (1'000'000'000U / CLOCKS_PER_SEC);
#endif
  };
  const auto wallNow = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  };
  for (auto _ : state) {
    Hotel h = Hotel::New();
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t cpu = cpuNow();
      const std::uint64_t wall = wallNow();
      h.AddBus("b", 1);
      const std::uint64_t wallTook = wallNow() - wall;
      const std::uint64_t cpuTook = cpuNow() - cpu;
      longestCpu = std::max(longestCpu, cpuTook);
      longestWall = std::max(longestWall, wallTook);
      took[i] = std::min(cpuTook, wallTook);
    }
    benchmark::DoNotOptimize(h.Arrivals().size());
  }
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    order[i] = i;
  }
  std::partial_sort(order.begin(), order.begin() + 3, order.end(),
                    [&took](std::size_t a, std::size_t b) { return took[a] > took[b]; });
  state.counters["max_us"] = static_cast<double>(took[order[0]]) / 1e3;
  state.counters["cpu_max_us"] = static_cast<double>(longestCpu) / 1e3;
  state.counters["wall_max_us"] = static_cast<double>(longestWall) / 1e3;
  for (std::size_t k = 0; k < 3; ++k) {
    // Admission numbers count from 1, the founders being 0.
    state.counters["slowest_" + std::to_string(k + 1)] = static_cast<double>(order[k] + 1);
  }
  const auto rank = took.begin() + static_cast<std::ptrdiff_t>(n - n / 1000);
  std::nth_element(took.begin(), rank, took.end());
  state.counters["p999_us"] = static_cast<double>(*rank) / 1e3;
}

// Writing a hotel of n mixed admissions as text: time and bytes of text per admission.
void BM_Record(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Hotel h = mixedHotel(n);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string record = h.Record();
    bytes = record.size();
    benchmark::DoNotOptimize(record.data());
  }
  perAdmission(state, n, 0);
  state.counters["text_bytes_per_admission"] = static_cast<double>(bytes) / static_cast<double>(n);
}

// Building that hotel again from its record: time per admission, against admitting the same
// parties directly (BM_ReplayBaseline, the user's own replay of their own list).
void BM_Replay(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string record = mixedHotel(n).Record();
  for (auto _ : state) {
    const Hotel h = Hotel::Replay(record);
    benchmark::DoNotOptimize(h.Arrivals().size());
  }
  perAdmission(state, n, 0);
}

// A copy of that hotel, made directly, against the copy through its record (Replay(Record())),
// per admission.
void BM_Clone(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Hotel h = mixedHotel(n);
  static_cast<void>(h.Clone());  // untimed, so that neither side pays the first page faults
  for (auto _ : state) {
    const Hotel copy = h.Clone();
    benchmark::DoNotOptimize(copy.Arrivals().size());
  }
  perAdmission(state, n, 0);
}

void BM_CloneThroughRecord(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Hotel h = mixedHotel(n);
  static_cast<void>(Hotel::Replay(h.Record()));  // untimed, as in BM_Clone
  for (auto _ : state) {
    const Hotel copy = Hotel::Replay(h.Record());
    benchmark::DoNotOptimize(copy.Arrivals().size());
  }
  perAdmission(state, n, 0);
}

void BM_ReplayBaseline(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    const Hotel h = mixedHotel(n);
    benchmark::DoNotOptimize(h.Arrivals().size());
  }
  perAdmission(state, n, 0);
}

// The limit below every deep answer: one load that depends on the one before, in a working set
// of the given size (a random cycle through it, so that no prefetcher can guess the next).
void BM_DependentLoad(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::size_t n = bytes / sizeof(std::size_t);
  std::vector<std::size_t> next(n);
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    order[i] = i;
  }
  testing_support::SeededDraw draw(bytes);
  for (std::size_t i = n - 1; i > 0; --i) {
    const std::size_t j = draw.index(i + 1);
    std::swap(order[i], order[j]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    next[order[i]] = order[(i + 1) % n];
  }
  std::size_t at = order[0];
  for (auto _ : state) {
    at = next[at];
    benchmark::DoNotOptimize(at);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Every size from one admission up, in plain hotels (second argument 0), and two wrapping
// hotels (second argument 1): 80 doublings, then 20 or 920 mixed admissions.
void sizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : {1, 4, 10, 30, 100, 1000, 100000, 1000000, 10000000}) {
    b->Args({n, 0});
  }
  b->Args({100, 1});
  b->Args({1000, 1});
  b->ArgNames({"admissions", "wrapping"});
  b->Unit(benchmark::kNanosecond);
}

BENCHMARK(BM_WhoIsInRoom_walk)->Apply(sizes);
BENCHMARK(BM_WhoIsInRoom_index)->Apply(sizes);
BENCHMARK(BM_RoomOf_walk)->Apply(sizes);
BENCHMARK(BM_RoomOf_index)->Apply(sizes);
BENCHMARK(BM_Occupant_loop)->Apply(mixes);
BENCHMARK(BM_Occupant_index)->Apply(mixes);
BENCHMARK(BM_Admit)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdmitStall)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DependentLoad)
    ->Arg(32 << 10)
    ->Arg(1 << 20)
    ->Arg(2 << 20)
    ->Arg(8 << 20)
    ->Arg(64 << 20)
    ->Arg(256 << 20)
    ->Arg(1 << 30)
    ->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Record)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replay)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayBaseline)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clone)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneThroughRecord)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
