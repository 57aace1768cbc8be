#include "brenlow/detail/stack_index.hpp"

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
  GrowArray<Preimage> newLevel;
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

void StackIndex::reserve(std::size_t n) {
  entries_.reserve(n);
  prefix_.reserve(n);
  entries_.prefaultFor(n);
  prefix_.prefaultFor(n);
  // Level j (from 0) holds the complete blocks of 2^(j + 1) entries: n >> (j + 1) of them. A
  // level made here stays empty until its first block completes.
  const auto levels = static_cast<std::size_t>(std::bit_width(n)) - (n == 0 ? 0 : 1);
  blocks_.reserve(levels);
  for (std::size_t level = 0; level < levels; ++level) {
    if (level == blocks_.size()) {
      blocks_.emplace_back();
    }
    blocks_[level].reserve(n >> (level + 1));
    blocks_[level].prefaultFor(n >> (level + 1));
  }
}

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
