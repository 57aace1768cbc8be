// The ledger's queries, timed in a loop: WhoIsInRoom and RoomOf on a seeded hotel. Built twice
// from this one source: natively, and as WebAssembly run by node (wasm-query-bench.js), so the
// two time the same code on the same hotel and queries; web/bench/query-bench.mjs times the
// same again through JavaScript calls. Prints one JSON line.
// Usage: native-query-bench [ADMISSIONS], node wasm-query-bench.js [ADMISSIONS]
#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  const std::size_t admissions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  scenario::Draw draw(bench::kSeed);
  brenlow::Hotel hotel = brenlow::Hotel::New();
  bench::admit(hotel, draw, admissions);
  std::vector<std::uint64_t> rooms;
  std::vector<std::pair<std::size_t, std::uint64_t>> members;
  for (std::size_t q = 0; q < bench::kQueries; ++q) {
    rooms.push_back(draw.room());
    const std::size_t arrival = draw.below(hotel.Arrivals().size());
    members.emplace_back(arrival, draw.below(1000));
  }
  const auto& arrivals = hotel.Arrivals();
  const double who = time([&](std::size_t q) { return hotel.WhoIsInRoom(rooms[q]).Member; });
  const double roomOf =
      time([&](std::size_t q) { return arrivals[members[q].first].RoomOf(members[q].second); });
#ifdef __EMSCRIPTEN__
  const char* side = "wasm";
#else
  const char* side = "native";
#endif
  std::printf("{\"side\":\"%s\",\"admissions\":%zu,\"whoIsInRoom_ns\":%.2f,\"roomOf_ns\":%.2f}\n",
              side, admissions, who, roomOf);
}
