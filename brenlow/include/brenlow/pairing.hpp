#pragma once

#include <cstdint>

namespace brenlow {

// Folds (bus, seat) into one member index along anti-diagonals. Every step wraps modulo 2^64:
// the product is formed first, then halved by a logical shift, then the seat is added. Without
// wrap-around this is a bijection between pairs and member indexes.
constexpr std::uint64_t cantor(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t s = a + b;
  return ((s * (s + 1)) >> 1U) + b;
}

}  // namespace brenlow
