/*
 * Prints a guided run of the hotel: it admits each party of a fixed script and, after each one,
 * shows where the guests watched so far now live. runWalkthrough holds the one hotel and the
 * growing list of watches; admit changes the hotel, while the report and proof printers only read
 * it. After the last admission come the stack of transforms, one line per arrival, and the two
 * proofs, which therefore speak of the final state. Each printer writes to the stream it is
 * handed, so it can be driven alone.
 */
#include "brenlow/walkthrough.hpp"

#include <array>
#include <cinttypes>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "brenlow/pairing.hpp"

namespace brenlow {
namespace {

constexpr std::string_view kRule =
    "------------------------------------------------------------";  // 60 dashes
constexpr std::string_view kDoubleRule =
    "============================================================";  // 60 equals signs
static_assert(kRule.size() == 60 && kDoubleRule.size() == 60);

// Writes text followed by a newline.
void line(std::FILE* out, std::string_view text) {
  // Written by length, since a string_view need not end in a null character.
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
}

const char* truth(bool v) {
  return v ? "true" : "false";
}

// printf's %.*s takes an int precision; texts here are far below INT_MAX.
int len(std::string_view s) {
  return static_cast<int>(s.size());
}

}  // namespace

void section(std::FILE* out, std::string_view title) {
  std::fputc('\n', out);
  line(out, kRule);
  line(out, title);
  line(out, kRule);
}

// Each watched guest is traced both ways: RoomOf turns its member number into a room, and
// WhoIsInRoom turns that room back into a label and member. A reader can compare the two on one
// line. The closing lines on rooms 0, 1 and 1000000 are printed even when nothing is watched.
void report(std::FILE* out, const Hotel& h, std::span<const watch> watched) {
  for (const watch& w : watched) {
    const std::uint64_t room = w.arr.RoomOf(w.member);
    const Occupant occ = h.WhoIsInRoom(room);
    std::fprintf(out,
                 "  %-22s -> room %-6" PRIu64 " (WhoIsInRoom(%" PRIu64 ") = %.*s#%" PRIu64 ")\n",
                 w.name.c_str(), room, room, len(occ.Arrival), occ.Arrival.data(), occ.Member);
  }
  const Occupant occ0 = h.WhoIsInRoom(0);
  std::fprintf(out, "  physical room 0 currently holds: %.*s#%" PRIu64 "\n", len(occ0.Arrival),
               occ0.Arrival.data(), occ0.Member);
  const bool r0 = h.IsOccupied(0);
  const bool r1 = h.IsOccupied(1);
  const bool rMillion = h.IsOccupied(1000000);
  std::fprintf(out, "  IsOccupied(0)=%s  IsOccupied(1)=%s  IsOccupied(1000000)=%s\n", truth(r0),
               truth(r1), truth(rMillion));
}

// Finds collisions in one pass, with a map from each room to the name last seen there. The map's
// views point into the names held by the watched span, which must stay unchanged during the call.
void proveInjective(std::FILE* out, const Hotel& /*h*/, std::span<const watch> watched) {
  std::unordered_map<std::uint64_t, std::string_view> seen;
  bool collided = false;
  for (const watch& w : watched) {
    const std::uint64_t room = w.arr.RoomOf(w.member);
    if (const auto it = seen.find(room); it != seen.end()) {
      std::fprintf(out, "  COLLISION: %.*s and %s both in room %" PRIu64 "\n", len(it->second),
                   it->second.data(), w.name.c_str(), room);
      collided = true;
    }
    // Runs after a collision too, so the newcomer becomes the holder that the next collision in
    // this room names.
    seen.insert_or_assign(room, w.name);
  }
  if (collided) {
    return;
  }
  std::fprintf(out, "  %zu tracked guests occupy %zu distinct rooms -> injective, no collisions\n",
               watched.size(), seen.size());
}

void proveFull(std::FILE* out, const Hotel& h) {
  bool all = true;
  std::string listed = "[";
  for (const std::uint64_t room : kSampledRooms) {
    // The query stands to the left of && so that every sampled room is asked about, even after one
    // has answered false.
    all = h.IsOccupied(room) && all;
    // A length above 1 means a number already follows the opening bracket, so the space goes
    // between numbers only.
    if (listed.size() > 1) {
      listed += ' ';
    }
    listed += u64(room);
  }
  listed += ']';
  std::fprintf(out, "  sampled rooms %s -> all occupied: %s\n", listed.c_str(), truth(all));
}

namespace {

// Admits the script's party; for the fleet, lists the rooms of its listed seats.
const Arrival& admit(std::FILE* out, Hotel& h, const ScriptedAdmission& a) {
  switch (a.kind) {
    case PartyKind::Guest:
      return h.AddGuest(Request{std::string(a.label), std::string(a.guestKind), a.vcpu, a.memMB});
    case PartyKind::Bus:
      return h.AddBus(a.label, a.k);
    case PartyKind::InfiniteBus:
      return h.AddInfiniteBus(a.label);
    // The fleet leaves the switch because it needs more than one call: its seats are listed below
    // before its arrival is returned.
    case PartyKind::InfiniteBuses:
    case PartyKind::FoundingResidents:  // never in the script (a static_assert says so)
      break;
  }
  const InfiniteBuses fleet = h.AddInfiniteBuses(a.label);
  line(out, "  Cantor pairing (bus, seat) -> member -> odd room:");
  for (const auto [bus, seat] : kListedSeats) {
    std::fprintf(out,
                 "    bus %" PRIu64 " seat %" PRIu64 " -> member %" PRIu64 " -> room %" PRIu64 "\n",
                 bus, seat, cantor(bus, seat), fleet.SeatRoom(bus, seat));
  }
  return fleet.arr();
}

}  // namespace

void runWalkthrough(std::FILE* out) {
  line(out, "Brenlow -- Cloud Scheduler");
  line(out, "A resource allocator that is NEVER full.");
  line(out, kDoubleRule);

  Hotel h = Hotel::New();
  line(out, "\nOpening state: the hotel is already FULL.");
  line(out, "  founding residents occupy every room 0, 1, 2, 3, ...");

  // Kept across the whole script, so each report also shows how guests admitted earlier have been
  // moved by the newest party.
  std::vector<watch> watched;
  for (const ScriptedAdmission& a : kScript) {
    // The heading comes before admit, which may itself print the fleet's seats beneath it.
    section(out, a.title);
    const Arrival& arrival = admit(out, h, a);
    for (const ScriptedWatch& w : a.watched) {
      watched.push_back({std::string(w.name), arrival, w.member});
    }
    report(out, h, watched);
  }

  section(out, "Transform stack (composed, newest last)");
  const auto transforms = h.Transforms();
  const auto& arrivals = h.Arrivals();
  // Transform i belongs to arrival i, so one index serves both lists. Entry 0 is the founders',
  // who were there from the start and get their own wording in place of "admitted".
  for (std::size_t i = 0; i < transforms.size(); ++i) {
    const std::string name = transforms[i]->Name();
    if (i == 0) {
      std::fprintf(out, "  [%zu] %-22s  founding residents\n", i, name.c_str());
      continue;
    }
    const std::string_view label = arrivals[i].Label();
    std::fprintf(out, "  [%zu] %-22s  admitted %.*s\n", i, name.c_str(),
                 static_cast<int>(label.size()), label.data());
  }

  section(out, "Proof: no eviction, no collision, still full");
  proveInjective(out, h, watched);
  proveFull(out, h);

  std::fputc('\n', out);
  for (const std::string_view text : kClosingLines) {
    line(out, text);
  }
}

}  // namespace brenlow
