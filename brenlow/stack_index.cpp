#include "brenlow/stack_index.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "room_for_one_more.hpp"

namespace brenlow::detail {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kAllBits = 64;

}  // namespace

Preimage Preimage::compose(const Preimage& newer, const Preimage& older) noexcept {
  // x = c_newer + 2^(d_newer) * y and y = c_older + 2^(d_older) * z, so
  // x = (c_newer + c_older * 2^(d_newer)) + 2^(d_newer + d_older) * z, in exact integers.
  Preimage run;
  run.d = std::min(newer.d + older.d, kAllBits);
  if (newer.none || older.none) {
    run.none = true;
    return run;
  }
  if (older.c == 0) {
    run.c = newer.c;
    return run;
  }
  // older.c * 2^(d_newer) + c_newer must stay below 2^64.
  if (newer.d >= kAllBits || older.c > (kMax - newer.c) >> newer.d) {
    run.none = true;
    return run;
  }
  run.c = newer.c + (older.c << newer.d);
  return run;
}

void StackIndex::push(Renumbering step) {
  // Every allocation the push needs happens first, so a refused one leaves the index as it was:
  // the new entry completes an aligned block at each of the first countr_zero(n) levels (n the
  // new size), and at most one level is new.
  const std::size_t n = prefix_.size() + 1;
  const auto levels = static_cast<std::size_t>(std::countr_zero(n));
  const bool opensLevel = levels > blocks_.size();
  roomForOneMore(entries_);
  roomForOneMore(prefix_);
  std::vector<Preimage> newLevel;
  if (opensLevel) {
    roomForOneMore(blocks_);
    newLevel.reserve(1);
  }
  for (std::size_t level = 0; level < blocks_.size() && level < levels; ++level) {
    roomForOneMore(blocks_[level]);
  }

  // Nothing below allocates: every vector has room for its new element.
  const Prefix below = prefix_.empty() ? Prefix{} : prefix_.back();
  entries_.push_back(Entry::of(step));
  prefix_.push_back({below.D + step.d, (below.C << step.d) + step.c});
  if (opensLevel) {
    blocks_.push_back(std::move(newLevel));
  }
  // Each level whose newest block just completed a pair hands the pair up one level.
  for (std::size_t level = 0; level < levels; ++level) {
    const std::size_t complete = level == 0 ? prefix_.size() : blocks_[level - 1].size();
    blocks_[level].push_back(
        Preimage::compose(block(level, complete - 1), block(level, complete - 2)));
  }
  whole_ = Preimage::compose(block(0, n - 1), whole_);
}

Preimage StackIndex::block(std::size_t level, std::size_t b) const noexcept {
  if (level > 0) {
    return blocks_[level - 1][b];
  }
  const Renumbering step = entries_[b].renumbering();
  return {step.c, static_cast<std::uint32_t>(std::min<std::uint64_t>(step.d, kAllBits)), false};
}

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

template StackIndex::Stop StackIndex::invertByBlocks(std::size_t, std::uint64_t,
                                                     NoCount) const noexcept;
template StackIndex::Stop StackIndex::invertByBlocks(std::size_t, std::uint64_t,
                                                     Count) const noexcept;

Preimage StackIndex::run(std::size_t from) const noexcept {
  // From the newest entry down: the largest aligned block that ends at `end` and stays within
  // the run, composed below what was undone so far. The blocks grow and then shrink, so there
  // are at most about 2 log2(size() - from) of them.
  Preimage undone;  // the identity: every room, unchanged
  std::size_t end = size();
  while (end > from) {
    auto level = static_cast<std::size_t>(std::countr_zero(end));
    while ((std::size_t{1} << level) > end - from) {
      --level;
    }
    undone = Preimage::compose(undone, block(level, (end >> level) - 1));
    end -= std::size_t{1} << level;
  }
  return undone;
}

}  // namespace brenlow::detail
