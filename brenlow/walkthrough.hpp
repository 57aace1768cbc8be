#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "brenlow/hotel.hpp"
#include "brenlow/pairing.hpp"
#include "brenlow/party_kind.hpp"

namespace brenlow {

// A tracked guest: a display name, the party it belongs to (non-owning; the hotel owns it) and
// its member index within that party.
struct watch {
  std::string name;
  const Arrival& arr;
  std::uint64_t member = 0;
};

// The walkthrough's script, which the program narrates and the explorer plays (it reads these
// tables through the WebAssembly module): the parties admitted in order, each with the title of
// its section and the members it tracks; the fleet's seats whose rooms are listed; the rooms
// sampled to show the hotel still full; the closing sentence.
struct ScriptedWatch {
  std::string_view name;
  std::uint64_t member = 0;
};

struct ScriptedAdmission {
  PartyKind kind;
  std::string_view title;  // the section's title
  std::string_view label;  // the label, or the guest's ID
  std::uint64_t k = 0;     // a bus's size
  // A guest's request beyond its ID.
  std::string_view guestKind;
  std::int64_t vcpu = 0;
  std::int64_t memMB = 0;
  std::span<const ScriptedWatch> watched;
};

inline constexpr ScriptedWatch kAliceWatched[] = {{"alice (vm)", 0}};
inline constexpr ScriptedWatch kBlueWatched[] = {{"bus.blue seat0", 0}, {"bus.blue seat2", 2}};
inline constexpr ScriptedWatch kGhostWatched[] = {{"inf-bus.ghost seat0", 0},
                                                  {"inf-bus.ghost seat5", 5}};

inline constexpr std::array<ScriptedAdmission, 4> kScript{{
    {PartyKind::Guest, "1) AddGuest -- one VM shows up; shift n -> n+1 frees room 0", "alice", 0,
     "vm", 2, 8192, kAliceWatched},
    {PartyKind::Bus,
     "2) AddBus(3) -- a bus of 3 containers; shift n -> n+3 frees rooms 0..2",
     "blue",
     3,
     {},
     0,
     0,
     kBlueWatched},
    {PartyKind::InfiniteBus,
     "3) AddInfiniteBus -- residents n -> 2n; the infinite bus takes the odds",
     "ghost",
     0,
     {},
     0,
     0,
     kGhostWatched},
    {PartyKind::InfiniteBuses,
     "4) AddInfiniteBuses -- countably many infinite buses via Cantor pairing",
     "fleet",
     0,
     {},
     0,
     0,
     {}},
}};

constexpr bool scriptAdmitsParties() noexcept {
  for (const ScriptedAdmission& a : kScript) {
    if (a.kind == PartyKind::FoundingResidents) {
      return false;
    }
  }
  return true;
}
static_assert(scriptAdmitsParties(), "the founding residents are there from the start");

// The fleet's seats whose members and rooms the fleet's section lists.
inline constexpr std::array<BusSeat, 4> kListedSeats{{{0, 0}, {0, 1}, {1, 0}, {2, 3}}};

// The rooms the fullness proof asks about.
inline constexpr std::array<std::uint64_t, 9> kSampledRooms{0, 1, 2, 3, 7, 42, 123, 10000, 999999};

// The closing sentence, as its two printed lines.
inline constexpr std::array<std::string_view, 2> kClosingLines{
    "Every room is occupied, every guest has a unique room, and the",
    "hotel still accepted an infinite fleet of infinite buses. Never full."};

// Every printer writes to `out` only; write failures are ignored, nothing is ever reported.

// A blank line, a 60-dash rule, the title and another rule.
void section(std::FILE* out, std::string_view title);
// Where each tracked guest sits and who the hotel says is there, who holds room 0, and three
// occupancy checks.
void report(std::FILE* out, const Hotel& h, std::span<const watch> watched);
// Checks that no two tracked guests share a room: names every collision, or prints the summary
// when there is none. Rooms are reached through each guest's own arrival.
void proveInjective(std::FILE* out, const Hotel& h, std::span<const watch> watched);
// Asks the hotel about a fixed sample of rooms and prints whether all of them are occupied.
void proveFull(std::FILE* out, const Hotel& h);

// The whole narrated walkthrough: the full hotel admits a guest, a bus, an infinite bus and a
// fleet of infinite buses, then lists its renumbering stack and proves both claims.
void runWalkthrough(std::FILE* out);

}  // namespace brenlow
