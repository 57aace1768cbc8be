#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brenlow/detail/grow_array.hpp"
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

// Forces a function into its caller whatever the caller's optimisation level (g++ and clang
// inline an ordinary inline function at -O2 only while it stays small); elsewhere, plain inline.
#if defined(__GNUC__)
#define BRENLOW_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define BRENLOW_ALWAYS_INLINE inline
#endif

// An index over a stack of renumberings, entry 0 at the bottom, so that pushing a room through
// every later entry takes O(1) steps and inverting a room down the stack O(log t), t the number
// of entries between the newest and the one that refuses the room (O(1) when one of the newest
// few refuses it, O(log n) at most), instead of one step per entry. Pushing an entry costs
// amortised O(1) time and 48 bytes (its entry, its prefix and, over all levels, about one
// block's preimage), plus the arrays' spare capacity. Owns its arrays; a plain value. Const calls
// may run concurrently; push needs exclusive access and gives the strong guarantee: when an
// allocation fails it throws std::bad_alloc and the index is unchanged.
//
// Invariants, for a stack of n entries T_0 .. T_{n-1}:
//  - entries_[i] is T_i as pushed, in the form the loop over the newest entries reads (Entry).
//  - prefix_[i] is T_i o ... o T_0 in closed form (D_i, C_i): x -> 2^(D_i) x + C_i mod 2^64.
//    The entries after i therefore compose to x -> A x + (C_{n-1} - A C_i) with
//    A = 2^(D_{n-1} - D_i) mod 2^64: the same ring identity as applying them one by one, so the
//    answer is the same bit for bit, wrap-around included.
//  - blocks_[j - 1][b], for j >= 1, is the Preimage of the aligned block of entries
//    b * 2^j .. (b + 1) * 2^j - 1, for every such block that is complete. A single entry (level
//    0) is entries_[b]. Levels with no complete block yet may be present, empty, as reserve
//    makes them.
//  - whole_ is the Preimage of all n entries.
//
// Inverting first tries the room against the whole stack at once: a room no entry refuses (a
// founding resident's) costs that one test. Any other room is undone through the newest
// kNewest entries one by one, exactly as a plain loop undoes them and compiled into the caller
// (in most hotels one of them refuses most rooms: a doubling refuses half of all rooms, a huge
// bus most), and then searched below them with a finger: aligned blocks of growing
// size, each the largest aligned block that ends where the previous one began and at most four
// times as large as it, until one refuses the room; that block is then halved down to its
// refusing entry. A block of 2^j entries is reached after at most j blocks, so both the search
// and the halving take O(log t) lookups.
class BRENLOW_EXPORT StackIndex {
 public:
  // Where an inversion stopped: 16 bytes, so that it comes back in two registers.
  struct Stop {
    // The newest entry that refuses the room, or kNone when every entry accepts it.
    std::size_t refusedBy = 0;
    // The room as numbered right after that entry, or before entry 0 when none refuses.
    std::uint64_t room = 0;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void push(Renumbering step);
  // Room for `n` entries in all, so that pushing up to n copies nothing, its pages faulted in
  // ahead (for a caller that pushes them all at once). Allocates (std::bad_alloc; the index
  // answers as before, with spare capacity perhaps added).
  void reserve(std::size_t n);
  std::size_t size() const noexcept { return prefix_.size(); }

  // A room numbered right after entry `from` (< size()), pushed through every later entry.
  std::uint64_t forward(std::size_t from, std::uint64_t room) const noexcept;
  // Undoes the entries from the newest down until one refuses the room.
  Stop invert(std::uint64_t room) const noexcept;
  // Entry i (< size()) as pushed.
  Renumbering entry(std::size_t i) const noexcept { return entries_[i].renumbering(); }
  // The entries from `from` (<= size()) to the newest, undone as one run: O(log(size() - from))
  // lookups, composing the aligned blocks that tile them.
  Preimage run(std::size_t from) const noexcept;

  // After the whole stack's preimage, a stack of up to kNewest entries is undone one entry at a
  // time, all of it, in the caller; a longer one its newest kNewest entries, then (one call)
  // the blocks.
  static constexpr std::size_t kNewest = 24;
  // A refusing block is halved down to 2^kLinearBelow entries, which are then undone one by one.
  static constexpr std::size_t kLinearBelow = 4;

  // An entry as the loop over the newest entries reads it: which form it has, so that a shift
  // and a doubling each take one comparison to recognise, and its offset.
  struct Entry {
    std::uint64_t form = 0;  // kShift, kDoubling, or kGeneral + d for any other
    std::uint64_t c = 0;

    static constexpr std::uint64_t kShift = 0;     // x -> x + c
    static constexpr std::uint64_t kDoubling = 1;  // x -> 2x
    static constexpr std::uint64_t kGeneral = 2;   // x -> 2^d x + c

    static Entry of(Renumbering step) noexcept {
      if (step.d == 0) {
        return {kShift, step.c};
      }
      return step.d == 1 && step.c == 0 ? Entry{kDoubling, 0} : Entry{kGeneral + step.d, step.c};
    }
    Renumbering renumbering() const noexcept {
      return form == kShift      ? Renumbering{0, c}
             : form == kDoubling ? Renumbering{1, 0}
                                 : Renumbering{form - kGeneral, c};
    }
  };

  // What the search reads before it calls anything: the entries and the whole stack's
  // preimage, as of the newest push. An owner that moves (the hotel) keeps a copy beside it, so
  // that a query reaches the entries with one load less; push invalidates it.
  struct Top {
    const Entry* entries = nullptr;
    std::size_t size = 0;
    Preimage whole;
  };
  Top top() const noexcept { return {entries_.data(), entries_.size(), whole_}; }

  // invert, from `top` (this index's, as of its newest push); compiled into the caller up to the
  // call below the newest entries. `count(n)` is told of every n entries, blocks and whole-stack
  // preimages looked at: the queries pass NoCount, which compiles away; the search below the
  // newest entries is built for NoCount only (a test that counts builds it from its source).
  struct NoCount {
    void operator()(std::size_t /*lookups*/) const noexcept {}
  };
  template <class Counter>
  Stop invertFrom(const Top& top, std::uint64_t room, Counter count) const noexcept;

 private:
  struct Prefix {
    std::uint64_t D = 0;  // the sum of d so far; never near 2^64 in a stack that fits in memory
    std::uint64_t C = 0;
  };

  // invert below the newest entries, from `end` (> 0) down: blocks of growing size, then the
  // refusing block halved. Out of line.
  template <class Counter>
  Stop invertByBlocks(std::size_t end, std::uint64_t room, Counter count) const noexcept;
  // Undoes `step` on `room` in place; false, leaving it unchanged, when the step refuses it.
  static bool undo(Renumbering step, std::uint64_t& room) noexcept;
  // Preimage of block b of level j; level 0 is the single entry b. Inline: the search calls it
  // in its loop, from a unit of its own.
  Preimage block(std::size_t level, std::size_t b) const noexcept;

  // Arrays that grow without copying what they hold, so that no push waits for a copy of all
  // before it (GrowArray).
  GrowArray<Entry> entries_;
  GrowArray<Prefix> prefix_;
  std::vector<GrowArray<Preimage>> blocks_;
  Preimage whole_;
};

// The queries are defined here, in the header, so that the walk over the newest entries compiles
// into the caller like the plain loop it replaces: with no call in between when the caller is
// optimised.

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

inline Preimage StackIndex::block(std::size_t level, std::size_t b) const noexcept {
  if (level > 0) {
    return blocks_[level - 1][b];
  }
  const Renumbering step = entries_[b].renumbering();
  return {step.c, static_cast<std::uint32_t>(step.d < 64 ? step.d : 64), false};
}

inline std::uint64_t StackIndex::forward(std::size_t from, std::uint64_t room) const noexcept {
  const Prefix& top = prefix_.back();
  const Prefix& at = prefix_[from];
  const std::uint64_t shift = top.D - at.D;
  const std::uint64_t a = shift >= 64 ? 0 : std::uint64_t{1} << shift;  // 2^shift mod 2^64
  return a * room + (top.C - a * at.C);
}

template <class Counter>
BRENLOW_ALWAYS_INLINE StackIndex::Stop StackIndex::invertFrom(const Top& top, std::uint64_t room,
                                                              Counter count) const noexcept {
  // A room that no entry refuses is in the whole stack's preimage: one test, however deep the
  // stack. The test is predictable (most rooms of most hotels fail it), so it costs the others
  // next to nothing.
  count(1);
  std::uint64_t bottom = room;
  if (top.whole.undo(bottom)) {
    return {kNone, bottom};
  }
  // The newest entries one by one (all of a short stack), exactly as a plain loop undoes them:
  // a shift subtracts, a doubling halves, and anything else (no hotel pushes it) takes the
  // general form; going on falls through.
  const Entry* const entries = top.entries;
  const Entry* next = entries + top.size;  // one past the entry to undo next
  const Entry* const last = next - (top.size > kNewest ? kNewest : top.size);
  while (next != last) {
    count(1);
    const Entry step = *--next;
    if (step.form == Entry::kShift) [[likely]] {
      if (room < step.c) [[unlikely]] {
        return {static_cast<std::size_t>(next - entries), room};
      }
      room -= step.c;
    } else if (step.form == Entry::kDoubling) [[likely]] {
      if ((room & 1U) != 0) [[unlikely]] {
        return {static_cast<std::size_t>(next - entries), room};
      }
      room >>= 1U;
    } else if (!undo(step.renumbering(), room)) {
      return {static_cast<std::size_t>(next - entries), room};
    }
  }
  return invertByBlocks(static_cast<std::size_t>(next - entries), room, count);
}

BRENLOW_ALWAYS_INLINE StackIndex::Stop StackIndex::invert(std::uint64_t room) const noexcept {
  return invertFrom(top(), room, NoCount{});
}

}  // namespace brenlow::detail
