#pragma once

#include <cstdint>
#include <limits>

namespace brenlow {

// Folds (bus, seat) into one member index along anti-diagonals. Every step wraps modulo 2^64:
// the product is formed first, then halved by a logical shift, then the seat is added. Without
// wrap-around this is a bijection between pairs and member indexes.
constexpr std::uint64_t cantor(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t s = a + b;
  return ((s * (s + 1)) >> 1U) + b;
}

// Whether cantor(a, b) wrapped: one of its steps (the sum, the product, the final addition)
// passed 2^64, so that the answer is not the fold of (a, b) but another pair's member.
constexpr bool cantorWraps(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (a > kMax - b) {
    return true;
  }
  const std::uint64_t s = a + b;
  if (s == kMax || (s != 0 && s + 1 > kMax / s)) {
    return true;  // s + 1, or s(s + 1), is 2^64 or more
  }
  return ((s * (s + 1)) >> 1U) > kMax - b;
}

}  // namespace brenlow
