// The blocks a hotel's labels live in.
#include "brenlow/detail/label_pool.hpp"

#include <algorithm>
#include <cstring>

namespace brenlow::detail {

void LabelPool::reserveFor(std::size_t bytes) {
  if (!blocks_.empty() && size_ - used_ > bytes) {
    return;
  }
  // Blocks double from kFirstBlock to kBlock, so that a small hotel keeps little spare room.
  const std::size_t size =
      std::max(blocks_.empty() ? kFirstBlock : std::min(kBlock, 2 * size_), bytes + 1);
  if (blocks_.size() == blocks_.capacity()) {
    blocks_.reserve(blocks_.empty() ? 16 : 2 * blocks_.size());
  }
  blocks_.push_back(std::make_unique<char[]>(size));  // room made: push_back cannot throw
  size_ = size;
  used_ = 0;
}

std::string_view LabelPool::add(std::string_view prefix, std::string_view name) noexcept {
  char* const at = blocks_.back().get() + used_;
  if (!prefix.empty()) {
    std::memcpy(at, prefix.data(), prefix.size());
  }
  if (!name.empty()) {
    std::memcpy(at + prefix.size(), name.data(), name.size());
  }
  const std::size_t length = prefix.size() + name.size();
  at[length] = '\0';
  used_ += length + 1;
  return {at, length};
}

}  // namespace brenlow::detail
