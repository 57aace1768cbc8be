#include <brenlow/hotel.hpp>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string>

int main() {
  brenlow::Hotel hotel = brenlow::Hotel::New();  // rooms 0, 1, 2, ... all taken
  const brenlow::Arrival& alice = hotel.AddGuest({"alice", "vm", 2, 4096});
  const brenlow::Arrival& bus = hotel.AddBus("blue", 3);
  hotel.AddInfiniteBus("ghost");
  const brenlow::InfiniteBuses fleet = hotel.AddInfiniteBuses("fleet");

  std::printf("alice: room %" PRIu64 "\n", alice.RoomOf(0));
  std::printf("blue has %" PRIu64 " members; member 2: room %" PRIu64 "\n", *bus.Members(),
              bus.CheckedRoomOf(2));
  try {
    bus.CheckedRoomOf(3);
  } catch (const std::out_of_range& e) {
    std::printf("refused: %s\n", e.what());
  }
  std::printf("fleet, bus 2 seat 3: room %" PRIu64 "\n", fleet.SeatRoom(2, 3));
  for (std::uint64_t room = 0; room < 4; ++room) {
    const brenlow::Occupant who = hotel.WhoIsInRoom(room);
    std::printf("room %" PRIu64 ": %s #%" PRIu64 "\n", room, std::string(who.Arrival).c_str(),
                who.Member);
  }
  // The admissions as text, to keep anywhere; Replay builds the same hotel from it.
  const std::string record = hotel.Record();
  const brenlow::Hotel copy = brenlow::Hotel::Replay(record);
  std::printf("%s\nghost, member 5: room %" PRIu64 "\n", record.c_str(),
              copy.Find("inf-bus:ghost")->RoomOf(5));
}
