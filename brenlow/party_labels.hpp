#pragma once

#include <string_view>

#include "brenlow/party_kind.hpp"

namespace brenlow {

// The prefix each kind of party's label carries before the name it was admitted with ("bus:"
// before "blue"); the founding residents' label has none. Shared by the admissions, which form
// the labels, and by whatever reads the names back (a guest's request, a record).
constexpr std::string_view labelPrefix(PartyKind kind) noexcept {
  switch (kind) {
    case PartyKind::Guest:
      return "guest:";
    case PartyKind::Bus:
      return "bus:";
    case PartyKind::InfiniteBus:
      return "inf-bus:";
    case PartyKind::InfiniteBuses:
      return "inf-buses:";
    case PartyKind::FoundingResidents:
      break;
  }
  return {};
}

}  // namespace brenlow
