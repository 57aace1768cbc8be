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

 private:
  std::mt19937_64 rng_;
};

}  // namespace testing_support
