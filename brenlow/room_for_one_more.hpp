#pragma once

namespace brenlow {

// Makes sure one more element fits in `v` (a std::vector or a detail::GrowArray) without
// reallocating, growing geometrically (amortised O(1) per element). Throws what the allocator
// throws, leaving the array unchanged: called before anything changes, it lets a push_back
// afterwards be one that cannot throw.
template <class Array>
void roomForOneMore(Array& v) {
  if (v.size() < v.capacity()) {
    return;
  }
  v.reserve(v.empty() ? 4 : 2 * v.size());
}

}  // namespace brenlow
