// Fuzz target for the ledger: the input bytes are a script of admissions and queries, and
// every query is checked against the step-by-step walk of the stack (the index must give the
// same answers bit for bit) and against the exact model. Any broken invariant aborts.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "ledger_model.hpp"

namespace {

using brenlow::model::Kind;
using brenlow::model::ScriptedHotel;
using brenlow::model::Verdict;

// A hotel an input builds op by op stays small, so that an input stays quick.
constexpr std::size_t kMaxParties = 512;
// Large hotels come from a leading run op: one of two sizes and two seeds, each built once and
// kept for every later input (tens of thousands of admissions take far longer to build than an
// input may run), and only queried.
constexpr std::array<std::size_t, 2> kLargeSizes{4096, 40000};
constexpr std::size_t kLargeSeeds = 2;
// Walk steps the queries of one input may take on a large hotel beyond its first query: each
// query is also answered by the walk, which visits up to the whole stack.
constexpr std::size_t kWalkBudget = std::size_t{1} << 13U;

// The largest hotel any input built or used; reported when the fuzzer exits.
std::size_t largestHotel = 0;

// libFuzzer may run the exit handlers more than once as it ends; say it once.
void reportLargestHotel() {
  static bool reported = false;
  if (std::exchange(reported, true)) {
    return;
  }
  std::fprintf(stderr, "largest hotel: %zu admissions\n", largestHotel);
}

// Reads the input front to back; past the end every read yields zero.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

  bool empty() const noexcept { return pos_ >= size_; }
  std::uint8_t byte() noexcept { return empty() ? 0 : data_[pos_++]; }
  std::uint64_t u64() noexcept {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
      v = (v << 8U) | byte();
    }
    return v;
  }
  // A number whose size the input chooses: one byte, two bytes or all eight.
  std::uint64_t number() noexcept {
    switch (byte() % 3) {
      case 0:
        return byte();
      case 1:
        return (std::uint64_t{byte()} << 8U) | byte();
      default:
        return u64();
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void require(Verdict verdict, const std::string& why) {
  if (verdict == Verdict::Broken) {
    std::fprintf(stderr, "ledger invariant broken: %s\n", why.c_str());
    std::abort();
  }
}

// Admits `count` parties, their kinds and bus sizes drawn from `seed` by a small generator:
// many admissions from a few bytes of input.
void admitRun(ScriptedHotel& h, std::size_t count, std::uint64_t seed) {
  std::uint64_t state = 0x9e3779b97f4a7c15ULL * (seed + 1U);
  for (std::size_t i = 0; i < count; ++i) {
    state ^= state << 13U;
    state ^= state >> 7U;
    state ^= state << 17U;
    h.admit(brenlow::model::admittedKind(state), (state >> 8U) % 64);
  }
}

const ScriptedHotel& largeHotel(std::uint8_t size, std::uint8_t seed) {
  static std::array<std::unique_ptr<ScriptedHotel>, kLargeSizes.size() * kLargeSeeds> built;
  const std::size_t which = size % kLargeSizes.size();
  std::unique_ptr<ScriptedHotel>& h = built[which * kLargeSeeds + seed % kLargeSeeds];
  if (!h) {
    h = std::make_unique<ScriptedHotel>();
    admitRun(*h, kLargeSizes[which], seed % kLargeSeeds);
  }
  return *h;
}

// Answers the query ops of the input about `h`, each checked against the walk and the model.
// Stops asking once the walks have taken `budget` steps.
void query(const ScriptedHotel& h, std::uint8_t op, ByteReader& in, std::size_t& budget) {
  std::string why;
  const std::size_t steps = h.parties();
  if (budget < steps) {
    return;
  }
  budget -= steps;
  switch (op % 8) {
    case 4:
      require(h.checkRoom(in.number(), why), why);
      break;
    case 5: {
      const std::size_t party = in.number() % h.parties();
      const std::uint64_t raw = in.number();
      const auto members = h.members(party);
      if (members != std::uint64_t{0}) {
        require(h.checkMember(party, members ? raw % *members : raw, why), why);
      }
      break;
    }
    default: {
      const std::size_t party = in.number() % h.parties();
      const std::uint64_t bus = in.number();
      const std::uint64_t seat = in.number();
      if (h.kind(party) == Kind::Fleet) {
        require(h.checkSeat(party, bus, seat, why), why);
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::atexit(reportLargestHotel);
  return 0;
}

// The input is a script: admissions (op 0-3, 7) and queries (op 4-6). An input whose first op
// is 7 queries one of the large hotels instead of building its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  if (size >= 3 && data[0] % 8 == 7) {
    in.byte();
    const std::uint8_t which = in.byte();
    const ScriptedHotel& large = largeHotel(which, in.byte());
    largestHotel = std::max(largestHotel, large.parties());
    std::size_t budget = large.parties() + kWalkBudget;  // the first query is always asked
    while (!in.empty()) {
      const std::uint8_t op = in.byte();
      if (op % 8 >= 4 && op % 8 <= 6) {
        query(large, op, in, budget);
      }
    }
    return 0;
  }

  ScriptedHotel h;
  std::size_t unbounded = ~std::size_t{0};
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const bool full = h.parties() >= kMaxParties;
    switch (op % 8) {
      case 0:
        if (!full) {
          h.admit(Kind::Guest);
        }
        break;
      case 1: {
        const std::uint64_t k = in.number();
        if (!full) {
          h.admit(Kind::Bus, k);
        }
        break;
      }
      case 2:
        if (!full) {
          h.admit(Kind::InfiniteBus);
        }
        break;
      case 3:
        if (!full) {
          h.admit(Kind::Fleet);
        }
        break;
      case 7: {
        const std::size_t count = in.byte() % 8U + 1U;
        admitRun(h, std::min(count, kMaxParties - std::min(kMaxParties, h.parties())), in.byte());
        break;
      }
      default:
        query(h, op, in, unbounded);
        break;
    }
  }
  largestHotel = std::max(largestHotel, h.parties());
  return 0;
}
