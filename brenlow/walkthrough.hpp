#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "brenlow/hotel.hpp"

namespace brenlow {

// A tracked guest: a display name, the party it belongs to (non-owning; the hotel owns it) and
// its member index within that party.
struct watch {
  std::string name;
  const Arrival& arr;
  std::uint64_t member = 0;
};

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
