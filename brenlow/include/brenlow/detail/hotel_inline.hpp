#pragma once

// Not API: the bodies of the hotel's queries, included at the end of <brenlow/hotel.hpp>.
#include <cassert>
#include <cstdint>
#include <optional>
#include <string_view>

#include "brenlow/hotel.hpp"

namespace brenlow {

// The queries are defined here so that they compile into the caller: on a short stack, when the
// caller is optimised, the whole query, with no call in between (unoptimised, the small inline
// functions stay calls). WhoIsInRoom is forced inline (a few dozen instructions at each call
// site, the loop over the newest entries among them) so that the caller's -O2 keeps it there
// too.
inline std::uint64_t Arrival::seatingBits() const noexcept {
  return kind_ == PartyKind::InfiniteBus || kind_ == PartyKind::InfiniteBuses ? 1 : 0;
}

inline std::uint64_t Arrival::MemberIn(std::uint64_t room) const noexcept {
  const std::uint64_t bits = seatingBits();
  return (room - bits) >> bits;
}

inline std::uint64_t Arrival::roomOfMember(std::uint64_t member) const noexcept {
  const std::uint64_t bits = seatingBits();
  return (member << bits) + bits;
}

inline std::uint64_t Arrival::RoomOf(std::uint64_t member) const noexcept {
  return ledger_->index.forward(idx_, roomOfMember(member));
}

inline bool Arrival::Infinite() const noexcept {
  return kind_ == PartyKind::FoundingResidents || kind_ == PartyKind::InfiniteBus ||
         kind_ == PartyKind::InfiniteBuses;
}

inline std::optional<std::uint64_t> Arrival::Members() const noexcept {
  if (Infinite()) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size_);
}

inline std::uint64_t InfiniteBuses::SeatRoom(std::uint64_t bus, std::uint64_t seat) const noexcept {
  return arr_->RoomOf(cantor(bus, seat));
}

inline std::uint64_t Hotel::RoomOf(std::size_t arrival, std::uint64_t member) const noexcept {
  assert(arrival + 1 < ledger_->parties.size() && "Hotel::RoomOf: no such arrival");
  const std::uint64_t bits = parties_[arrival + 1].lengthAndBits & 1U;
  return ledger_->index.forward(arrival, (member << bits) + bits);
}

BRENLOW_ALWAYS_INLINE Occupant Hotel::WhoIsInRoom(std::uint64_t room) const noexcept {
  const detail::StackIndex::Stop stop =
      ledger_->index.invertFrom(top_, room, detail::StackIndex::NoCount{});
  const std::size_t at = stop.refusedBy + 1;  // kNone wraps to 0: the founding residents
  const detail::Ledger::Party party = parties_[at];
  const std::uint64_t bits = party.lengthAndBits & 1U;
  return {std::string_view(party.label, static_cast<std::size_t>(party.lengthAndBits >> 1U)),
          (stop.room - bits) >> bits, at == 0 ? 0 : at - 1};
}

}  // namespace brenlow
