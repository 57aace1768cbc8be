// The native side of the seeded scenario: performs it on the C++ ledger and prints one line per
// operation, exactly as web/tests/scenario.mjs prints it from the JavaScript package.
// Usage: native-scenario SEED OPERATIONS
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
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
  for (std::uint64_t op = 0; op < operations; ++op) {
    const std::uint64_t roll = draw.below(100);
    const std::size_t count = hotel.Arrivals().size();
    if (roll < 10) {
      const std::string name = std::to_string(op);
      switch (draw.below(4)) {
        case 0:
          hotel.AddGuest({"g" + name, "vm", 1, 1});
          break;
        case 1: {
          const std::uint64_t k = draw.busSize();
          hotel.AddBus("b" + name, k);
          break;
        }
        case 2:
          hotel.AddInfiniteBus("i" + name);
          break;
        default:
          hotel.AddInfiniteBuses("f" + name);
          fleets.push_back(count);
          break;
      }
      std::printf("admit %s\n", hotel.Arrivals().back().Label().c_str());
    } else if (roll < 55) {
      const std::uint64_t room = draw.room();
      const brenlow::Occupant who = hotel.WhoIsInRoom(room);
      std::printf("who %" PRIu64 " %.*s %" PRIu64 "\n", room, static_cast<int>(who.Arrival.size()),
                  who.Arrival.data(), who.Member);
    } else if (roll < 90) {
      const std::uint64_t arrival = draw.below(count);
      const std::uint64_t member = draw.room();
      std::printf("room %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", arrival, member,
                  hotel.Arrivals()[arrival].RoomOf(member));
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
}
