#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "brenlow/hotel.hpp"

namespace brenlow::model {

// What kind of party holds an entry of the ledger.
enum class Kind { Founders, Guest, Bus, InfiniteBus, Fleet };

// One of the four kinds a party can be admitted as, picked by `roll` modulo 4.
constexpr Kind admittedKind(std::uint64_t roll) noexcept {
  constexpr Kind kinds[] = {Kind::Guest, Kind::Bus, Kind::InfiniteBus, Kind::Fleet};
  return kinds[roll % 4];
}

// The outcome of one invariant check.
enum class Verdict { Held, Wrapped, Broken };

// A hotel together with the script of admissions that built it, and an independent exact
// model of where every member sits. The model computes rooms in checked arithmetic, so it can
// tell when the ledger's 64-bit answer has wrapped; the ledger is a bijection only where
// nothing wrapped. Owns its hotel; labels are unique ("p1", "p2", ...).
class ScriptedHotel {
 public:
  ScriptedHotel() = default;
  ScriptedHotel(const ScriptedHotel&) = delete;
  ScriptedHotel& operator=(const ScriptedHotel&) = delete;

  // Admits a guest, bus, infinite bus or fleet; k is the bus size, ignored for the other kinds.
  void admit(Kind kind, std::uint64_t k = 0);

  const Hotel& hotel() const noexcept { return hotel_; }
  std::size_t parties() const noexcept { return script_.size(); }
  Kind kind(std::size_t party) const { return script_[party].kind; }
  // Members a party has: 1 for a guest, k for a bus, none (nullopt) when it is unbounded.
  std::optional<std::uint64_t> members(std::size_t party) const;

  // The member's room computed without wrap-around, or nullopt when the true room does not
  // fit in 64 bits.
  std::optional<std::uint64_t> exactRoom(std::size_t party, std::uint64_t member) const;

  // WhoIsInRoom(room) agrees with the walk and names a party and member whose RoomOf is the
  // room again.
  Verdict checkRoom(std::uint64_t room, std::string& why) const;
  // RoomOf(member) agrees with the walk and, unless it wrapped, matches the exact model, and
  // WhoIsInRoom of it names this party and member.
  Verdict checkMember(std::size_t party, std::uint64_t member, std::string& why) const;
  // For a fleet: SeatRoom(bus, seat) is RoomOf(cantor(bus, seat)) and, when the fold does not
  // wrap, that member round-trips as above.
  Verdict checkSeat(std::size_t party, std::uint64_t bus, std::uint64_t seat,
                    std::string& why) const;

 private:
  struct Step {
    Kind kind;
    std::uint64_t k;
  };

  Hotel hotel_ = Hotel::New();
  std::vector<Step> script_{{Kind::Founders, 0}};
  std::unordered_map<std::string, std::size_t> partyOf_{{"founding-residents", 0}};
};

// The reference ledger queries: the renumberings applied one at a time through the hotel's
// public lists, exactly as the stack defines them. The hotel answers the same questions through
// its index, and must agree with these bit for bit, wrap-around included.
// The member's room: its placer's room pushed through every later transformer.
std::uint64_t walkRoomOf(const Hotel& h, std::size_t party, std::uint64_t member);
// The occupant: transformers inverted from the newest down until one refuses the room.
Occupant walkWhoIsInRoom(const Hotel& h, std::uint64_t room);

// The fold of (bus, seat) into a member index, or nullopt when any of its intermediate values
// (sum, product, result) does not fit in 64 bits.
std::optional<std::uint64_t> exactCantor(std::uint64_t bus, std::uint64_t seat);

}  // namespace brenlow::model
