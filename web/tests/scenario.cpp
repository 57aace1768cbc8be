// The native side of the seeded scenario: performs it on the C++ ledger and prints one line per
// operation, exactly as web/tests/scenario.mjs prints it from the JavaScript package.
// Usage: native-scenario SEED OPERATIONS
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenlow/hotel.hpp"
#include "scenario.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: native-scenario SEED OPERATIONS\n");
    return 2;
  }
  scenario::Draw draw(std::strtoull(argv[1], nullptr, 10));
  const std::uint64_t operations = std::strtoull(argv[2], nullptr, 10);
  brenlow::Hotel hotel = brenlow::Hotel::New();
  std::vector<std::size_t> fleets;
  // Each party's size when it is finite, as admitted: the package refuses a member beyond it.
  std::vector<std::optional<std::uint64_t>> sizes{std::nullopt};
  for (std::uint64_t op = 0; op < operations; ++op) {
    const std::uint64_t roll = draw.below(100);
    const std::size_t count = hotel.Arrivals().size();
    if (roll < 10) {
      const std::string name = std::to_string(op);
      switch (draw.below(4)) {
        case 0:
          hotel.AddGuest({"g" + name, "vm", 1, 1});
          sizes.emplace_back(1);
          break;
        case 1: {
          const std::uint64_t k = draw.busSize();
          hotel.AddBus("b" + name, k);
          sizes.emplace_back(k);
          break;
        }
        case 2:
          hotel.AddInfiniteBus("i" + name);
          sizes.emplace_back();
          break;
        default:
          hotel.AddInfiniteBuses("f" + name);
          fleets.push_back(count);
          sizes.emplace_back();
          break;
      }
      const std::string_view label = hotel.Arrivals().back().Label();
      std::printf("admit %.*s\n", static_cast<int>(label.size()), label.data());
    } else if (roll < 55) {
      const std::uint64_t room = draw.room();
      const brenlow::Occupant who = hotel.WhoIsInRoom(room);
      std::printf("who %" PRIu64 " %.*s %" PRIu64 "\n", room, static_cast<int>(who.Arrival.size()),
                  who.Arrival.data(), who.Member);
    } else if (roll < 90) {
      const std::uint64_t arrival = draw.below(count);
      std::uint64_t member = draw.room();
      const std::optional<std::uint64_t> size = sizes[arrival];
      // Of a finite party, mostly one of its members, and now and then any member at all.
      if (size && *size > 0 && draw.below(8) != 0) {
        member %= *size;
      }
      if (size && member >= *size) {
        std::printf("room %" PRIu64 " %" PRIu64 " refused\n", arrival, member);
      } else {
        std::printf("room %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", arrival, member,
                    hotel.Arrivals()[arrival].RoomOf(member));
      }
    } else if (fleets.empty()) {
      std::printf("seat none\n");
    } else {
      const std::size_t fleet = fleets[draw.below(fleets.size())];
      const std::uint64_t bus = draw.room();
      const std::uint64_t seat = draw.room();
      std::printf("seat %zu %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", fleet, bus, seat,
                  brenlow::InfiniteBuses(hotel.Arrivals()[fleet]).SeatRoom(bus, seat));
    }
  }
  std::printf("record %s\n", hotel.Record().c_str());
}
