#pragma once

// The search below the newest entries, StackIndex::invertByBlocks, for any counting policy:
// the ledger builds it for the queries' NoCount (stack_index_search.cpp), and a test that counts
// the search's lookups builds it for its own counter. Not installed.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "brenlow/detail/stack_index.hpp"

namespace brenlow::detail {

template <class Counter>
StackIndex::Stop StackIndex::invertByBlocks(std::size_t end, std::uint64_t room,
                                            Counter count) const noexcept {
  // The entries still to undo are 0 .. end - 1. The largest aligned block ending at `end` has
  // 2^(trailing zeros of end) entries; the finger takes it, or a smaller one when it would be
  // more than four times the size of the largest block taken so far, so that the blocks grow
  // two levels at a time and the block that refuses has at most 4t entries, t its depth.
  std::size_t cap = 3;  // the level of the largest block the next step may take
  while (end > 0) {
    auto level = std::min(static_cast<std::size_t>(std::countr_zero(end)), cap);
    std::size_t b = (end >> level) - 1;
    count(1);
    if (block(level, b).undo(room)) {
      end -= std::size_t{1} << level;
      if (level == cap) {
        cap += 2;
      }
      continue;
    }
    // Some entry of this block refuses: narrow down to it, newer half first. When the newer
    // half accepts, the refusal lies in the older half, applied to the newer half's answer.
    // Which half it is depends on the room, so no branch predictor can guess it: the step
    // selects without a branch.
    while (level > kLinearBelow) {
      count(1);
      --level;
      b = 2 * b + 1;
      std::uint64_t before = room;
      const bool accepted = block(level, b).undo(before);
      room = accepted ? before : room;
      b -= static_cast<std::size_t>(accepted);
    }
    // The last few entries of the refusing block one by one, as the loop over the newest does:
    // cheaper than the lookups that would halve them, which depend on one another.
    for (std::size_t i = (b + 1) << level; i-- > b << level;) {
      count(1);
      if (!undo(entries_[i].renumbering(), room)) {
        return {i, room};
      }
    }
    return {b << level, room};  // not reached: the block refused the room, so an entry does
  }
  return {kNone, room};
}

}  // namespace brenlow::detail
