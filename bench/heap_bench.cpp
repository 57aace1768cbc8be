// The heap a hotel takes, as malloc counts it: every byte in use, spare capacity and the
// allocator's own overhead per block included (glibc's mallinfo2), per admission. Built at -O2
// without the tests' counting operator new, whose size headers would add to the count.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "brenlow/detail/grow_array.hpp"
#include "brenlow/hotel.hpp"
#include "seeded_draw.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using brenlow::Hotel;

// Bytes malloc has handed out and not had back, mmapped blocks included (0 where the C library
// does not say), and the pages the hotel's large arrays committed beside the heap.
std::size_t heapInUse() {
  const std::size_t pages = brenlow::detail::pages::committedBytes();
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + pages;
#else
  return pages;
#endif
}

// A 7-character id for party i.
std::string id(std::size_t i) {
  return std::to_string(1'000'000 + i % 9'000'000);
}

enum Mix : std::int64_t {
  kEveryKind = 0,   // guests, buses of 0 to 7, infinite buses and fleets, in equal shares
  kRequests = 1,    // guests that file a request ("vm", 2 vCPUs, 4096 MB)
  kLongLabels = 2,  // buses whose label takes 16 bytes or more with its prefix
};

void admit(Hotel& h, Mix mix, std::size_t n) {
  testing_support::SeededDraw draw(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string label = id(i);
    if (mix == kRequests) {
      h.AddGuest(brenlow::Request{label, "vm", 2, 4096});
      continue;
    }
    if (mix == kLongLabels) {
      h.AddBus("long-label-" + label, 1);
      continue;
    }
    const std::uint64_t roll = draw.below(4);
    if (roll == 0) {
      h.AddGuest(brenlow::Request{label, "", 0, 0});
    } else if (roll == 1) {
      h.AddBus(label, draw.below(8));
    } else if (roll == 2) {
      h.AddInfiniteBus(label);
    } else {
      h.AddInfiniteBuses(label);
    }
  }
}

// Builds a hotel of n admissions of the given mix and counts the heap it holds, per admission.
void BM_HeapPerAdmission(benchmark::State& state) {
  const auto mix = static_cast<Mix>(state.range(0));
  const auto n = static_cast<std::size_t>(state.range(1));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const Hotel first = Hotel::New();  // makes the shared empty hotel outside the count
    const std::size_t before = heapInUse();
    Hotel h = Hotel::New();
    admit(h, mix, n);
    bytes = heapInUse() - before;
    benchmark::DoNotOptimize(h.Arrivals().size());
  }
  state.counters["heap_bytes_per_admission"] = static_cast<double>(bytes) / static_cast<double>(n);
}

BENCHMARK(BM_HeapPerAdmission)
    ->ArgsProduct({{kEveryKind, kRequests, kLongLabels}, {1000, 10000, 100000, 1000000}})
    ->ArgNames({"mix", "admissions"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
