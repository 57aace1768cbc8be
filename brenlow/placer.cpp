/*
 * Converts between room and member numbers in closed form, leaving it to callers to pass rooms the
 * party really holds.
 */
#include "brenlow/placer.hpp"

#include "brenlow/request.hpp"

namespace brenlow {

std::string originalPlacer::Describe() const {
  return "every room n holds resident n";
}

std::uint64_t originalPlacer::Member(std::uint64_t room) const {
  return room;
}

std::uint64_t originalPlacer::Room(std::uint64_t member) const {
  return member;
}

std::string contiguousPlacer::Describe() const {
  return "block of " + u64(k_) + ": member m in room m";
}

std::uint64_t contiguousPlacer::Member(std::uint64_t room) const {
  return room;
}

std::uint64_t contiguousPlacer::Room(std::uint64_t member) const {
  return member;
}

std::string oddPlacer::Describe() const {
  return "member m in odd room 2m+1";
}

// Only odd rooms invert properly: 7 gives 3, but so does 8.
std::uint64_t oddPlacer::Member(std::uint64_t room) const {
  return (room - 1) >> 1U;
}

// Wraps modulo 2^64: member 2^63 gets room 1, just like member 0.
std::uint64_t oddPlacer::Room(std::uint64_t member) const {
  return (member << 1U) + 1;
}

}  // namespace brenlow
