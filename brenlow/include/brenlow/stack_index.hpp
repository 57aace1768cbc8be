#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brenlow/export.hpp"

// Not API: the index behind brenlow::Hotel's queries, in a header of its own only because those
// queries compile into the caller. Everything here may change in any release; use Hotel.
namespace brenlow::detail {

// One renumbering in closed form: room x becomes 2^d * x + c, modulo 2^64. A shift by k is
// {0, k}, the identity {0, 0} and a doubling {1, 0}. d must be below 64.
struct Renumbering {
  std::uint64_t d = 0;
  std::uint64_t c = 0;
};

// Where a room was before a run of renumberings were applied, found by undoing them newest
// first: the partial map x -> (x - c) >> d, defined on exactly the rooms x >= c with
// x = c (mod 2^d). Undoing never wraps, so c is an exact integer; when it would pass 2^64 - 1,
// no 64-bit room is in the run's image at all (`none`). With d >= 64 only x = c is left in the
// image, so d is kept at 64 at most without changing the map.
struct BRENLOW_EXPORT Preimage {
  std::uint64_t c = 0;
  std::uint32_t d = 0;
  bool none = false;

  // The room before the run, or nullopt when the run refuses x (x is not in its image).
  std::optional<std::uint64_t> of(std::uint64_t x) const noexcept;
  // The same in place: replaces x by the room before the run and returns true, or returns
  // false, leaving x unchanged, when the run refuses it.
  bool undo(std::uint64_t& x) const noexcept;
  // Undoing `newer` and then `older`, as one run.
  static Preimage compose(const Preimage& newer, const Preimage& older) noexcept;
};

// An index over a stack of renumberings, entry 0 at the bottom, so that pushing a room through
// every later entry takes O(1) steps and inverting a room down the stack O(log t), t the number
// of entries between the newest and the one that refuses the room (O(1) when one of the newest
// few refuses it, O(log n) at most), instead of one step per entry. Pushing an entry costs
// amortised O(1) time and about 60 bytes. Owns its arrays; a plain value. Const calls may run
// concurrently; push needs exclusive access and gives the strong guarantee: when an allocation
// fails it throws std::bad_alloc and the index is unchanged.
//
// Invariants, for a stack of n entries T_0 .. T_{n-1}:
//  - entries_[i] is T_i as pushed.
//  - prefix_[i] is T_i o ... o T_0 in closed form (D_i, C_i): x -> 2^(D_i) x + C_i mod 2^64.
//    The entries after i therefore compose to x -> A x + (C_{n-1} - A C_i) with
//    A = 2^(D_{n-1} - D_i) mod 2^64: the same ring identity as applying them one by one, so the
//    answer is the same bit for bit, wrap-around included.
//  - blocks_[j - 1][b], for j >= 1, is the Preimage of the aligned block of entries
//    b * 2^j .. (b + 1) * 2^j - 1, for every such block that is complete. A single entry (level
//    0) is entries_[b].
//
// Inverting searches from the newest entry down with a finger: the newest few entries one by
// one, exactly as a plain loop undoes them (in most hotels one of them refuses most rooms: a
// doubling refuses half of all rooms, a huge bus most), then aligned pairs, each undone at once
// as cheaply as the loop undoes one entry, then aligned blocks of growing size, each the largest
// aligned block that ends where the previous one began and at most four times as large as it,
// until one refuses the room; that block is then halved down to its refusing entry. A block of
// 2^j entries is reached after at most j blocks, so both the search and the halving take
// O(log t) lookups.
class BRENLOW_EXPORT StackIndex {
 public:
  // Where an inversion stopped.
  struct Stop {
    // The newest entry that refuses the room, or nullopt when every entry accepts it.
    std::optional<std::size_t> refusedBy;
    // The room as numbered right after that entry, or before entry 0 when none refuses.
    std::uint64_t room = 0;
  };

  void push(Renumbering step);
  std::size_t size() const noexcept { return prefix_.size(); }

  // A room numbered right after entry `from` (< size()), pushed through every later entry.
  std::uint64_t forward(std::size_t from, std::uint64_t room) const noexcept;
  // Undoes the entries from the newest down until one refuses the room.
  Stop invert(std::uint64_t room) const noexcept;
  // Entry i (< size()) as pushed.
  Renumbering entry(std::size_t i) const noexcept { return entries_[i]; }
  // The entries from `from` (<= size()) to the newest, undone as one run: O(log(size() - from))
  // lookups, composing the aligned blocks that tile them.
  Preimage run(std::size_t from) const noexcept;

 private:
  struct Prefix {
    std::uint64_t D = 0;  // the sum of d so far; never near 2^64 in a stack that fits in memory
    std::uint64_t C = 0;
  };

  // A stack of up to kShortStack entries is undone one entry at a time, all of it; a longer one
  // its newest kNewestAlone entries, then the next kNewestByPairs pair by pair, then blocks.
  // The first part compiles into the caller: it is the whole query for most rooms of most
  // hotels, and a call would cost more than it does.
  static constexpr std::size_t kShortStack = 16;
  static constexpr std::size_t kNewestAlone = 8;
  static constexpr std::size_t kNewestByPairs = 16;

  // invert below the newest entries, from `end` (> 0) down: pairs, then blocks.
  Stop invertBelow(std::size_t end, std::uint64_t room) const noexcept;
  // invert below the newest pairs, from `end` down: blocks of growing size, then the refusing
  // block halved.
  Stop invertByBlocks(std::size_t end, std::uint64_t room) const noexcept;
  // Undoes `step` on `room` in place; false, leaving it unchanged, when the step refuses it.
  static bool undo(Renumbering step, std::uint64_t& room) noexcept;
  // Preimage of block b of level j; level 0 is the single entry b.
  Preimage block(std::size_t level, std::size_t b) const noexcept;

  // An aligned pair's preimage ready to undo without a branch on its form: x is accepted when
  // x >= c and the bits of x - c under `mask` are zero, and becomes (x - c) >> shift. A d of 64
  // or more (only x = c is accepted, and becomes 0) is mask = all ones, shift = 63. An empty
  // preimage has no such form: the walk never reaches one (see emptyPairsBelow_).
  struct Pair {
    std::uint64_t c = 0;
    std::uint64_t mask = 0;
    std::uint64_t shift = 0;
  };

  std::vector<Renumbering> entries_;
  std::vector<Prefix> prefix_;
  std::vector<std::vector<Preimage>> blocks_;
  // The aligned pairs (2j, 2j + 1) in the form above, and one past the newest pair whose
  // preimage is empty (0 when none is): a room that reaches that pair is refused by one of its
  // two entries, so the walk stops above it.
  std::vector<Pair> pairs_;
  std::size_t emptyPairsBelow_ = 0;
};

// The queries are defined here, in the header, so that the walk over the newest entries compiles
// into the caller like the plain loop it replaces, with no call in between.

inline bool Preimage::undo(std::uint64_t& x) const noexcept {
  if (none || x < c) {
    return false;
  }
  const std::uint64_t offset = x - c;
  if (d >= 64) {
    if (offset != 0) {
      return false;
    }
    x = 0;
    return true;
  }
  if ((offset & ((std::uint64_t{1} << d) - 1)) != 0) {
    return false;
  }
  x = offset >> d;
  return true;
}

inline std::optional<std::uint64_t> Preimage::of(std::uint64_t x) const noexcept {
  return undo(x) ? std::optional<std::uint64_t>(x) : std::nullopt;
}

inline bool StackIndex::undo(Renumbering step, std::uint64_t& room) noexcept {
  const std::uint64_t mask = (std::uint64_t{1} << step.d) - 1;  // d is below 64
  if (room < step.c || ((room - step.c) & mask) != 0) {
    return false;
  }
  room = (room - step.c) >> step.d;
  return true;
}

inline std::uint64_t StackIndex::forward(std::size_t from, std::uint64_t room) const noexcept {
  const Prefix& top = prefix_.back();
  const Prefix& at = prefix_[from];
  const std::uint64_t shift = top.D - at.D;
  const std::uint64_t a = shift >= 64 ? 0 : std::uint64_t{1} << shift;  // 2^shift mod 2^64
  return a * room + (top.C - a * at.C);
}

inline StackIndex::Stop StackIndex::invert(std::uint64_t room) const noexcept {
  std::size_t end = entries_.size();
  // The newest entries one by one (all of a short stack), exactly as a plain loop undoes them.
  const Renumbering* const entries = entries_.data();
  for (const std::size_t first = end > kShortStack ? end - kNewestAlone : 0; end > first; --end) {
    if (!undo(entries[end - 1], room)) {
      return {end - 1, room};
    }
  }
  if (end == 0) {
    return {std::nullopt, room};
  }
  return invertBelow(end, room);
}

}  // namespace brenlow::detail
