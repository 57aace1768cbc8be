// The ledger's admissions and queries, timed: the seeded hotel built, then WhoIsInRoom and RoomOf
// asked on it in a loop. Built twice
// from this one source: natively, and as WebAssembly run by node (wasm-query-bench.js), so the
// two time the same code on the same hotel and queries; web/bench/query-bench.mjs times the
// same again through JavaScript calls. Prints one JSON line.
// Usage: native-query-bench [ADMISSIONS [admissions]], node wasm-query-bench.js [ADMISSIONS]
// (with "admissions", only the admissions are timed)
#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "hotel.hpp"

namespace {

// Nanoseconds per query over one slice: every query asked in turn, rounds repeated for at least
// 50 ms. Kept out of line, so that each slice is a call of its own: a WebAssembly engine runs a
// function in its baseline code until the call returns, and optimises it for the next call.
template <class Ask>
[[gnu::noinline]] double slice(const Ask& ask) {
  using Clock = std::chrono::steady_clock;
  std::uint64_t sink = 0;
  std::size_t asked = 0;
  const auto start = Clock::now();
  auto now = start;
  while (now - start < std::chrono::milliseconds(50)) {
    for (std::size_t q = 0; q < bench::kQueries; ++q) {
      sink += ask(q);
    }
    asked += bench::kQueries;
    now = Clock::now();
  }
  std::printf("%s", sink == 42 ? " " : "");  // keeps the answers alive
  return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(asked);
}

// The median of 7 slices, after one slice of warming up.
template <class Ask>
double time(const Ask& ask) {
  slice(ask);
  std::array<double, 7> slices{};
  for (double& s : slices) {
    s = slice(ask);
  }
  std::sort(slices.begin(), slices.end());
  return slices[slices.size() / 2];
}

// Nanoseconds per admission: the best of 5 hotels of the planned admissions, each built with its
// labels made in the loop (the hotel's teardown untimed).
double admitTime(const std::vector<bench::Admission>& planned) {
  using Clock = std::chrono::steady_clock;
  double best = 0.0;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    brenlow::Hotel hotel = brenlow::Hotel::New();
    bench::admit(hotel, planned);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                      static_cast<double>(planned.size());
    best = round == 0 ? ns : std::min(best, ns);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t admissions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  scenario::Draw draw(bench::kSeed);
  const std::vector<bench::Admission> planned = bench::plan(draw, admissions);
  const double admit = admitTime(planned);
#ifdef __EMSCRIPTEN__
  const char* side = "wasm";
#else
  const char* side = "native";
#endif
  // "admissions": the admissions alone, for runs that alternate quickly with the package's.
  if (argc > 2 && std::string_view(argv[2]) == "admissions") {
    std::printf("{\"side\":\"%s\",\"admissions\":%zu,\"admit_ns\":%.2f}\n", side, admissions,
                admit);
    return 0;
  }
  brenlow::Hotel hotel = brenlow::Hotel::New();
  bench::admit(hotel, planned);
  std::vector<std::uint64_t> rooms;
  std::vector<std::pair<std::size_t, std::uint64_t>> members;
  for (std::size_t q = 0; q < bench::kQueries; ++q) {
    rooms.push_back(draw.room());
    // A member of the party: below 1000, and below its size when it is finite (a bus of none
    // is replaced by the founding residents).
    std::size_t arrival = draw.below(hotel.Arrivals().size());
    std::uint64_t member = draw.below(1000);
    const std::int64_t size = hotel.Arrivals()[arrival].Size();
    if (size == 0) {
      arrival = 0;
    } else if (size > 0) {
      member %= static_cast<std::uint64_t>(size);
    }
    members.emplace_back(arrival, member);
  }
  // Seats of random fleets: a fleet, a bus and a seat, each below 2^20.
  const auto& arrivals = hotel.Arrivals();
  std::vector<std::size_t> fleets;
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    if (arrivals[i].Kind() == brenlow::PartyKind::InfiniteBuses) {
      fleets.push_back(i);
    }
  }
  std::vector<std::array<std::uint64_t, 3>> seats;
  for (std::size_t q = 0; q < bench::kQueries; ++q) {
    const std::uint64_t fleet = fleets[draw.below(fleets.size())];
    const std::uint64_t bus = draw.below(1U << 20U);
    const std::uint64_t seat = draw.below(1U << 20U);
    seats.push_back({fleet, bus, seat});
  }
  const double who = time([&](std::size_t q) { return hotel.WhoIsInRoom(rooms[q]).Member; });
  // The occupant as JavaScript's occupant() gives it: the party (here its index) and the member.
  const double occupant = time([&](std::size_t q) {
    const brenlow::Occupant o = hotel.WhoIsInRoom(rooms[q]);
    return o.Member + o.Index;
  });
  const double roomOf =
      time([&](std::size_t q) { return arrivals[members[q].first].RoomOf(members[q].second); });
  // The same over 16 parties, the first 16 queries' asked again and again.
  const double roomOfFew = time([&](std::size_t q) {
    const auto& [arrival, member] = members[q & 15U];
    return arrivals[arrival].RoomOf(member);
  });
  const double seatRoom = time([&](std::size_t q) {
    return brenlow::InfiniteBuses(arrivals[seats[q][0]]).SeatRoom(seats[q][1], seats[q][2]);
  });
  std::printf(
      "{\"side\":\"%s\",\"admissions\":%zu,\"whoIsInRoom_ns\":%.2f,\"occupant_ns\":%.2f,"
      "\"roomOf_ns\":%.2f,\"roomOfFew_ns\":%.2f,\"seatRoom_ns\":%.2f,\"admit_ns\":%.2f}\n",
      side, admissions, who, occupant, roomOf, roomOfFew, seatRoom, admit);
}
