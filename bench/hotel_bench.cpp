// Query cost of the ledger against the number of admissions it has to walk, and its memory per
// admission.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "brenlow/hotel.hpp"

namespace {

// Bytes currently allocated from the heap, all threads included.
std::size_t heapInUse() {
  return ::mallinfo2().uordblks;
}

}  // namespace

namespace {

// A hotel of `admissions` guests and small buses. Every admission shifts the rooms, so a
// founding resident's room walks the whole stack forwards and a room at or above the total
// shift walks it all backwards.
struct ShiftedHotel {
  brenlow::Hotel hotel = brenlow::Hotel::New();
  std::uint64_t totalShift = 0;
  std::size_t bytes = 0;

  explicit ShiftedHotel(std::size_t admissions) {
    const std::size_t before = heapInUse();
    for (std::size_t i = 0; i < admissions; ++i) {
      if (i % 2 == 0) {
        hotel.AddGuest(brenlow::Request{std::to_string(i), "vm", 1, 1});
        totalShift += 1;
      } else {
        hotel.AddBus(std::to_string(i), 3);
        totalShift += 3;
      }
    }
    bytes = heapInUse() - before;
  }
};

void report(benchmark::State& state, const ShiftedHotel& h) {
  const auto admissions = static_cast<double>(state.range(0));
  state.counters["per_admission_walked"] = benchmark::Counter(
      admissions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_admission"] = static_cast<double>(h.bytes) / admissions;
}

void BM_RoomOf(benchmark::State& state) {
  const ShiftedHotel h(static_cast<std::size_t>(state.range(0)));
  const brenlow::Arrival& founders = h.hotel.Arrivals()[0];
  std::uint64_t member = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(founders.RoomOf(member++));
  }
  report(state, h);
}

void BM_WhoIsInRoom(benchmark::State& state) {
  const ShiftedHotel h(static_cast<std::size_t>(state.range(0)));
  std::uint64_t room = h.totalShift;  // every room from here on belongs to a founding resident
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.hotel.WhoIsInRoom(room++));
  }
  report(state, h);
}

BENCHMARK(BM_RoomOf)->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WhoIsInRoom)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
