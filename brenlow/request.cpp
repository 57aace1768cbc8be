/*
 * Turns an unsigned 64-bit number into decimal text.
 */
#include "brenlow/request.hpp"

#include <array>
#include <charconv>

namespace brenlow {

std::string u64(std::uint64_t v) {
  std::array<char, 20> digits{};  // 2^64 - 1 has 20 decimal digits
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
  // to_chars writes no terminating null, so `end` bounds the text: 0 gives "0".
  return {digits.data(), end};
}

}  // namespace brenlow
