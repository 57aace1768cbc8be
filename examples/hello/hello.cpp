#include <brenlow/hotel.hpp>

#include <cinttypes>
#include <cstdio>

int main() {
  brenlow::Hotel hotel = brenlow::Hotel::New();  // rooms 0, 1, 2, ... all taken
  const brenlow::Arrival& alice = hotel.AddGuest({"alice", "vm", 2, 4096});
  const brenlow::Arrival& bus = hotel.AddBus("blue", 3);
  const brenlow::Arrival& ghosts = hotel.AddInfiniteBus("ghost");
  const brenlow::InfiniteBuses fleet = hotel.AddInfiniteBuses("fleet");

  std::printf("alice: room %" PRIu64 "\n", alice.RoomOf(0));
  std::printf("blue, member 2: room %" PRIu64 "\n", bus.RoomOf(2));
  std::printf("ghost, member 5: room %" PRIu64 "\n", ghosts.RoomOf(5));
  std::printf("fleet, bus 2 seat 3: room %" PRIu64 "\n", fleet.SeatRoom(2, 3));
  for (std::uint64_t room = 0; room < 6; ++room) {
    const brenlow::Occupant who = hotel.WhoIsInRoom(room);
    std::printf("room %" PRIu64 ": %s #%" PRIu64 "\n", room, std::string(who.Arrival).c_str(),
                who.Member);
  }
}
