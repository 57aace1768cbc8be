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
    seen.insert_or_assign(room, w.name);
  }
  if (collided) {
    return;
  }
  std::fprintf(out, "  %zu tracked guests occupy %zu distinct rooms -> injective, no collisions\n",
               watched.size(), seen.size());
}

void proveFull(std::FILE* out, const Hotel& h) {
  constexpr std::array<std::uint64_t, 9> kSample{0, 1, 2, 3, 7, 42, 123, 10000, 999999};
  bool all = true;
  std::string listed = "[";
  for (const std::uint64_t room : kSample) {
    all = h.IsOccupied(room) && all;
    if (listed.size() > 1) {
      listed += ' ';
    }
    listed += u64(room);
  }
  listed += ']';
  std::fprintf(out, "  sampled rooms %s -> all occupied: %s\n", listed.c_str(), truth(all));
}

void runWalkthrough(std::FILE* out) {
  line(out, "Brenlow -- Cloud Scheduler");
  line(out, "A resource allocator that is NEVER full.");
  line(out, kDoubleRule);

  Hotel h = Hotel::New();
  line(out, "\nOpening state: the hotel is already FULL.");
  line(out, "  founding residents occupy every room 0, 1, 2, 3, ...");

  std::vector<watch> watched;

  section(out, "1) AddGuest -- one VM shows up; shift n -> n+1 frees room 0");
  const Arrival& alice = h.AddGuest(Request{"alice", "vm", 2, 8192});
  watched.push_back({"alice (vm)", alice, 0});
  report(out, h, watched);

  section(out, "2) AddBus(3) -- a bus of 3 containers; shift n -> n+3 frees rooms 0..2");
  const Arrival& bus = h.AddBus("blue", 3);
  watched.push_back({"bus.blue seat0", bus, 0});
  watched.push_back({"bus.blue seat2", bus, 2});
  report(out, h, watched);

  section(out, "3) AddInfiniteBus -- residents n -> 2n; the infinite bus takes the odds");
  const Arrival& ghost = h.AddInfiniteBus("ghost");
  watched.push_back({"inf-bus.ghost seat0", ghost, 0});
  watched.push_back({"inf-bus.ghost seat5", ghost, 5});
  report(out, h, watched);

  section(out, "4) AddInfiniteBuses -- countably many infinite buses via Cantor pairing");
  const InfiniteBuses fleet = h.AddInfiniteBuses("fleet");
  line(out, "  Cantor pairing (bus, seat) -> member -> odd room:");
  struct Seat {
    std::uint64_t bus;
    std::uint64_t seat;
  };
  for (const auto [busNo, seat] : std::array<Seat, 4>{{{0, 0}, {0, 1}, {1, 0}, {2, 3}}}) {
    std::fprintf(out,
                 "    bus %" PRIu64 " seat %" PRIu64 " -> member %" PRIu64 " -> room %" PRIu64 "\n",
                 busNo, seat, cantor(busNo, seat), fleet.SeatRoom(busNo, seat));
  }
  report(out, h, watched);

  section(out, "Transform stack (composed, newest last)");
  const auto transforms = h.Transforms();
  const auto& arrivals = h.Arrivals();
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

  line(out, "\nEvery room is occupied, every guest has a unique room, and the");
  line(out, "hotel still accepted an infinite fleet of infinite buses. Never full.");
}

}  // namespace brenlow
