#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace testing_support {

// Seeded random numbers that are the same with every compiler, standard library and target:
// std::mt19937_64's sequence is fixed by the standard, and the bounded draw below is defined
// here, because the standard's distributions are implementation-defined. A failure reported
// from one machine therefore replays on any other. Draw once per statement (a conditional
// expression's branches are sequenced, so `a ? draw.x() : draw.y()` is fine): the arguments
// of one call are evaluated in an unspecified order, and so would be their draws.
// Values where the ledger's 64-bit arithmetic turns, from any source with below(n) and any(): the
// one generator of rooms and bus sizes of the seeded tests, the benchmarks and the scenario the
// JavaScript package is checked against (web/tests/scenario.mjs draws them the same way, draw for
// draw). One draw per statement, as below.

// A room or member: small, at the very top, around the top bit, of a random magnitude, or any.
template <class Source>
std::uint64_t edgeRoom(Source& draw) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63U;
  switch (draw.below(5)) {
    case 0:
      return draw.below(1000);
    case 1:
      return kMax - draw.below(1000);
    case 2:
      return kTop - 500 + draw.below(1000);
    case 3: {
      const std::uint64_t shift = draw.below(64);
      return draw.any() >> shift;
    }
    default:
      return draw.any();
  }
}

// A bus size: empty, small, the largest, just below it, a power of two, or any.
template <class Source>
std::uint64_t edgeBusSize(Source& draw) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  switch (draw.below(6)) {
    case 0:
      return 0;
    case 1:
      return 1 + draw.below(10);
    case 2:
      return kMax;
    case 3:
      return kMax - draw.below(4);
    case 4:
      return std::uint64_t{1} << draw.below(64);
    default:
      return draw.any();
  }
}

class SeededDraw {
 public:
  explicit SeededDraw(std::uint64_t seed) : rng_(seed) {}

  // Any 64-bit value.
  std::uint64_t any() { return rng_(); }

  // Uniform in [0, n), for n > 0. Draws that fall in the incomplete last stretch of 2^64 are
  // rejected, so no value is favoured.
  std::uint64_t below(std::uint64_t n) {
    const std::uint64_t rejected = (0 - n) % n;  // 2^64 mod n
    for (;;) {
      const std::uint64_t x = rng_();
      if (x >= rejected) {
        return x % n;
      }
    }
  }

  // An index into a container of `n` elements, in the container's own size type.
  std::size_t index(std::size_t n) { return static_cast<std::size_t>(below(n)); }

  // A room or member where the arithmetic turns (edgeRoom), and a bus size (edgeBusSize).
  std::uint64_t room() { return edgeRoom(*this); }
  std::uint64_t busSize() { return edgeBusSize(*this); }

 private:
  std::mt19937_64 rng_;
};

}  // namespace testing_support
