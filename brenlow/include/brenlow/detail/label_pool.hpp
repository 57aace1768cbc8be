#pragma once

// Not API: where a hotel keeps its labels, in a header only because the hotel's contents are
// defined in one. May change in any release.
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "brenlow/export.hpp"

namespace brenlow::detail {

// A hotel's labels, one after another in blocks that never move, each followed by a NUL: an
// arrival views its own, and a block holds many of them, so that an admission allocates
// nothing for its label but now and then a block (doubling from kFirstBlock bytes to kBlock, or
// a label's own size when it is larger). Owns its blocks; neither copyable nor movable (the hotel's
// contents stay where they are). add and removeLast need room made first and never fail; reserveFor
// gives the strong guarantee.
class BRENLOW_EXPORT LabelPool {
 public:
  static constexpr std::size_t kFirstBlock = 256;
  static constexpr std::size_t kBlock = std::size_t{16} << 10U;

  LabelPool() = default;
  LabelPool(const LabelPool&) = delete;
  LabelPool& operator=(const LabelPool&) = delete;
  ~LabelPool() = default;

  // Room for a label of `bytes` and its NUL, so that the next add does not allocate. Throws
  // std::bad_alloc, the pool as it was.
  void reserveFor(std::size_t bytes);
  // Appends prefix + name and a NUL in the room made; the label's view, valid while the pool
  // lives.
  std::string_view add(std::string_view prefix, std::string_view name) noexcept;
  // Takes back the newest label, of `bytes`, as though it had never been added (its block,
  // if it was made for it, stays as room).
  void removeLast(std::size_t bytes) noexcept { used_ -= bytes + 1; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t size_ = 0;  // of the newest block
  std::size_t used_ = 0;  // bytes of it in use
};

}  // namespace brenlow::detail
