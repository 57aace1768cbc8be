#pragma once

#include <cstddef>
#include <string_view>

#include "brenlow/party_kind.hpp"

namespace brenlow {

// Every kind of party in one table, in PartyKind's order (its number is its row): the prefix
// its labels carry before the name it was admitted with ("bus:" before "blue"), and the code
// that starts its admissions in a record ("b:blue:3"). The founding residents are never
// admitted, so they have no code, and their label ("founding-residents") no prefix. The
// JavaScript package's table of kinds is generated from these rows (web/CMakeLists.txt reads
// them): keep one row per line, in this form.
struct PartyKindRow {
  PartyKind kind;
  std::string_view prefix;
  char code;
};

inline constexpr PartyKindRow kPartyKinds[] = {
    {PartyKind::FoundingResidents, "", '\0'},
    {PartyKind::Guest, "guest:", 'g'},
    {PartyKind::Bus, "bus:", 'b'},
    {PartyKind::InfiniteBus, "inf-bus:", 'i'},
    {PartyKind::InfiniteBuses, "inf-buses:", 'f'},
};

constexpr bool rowsFollowTheEnum() noexcept {
  for (std::size_t i = 0; i < std::size(kPartyKinds); ++i) {
    if (static_cast<std::size_t>(kPartyKinds[i].kind) != i) {
      return false;
    }
  }
  return true;
}
static_assert(rowsFollowTheEnum(), "kPartyKinds lists the kinds in PartyKind's order");

// The prefix each kind of party's label carries before the name it was admitted with; the
// founding residents' label has none. Shared by the admissions, which form the labels, and by
// whatever reads the names back (a guest's request, a record).
constexpr std::string_view labelPrefix(PartyKind kind) noexcept {
  return kPartyKinds[static_cast<std::size_t>(kind)].prefix;
}

// The code a record writes before an admission of this kind.
constexpr char recordCode(PartyKind kind) noexcept {
  return kPartyKinds[static_cast<std::size_t>(kind)].code;
}

// The kind whose admissions a record starts with `code`, or FoundingResidents (never admitted)
// for a byte that is no kind's code.
constexpr PartyKind kindOfRecordCode(char code) noexcept {
  for (const PartyKindRow& row : kPartyKinds) {
    if (row.code == code && code != '\0') {
      return row.kind;
    }
  }
  return PartyKind::FoundingResidents;
}

}  // namespace brenlow
