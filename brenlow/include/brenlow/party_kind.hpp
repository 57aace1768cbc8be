#pragma once

#include <cstdint>
#include <iosfwd>

#include "brenlow/export.hpp"

namespace brenlow {

// What a party was admitted as.
enum class PartyKind : std::uint8_t {
  FoundingResidents,  // entry 0: every room, before any admission
  Guest,              // AddGuest: one member
  Bus,                // AddBus: k members, 0 to k - 1
  InfiniteBus,        // AddInfiniteBus: every member
  InfiniteBuses,      // AddInfiniteBuses: every member, one per (bus, seat)
};

// Writes the kind as its labels name it, without the colon: "founding-residents", "guest",
// "bus", "inf-bus", "inf-buses".
BRENLOW_EXPORT std::ostream& operator<<(std::ostream& out, PartyKind kind);

}  // namespace brenlow
