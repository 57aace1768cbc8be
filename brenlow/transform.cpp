/*
 * Renumbers rooms in three ways: unchanged, moved up by a fixed amount, or doubled. Apply gives
 * the new room, and Invert the old one, or nullopt where no old room maps to it.
 */
#include "brenlow/transform.hpp"

#include "brenlow/request.hpp"

namespace brenlow {

std::uint64_t identity::Apply(std::uint64_t room) const {
  return room;
}

std::optional<std::uint64_t> identity::Invert(std::uint64_t room) const {
  return room;
}

std::string identity::Name() const {
  return "identity  (n -> n)";
}

std::uint64_t shift::Apply(std::uint64_t room) const {
  return room + k_;
}

std::optional<std::uint64_t> shift::Invert(std::uint64_t room) const {
  // Tested before subtracting, which would wrap around: with k_ = 3, room 2 has no source, while
  // room 5 came from 2.
  if (room < k_) {
    return std::nullopt;
  }
  return room - k_;
}

std::string shift::Name() const {
  return "shift     (n -> n+" + u64(k_) + ")";
}

std::uint64_t doubling::Apply(std::uint64_t room) const {
  return room << 1U;
}

std::optional<std::uint64_t> doubling::Invert(std::uint64_t room) const {
  if ((room & 1U) != 0) {
    return std::nullopt;
  }
  return room >> 1U;
}

std::string doubling::Name() const {
  return "doubling  (n -> 2n)";
}

}  // namespace brenlow
