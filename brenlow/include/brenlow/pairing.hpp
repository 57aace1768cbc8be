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

// A fleet's bus and seat.
struct BusSeat {
  std::uint64_t bus = 0;
  std::uint64_t seat = 0;
  friend constexpr bool operator==(const BusSeat&, const BusSeat&) = default;
};

// The pair that exact arithmetic folds into `member`: the one (bus, seat) with
// (bus + seat)(bus + seat + 1) / 2 + seat == member, for every member, without wrapping. For the
// members cantor reaches without wrapping, cantor(uncantor(m)) == m.
constexpr BusSeat uncantor(std::uint64_t member) noexcept {
  // The last diagonal whose first member, s(s + 1) / 2, is below 2^64.
  constexpr std::uint64_t kLastDiagonal = 6074000999;
  // s(s + 1) / 2 without overflow for s <= kLastDiagonal: the even factor is halved first.
  constexpr auto first = [](std::uint64_t s) noexcept {
    return s % 2 == 0 ? (s / 2) * (s + 1) : s * ((s + 1) / 2);
  };
  // The member's diagonal s = bus + seat: the last whose first member is at most `member`.
  std::uint64_t low = 0;                   // first(low) <= member
  std::uint64_t high = kLastDiagonal + 1;  // first(high) > member, or past the last diagonal
  while (high - low > 1) {
    const std::uint64_t mid = low + (high - low) / 2;
    (first(mid) <= member ? low : high) = mid;
  }
  const std::uint64_t seat = member - first(low);
  return {low - seat, seat};
}

}  // namespace brenlow
