#include <brenlow/hotel.hpp>

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

int main() {
  brenlow::Hotel hotel = brenlow::Hotel::New();  // rooms 0, 1, 2, ... all taken
  const brenlow::Arrival& alice = hotel.AddGuest({"alice", "vm", 2, 4096});
  const brenlow::Arrival& bus = hotel.AddBus("blue", 3);
  const brenlow::Arrival& ghost = hotel.AddInfiniteBus("ghost");
  const brenlow::InfiniteBuses fleet = hotel.AddInfiniteBuses("fleet");

  std::printf("alice: room %" PRIu64 "\n", alice.RoomOf(0));
  std::printf("blue has %" PRIu64 " members; member 2: room %" PRIu64 "\n", *bus.Members(),
              bus.CheckedRoomOf(2));
  for (const auto& [party, member] : {std::pair{&bus, 3ULL}, std::pair{&ghost, 1ULL << 62U}}) {
    try {
      party->CheckedRoomOf(member);
    } catch (const std::exception& e) {  // out_of_range: no such member; overflow_error: wrapped
      std::printf("refused: %s\n", e.what());
    }
  }
  std::printf("fleet, bus 2 seat 3: room %" PRIu64 "\n", fleet.SeatRoom(2, 3));
  for (std::uint64_t room = 0; room < 4; ++room) {
    std::printf("room %" PRIu64 ": %s\n", room,
                (std::ostringstream() << hotel.WhoIsInRoom(room)).str().c_str());
  }
  // Kept in a file that is replaced whole or not at all, and never loads as another hotel.
  hotel.SaveFile("ledger.brl");
  const brenlow::Hotel copy = brenlow::Hotel::LoadFile("ledger.brl");
  std::printf("ghost, member 5: room %" PRIu64 "\n", copy.Find("inf-bus:ghost")->RoomOf(5));
}
