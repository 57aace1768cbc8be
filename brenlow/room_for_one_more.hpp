#pragma once

#include <vector>

namespace brenlow {

// Makes sure one more element fits in `v` without reallocating, growing geometrically (amortised
// O(1) per element). Throws what the allocator throws, leaving the vector unchanged: called
// before anything changes, it lets a push_back afterwards be one that cannot throw.
template <class T>
void roomForOneMore(std::vector<T>& v) {
  if (v.size() < v.capacity()) {
    return;
  }
  v.reserve(v.empty() ? 4 : 2 * v.size());
}

}  // namespace brenlow
