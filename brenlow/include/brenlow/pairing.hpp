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

// Whether cantor(a, b) wrapped: the exact fold, s(s + 1) / 2 + b with s = a + b, is 2^64 or
// more, so that the answer is another pair's member.
constexpr bool cantorWraps(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (a > kMax - b) {
    return true;
  }
  const std::uint64_t s = a + b;
  if (s == kMax) {
    return true;  // s + 1 is 2^64 itself
  }
  // s(s + 1) / 2 as a product of two exact factors: halve the even one first.
  const std::uint64_t x = s % 2 == 0 ? s / 2 : s;
  const std::uint64_t y = s % 2 == 0 ? s + 1 : (s + 1) / 2;
  if (x != 0 && y > kMax / x) {
    return true;
  }
  return x * y > kMax - b;
}

}  // namespace brenlow
