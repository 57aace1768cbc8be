/*
 * Admits a guest and three kinds of bus party, then prints who holds room 12.
 */
#include <brenlow/hotel.hpp>

#include <cstdio>

int main() {
  brenlow::Hotel hotel = brenlow::Hotel::New();
  hotel.AddGuest(brenlow::Request{"alice", "vm", 2, 8192});
  hotel.AddBus("blue", 3);
  hotel.AddInfiniteBus("ghost");
  hotel.AddInfiniteBuses("fleet");
  const brenlow::Occupant who = hotel.WhoIsInRoom(12);
  // The precision limits the output to size() characters, so no terminator is needed.
  std::printf("room 12 holds %.*s#%llu\n", static_cast<int>(who.Arrival.size()), who.Arrival.data(),
              static_cast<unsigned long long>(who.Member));
  return 0;
}
