/*
 * Wraps the ledger in two functions that return plain strings, so a caller needs none of its
 * headers.
 */
#include "user.hpp"

#include <brenlow/hotel.hpp>
#include <brenlow/version.hpp>

std::string ledgerVersion() {
  return std::to_string(BRENLOW_VERSION_MAJOR) + "." + std::to_string(BRENLOW_VERSION_MINOR) + "." +
         std::to_string(BRENLOW_VERSION_PATCH) + " " + BRENLOW_VERSION_STRING;
}

std::string aliceAfterABus() {
  brenlow::Hotel hotel = brenlow::Hotel::New();
  const brenlow::Arrival& alice = hotel.AddGuest({"alice", "vm", 2, 4096});
  hotel.AddBus("blue", 3);
  // RoomOf is asked after the bus was added, not before.
  const brenlow::Occupant who = hotel.WhoIsInRoom(alice.RoomOf(0));
  return std::string(who.Arrival) + " in room " + std::to_string(alice.RoomOf(0));
}
