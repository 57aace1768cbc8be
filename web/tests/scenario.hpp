#pragma once

// The seeded scenario the JavaScript package is checked against: a generator and a list of
// operations that web/tests/scenario.mjs defines the same way, draw for draw, so the two sides
// perform the same admissions and queries and print the same lines.

#include <cstdint>

#include "seeded_draw.hpp"

namespace scenario {

// splitmix64: a sequence fixed by its arithmetic, the same in every language.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }
  std::uint64_t any() { return next(); }
  std::uint64_t below(std::uint64_t n) { return next() % n; }

  std::uint64_t room() { return testing_support::edgeRoom(*this); }
  // A bus size: mostly small, now and then one of the edges.
  std::uint64_t busSize() {
    if (below(4) != 0) {
      return below(50);
    }
    return testing_support::edgeBusSize(*this);
  }

 private:
  std::uint64_t state_;
};

}  // namespace scenario
