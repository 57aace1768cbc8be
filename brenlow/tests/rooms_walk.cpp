// Who holds rooms 0 to 63 after each admission of the program's walkthrough, answered by the
// reference walk over the hotel's two lists. The rooms example prints the same table through
// the installed ledger; the two must agree line for line.
#include <cinttypes>
#include <cstdio>

#include "ledger_model.hpp"

namespace {

void printRooms(const brenlow::Hotel& h, int step) {
  for (std::uint64_t room = 0; room < 64; ++room) {
    const brenlow::Occupant occ = brenlow::model::walkWhoIsInRoom(h, room);
    std::printf("%d %" PRIu64 " %.*s %" PRIu64 "\n", step, room,
                static_cast<int>(occ.Arrival.size()), occ.Arrival.data(), occ.Member);
  }
}

}  // namespace

int main() {
  brenlow::Hotel h = brenlow::Hotel::New();
  std::printf("# step room label member\n");
  printRooms(h, 0);
  h.AddGuest(brenlow::Request{"alice", "vm", 2, 8192});
  printRooms(h, 1);
  h.AddBus("blue", 3);
  printRooms(h, 2);
  h.AddInfiniteBus("ghost");
  printRooms(h, 3);
  h.AddInfiniteBuses("fleet");
  printRooms(h, 4);
  return 0;
}
