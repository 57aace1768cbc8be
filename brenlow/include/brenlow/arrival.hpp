#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenlow/detail/arrival_parts.hpp"
#include "brenlow/export.hpp"
#include "brenlow/pairing.hpp"
#include "brenlow/party_kind.hpp"
#include "brenlow/placer.hpp"
#include "brenlow/request.hpp"
#include "brenlow/transform.hpp"

// One admitted party and the answers about its members and rooms. Arrivals are made by a
// brenlow::Hotel (<brenlow/hotel.hpp>, which includes this header) and live in it.
namespace brenlow {

namespace detail {
struct Ledger;
}  // namespace detail

// A room together with whether the arithmetic that found it passed 2^64. A wrapped room is the
// true room modulo 2^64, and another party holds it.
struct Placement {
  std::uint64_t Room = 0;
  bool Wrapped = false;

  bool operator==(const Placement&) const = default;
};

// Writes the room, and " (wrapped)" after it when it wrapped: "37", "2 (wrapped)".
BRENLOW_EXPORT std::ostream& operator<<(std::ostream& out, const Placement& where);

// One step of the way to a member's room, as an explanation shows it: first the party's own
// seating (Index is its admission, Before the member, After the room it was given), then each
// later renumbering in turn (Before and After the room either side of it). Wrapped: this step's
// arithmetic passed 2^64.
struct Move {
  std::size_t Index = 0;
  std::uint64_t Before = 0;
  std::uint64_t After = 0;
  bool Wrapped = false;

  bool operator==(const Move&) const = default;
};

// One admitted party: its label, its size, the renumbering its admission pushed and the placer
// that seats its members (both held in place: the kind says which). Created and owned by its
// Hotel; it never moves, also when the hotel itself is moved, so references to it stay valid
// for as long as the hotel's contents live.
class BRENLOW_EXPORT Arrival {
 public:
  // Not API: the hotel's own constructor (see detail::ArrivalKey). The renumbering and placer
  // follow from the kind and, for a guest or a bus, the size: a shift and a contiguous block of
  // that many, a doubling and odd rooms for the infinite, the identity and every room for the
  // founding residents.
  // `label` views text the hotel keeps, followed by a NUL, for as long as the arrival lives.
  Arrival(detail::ArrivalKey, const detail::Ledger& ledger, PartyKind kind, std::string_view label,
          std::int64_t size, std::size_t idx);
  Arrival(const Arrival&) = delete;
  Arrival& operator=(const Arrival&) = delete;
  ~Arrival();

  // Its label: the kind's prefix and the name it was admitted with ("bus:blue"), text the hotel
  // keeps (followed by a NUL, so that data() is a C string too) for as long as its contents live.
  std::string_view Label() const noexcept { return {label_, labelSize_}; }
  PartyKind Kind() const noexcept { return kind_; }
  // Number of members, -1 for an infinite party; a bus of 2^63 or more reads negative here, and
  // a bus of 2^64 - 1 reads -1 like an infinite party: Infinite() and Members() tell them apart.
  // Members() reads it, and through it CheckedRoomOf, Holds and Record().
  std::int64_t Size() const noexcept { return size_; }
  // Whether every member index is one of its members: the founding residents, an infinite bus,
  // a fleet.
  bool Infinite() const noexcept;
  // Its exact number of members (0 to 2^64 - 1), or nullopt for an infinite party.
  std::optional<std::uint64_t> Members() const noexcept;
  // The request a guest was admitted with (its ID, kind, vCPUs and memory), or nullopt for any
  // other party. Copies the strings: may throw std::bad_alloc.
  std::optional<Request> GuestRequest() const;

  // The room the member holds now: its placer's room pushed through every later renumbering,
  // wrapping modulo 2^64. Any member is accepted, also past a bus's size (see CheckedRoomOf),
  // and an answer that wrapped is someone else's room (see Where and Holds). O(1); the answer
  // changes with every later admission.
  std::uint64_t RoomOf(std::uint64_t member) const noexcept;
  // RoomOf, only when it is the member's own room: throws std::out_of_range, naming the party,
  // its size and the member, for a member at or beyond a finite party's size, and
  // std::overflow_error, naming the party, the member and the room, when the room passed 2^64
  // and wrapped onto a room that is not the member's (see Where). O(log t), as Where; allocates
  // only to throw.
  std::uint64_t CheckedRoomOf(std::uint64_t member) const;
  // RoomOf, and whether its arithmetic passed 2^64 on the way (the seating, or any later
  // renumbering): the same flag as any of Trace(member)'s steps. O(log t), t the admissions
  // after this one.
  Placement Where(std::uint64_t member) const noexcept;
  // Whether the member is one of the party's and holds RoomOf(member), so that WhoIsInRoom of
  // that room names it: false past a finite party's size and when the room wrapped onto another
  // party. O(log t), as Where.
  bool Holds(std::uint64_t member) const noexcept;
  // Every step of RoomOf(member), the seating first: 1 + t moves, t the admissions after this
  // one. O(t); allocates (std::bad_alloc).
  std::vector<Move> Trace(std::uint64_t member) const;
  // Its first `limit` steps only (all of them when there are fewer): O(limit).
  std::vector<Move> Trace(std::uint64_t member, std::size_t limit) const;

  std::size_t idx() const noexcept { return idx_; }
  const Placer& placer() const noexcept;
  // The renumbering this party's admission pushed: Transforms()[idx()] of its hotel.
  const Transformer& transformer() const noexcept;
  // placer().Member(room), computed inline: member m sits in room (m << v) + v, v = 1 for the
  // infinite buses and fleets (room 2m + 1) and 0 for everyone else (room m), so room r holds
  // member (r - v) >> v, with no branch between them.
  std::uint64_t MemberIn(std::uint64_t room) const noexcept;

 private:
  friend class Hotel;

  // The number of low bits the party's seating takes: v above.
  std::uint64_t seatingBits() const noexcept;
  std::uint64_t roomOfMember(std::uint64_t member) const noexcept;
  // Whether seating the member passed 2^64 (2m + 1 from m >= 2^63).
  bool seatingWraps(std::uint64_t member) const noexcept;

  const char* label_;  // in the hotel's pool of labels; labelSize_ bytes and a NUL
  std::size_t labelSize_;
  std::int64_t size_;
  std::size_t idx_;
  const detail::Ledger* ledger_;  // non-owning, never null; at a stable address
  detail::RenumberingSlot renumbering_;
  detail::SeatingSlot seating_;
  PartyKind kind_;
};

// Who holds a room: the label of the party, the member index within it, and the party's place
// in Arrivals() (labels need not be unique; Index names the party). The label views the
// arrival's own text, so an Occupant is valid while its hotel's contents live.
struct Occupant {
  std::string_view Arrival;
  std::uint64_t Member = 0;
  std::size_t Index = 0;

  bool operator==(const Occupant&) const = default;
};

// Writes the occupant as the program prints one: its party's label, '#', the member
// ("bus:blue#1").
BRENLOW_EXPORT std::ostream& operator<<(std::ostream& out, const Occupant& who);

// Handle on a fleet of infinitely many infinite buses, all seated through one arrival by
// folding (bus, seat) into a single member index. Non-owning; valid while the hotel lives.
class BRENLOW_EXPORT InfiniteBuses {
 public:
  explicit InfiniteBuses(const Arrival& arr) noexcept : arr_(&arr) {}

  // RoomOf(cantor(bus, seat)) of the fleet: O(1), any values.
  std::uint64_t SeatRoom(std::uint64_t bus, std::uint64_t seat) const noexcept;
  // SeatRoom, only when it is the seat's own room: throws std::overflow_error, naming the fleet,
  // the bus and the seat, when the fold of (bus, seat) passed 2^64 (cantorWraps) or the room
  // did (see SeatWhere), and std::invalid_argument when the handle was made from an arrival
  // that is not a fleet (whose members no (bus, seat) names). O(log t).
  std::uint64_t CheckedSeatRoom(std::uint64_t bus, std::uint64_t seat) const;
  // SeatRoom, and whether it wrapped: in the fold (then the seat was taken for another one,
  // see cantorWraps) or on the way to the room (see Arrival::Where). O(log t).
  Placement SeatWhere(std::uint64_t bus, std::uint64_t seat) const noexcept;
  const Arrival& arr() const noexcept { return *arr_; }

 private:
  const Arrival* arr_;  // never null
};

}  // namespace brenlow
