// Replays the brenlow walkthrough's admissions (a guest, a bus of 3, an infinite bus, a fleet
// of infinite buses) and prints, before the first and after each, who holds rooms 0 to 63:
// one line per room, "step room label member", separated by spaces, after a '#' header line,
// so that gnuplot, awk or a spreadsheet can read it as it stands.
#include <brenlow/hotel.hpp>

#include <cinttypes>
#include <cstdio>

namespace {

constexpr std::uint64_t kRooms = 64;

void printRooms(const brenlow::Hotel& hotel, int step) {
  for (std::uint64_t room = 0; room < kRooms; ++room) {
    const brenlow::Occupant who = hotel.WhoIsInRoom(room);  // O(log admissions) at most
    std::printf("%d %" PRIu64 " %.*s %" PRIu64 "\n", step, room,
                static_cast<int>(who.Arrival.size()), who.Arrival.data(), who.Member);
  }
}

}  // namespace

int main() {
  // The hotel is neither copied nor moved: New() constructs it in place.
  brenlow::Hotel hotel = brenlow::Hotel::New();
  std::printf("# step room label member\n");
  printRooms(hotel, 0);
  hotel.AddGuest(brenlow::Request{"alice", "vm", 2, 8192});
  printRooms(hotel, 1);
  hotel.AddBus("blue", 3);
  printRooms(hotel, 2);
  hotel.AddInfiniteBus("ghost");
  printRooms(hotel, 3);
  hotel.AddInfiniteBuses("fleet");
  printRooms(hotel, 4);
  return 0;
}
