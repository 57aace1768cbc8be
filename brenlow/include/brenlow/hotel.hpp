#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenlow/export.hpp"
#include "brenlow/pairing.hpp"
#include "brenlow/placer.hpp"
#include "brenlow/request.hpp"
#include "brenlow/stack_index.hpp"
#include "brenlow/transform.hpp"

namespace brenlow {

class Hotel;

namespace detail {
struct Ledger;
// Only the hotel creates arrivals: their constructor asks for a key nothing else can make.
class ArrivalKey {
  friend class brenlow::Hotel;
  ArrivalKey() = default;
};
}  // namespace detail

// What a party was admitted as.
enum class PartyKind : std::uint8_t {
  FoundingResidents,  // entry 0: every room, before any admission
  Guest,              // AddGuest: one member
  Bus,                // AddBus: k members, 0 to k - 1
  InfiniteBus,        // AddInfiniteBus: every member
  InfiniteBuses,      // AddInfiniteBuses: every member, one per (bus, seat)
};

// A room together with whether the arithmetic that found it passed 2^64. A wrapped room is the
// true room modulo 2^64, and another party holds it.
struct Placement {
  std::uint64_t Room = 0;
  bool Wrapped = false;

  bool operator==(const Placement&) const = default;
};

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

// One admitted party: its label, its size and the placer that seats its members. Created and
// owned by its Hotel; it never moves, also when the hotel itself is moved, so references to it
// stay valid for as long as the hotel's contents live.
class BRENLOW_EXPORT Arrival {
 public:
  // Not API: the hotel's own constructor (see detail::ArrivalKey).
  Arrival(detail::ArrivalKey, const detail::Ledger& ledger, PartyKind kind, std::string label,
          std::int64_t size, std::size_t idx, std::unique_ptr<const Placer> placer);
  Arrival(const Arrival&) = delete;
  Arrival& operator=(const Arrival&) = delete;

  const std::string& Label() const noexcept { return label_; }
  PartyKind Kind() const noexcept { return kind_; }
  // Number of members, -1 for an infinite party; a bus of 2^63 or more reads negative here, and
  // a bus of 2^64 - 1 reads -1 like an infinite party: Infinite() and Members() tell them apart.
  // Recorded for callers; never consulted.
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
  // RoomOf for a member the party has: throws std::out_of_range, naming the party, its size and
  // the member, for a member at or beyond a finite party's size.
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

  std::size_t idx() const noexcept { return idx_; }
  const Placer& placer() const noexcept { return *placer_; }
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

  std::string label_;
  std::int64_t size_;
  std::size_t idx_;
  const detail::Ledger* ledger_;  // non-owning, never null; at a stable address
  std::unique_ptr<const Placer> placer_;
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

// Handle on a fleet of infinitely many infinite buses, all seated through one arrival by
// folding (bus, seat) into a single member index. Non-owning; valid while the hotel lives.
class BRENLOW_EXPORT InfiniteBuses {
 public:
  explicit InfiniteBuses(const Arrival& arr) noexcept : arr_(&arr) {}

  // RoomOf(cantor(bus, seat)) of the fleet: O(1), any values.
  std::uint64_t SeatRoom(std::uint64_t bus, std::uint64_t seat) const noexcept;
  // SeatRoom, and whether it wrapped: in the fold (then the seat was taken for another one,
  // see cantorWraps) or on the way to the room (see Arrival::Where). O(log t).
  Placement SeatWhere(std::uint64_t bus, std::uint64_t seat) const noexcept;
  const Arrival& arr() const noexcept { return *arr_; }

 private:
  const Arrival* arr_;  // never null
};

namespace detail {

// Not API: everything a hotel holds, at one address that stays put when the hotel is moved, so
// that arrivals can point to it and references to them survive the move.
struct Ledger {
  // What a guest filed beside its ID, kept only when it is not all empty.
  struct Filed {
    std::size_t idx = 0;
    std::string kind;
    std::int64_t vcpu = 0;
    std::int64_t memMB = 0;
  };

  // What WhoIsInRoom needs of a party, in 16 bytes: where its label's text is, and its length
  // and seating bits packed as (length << 1) | bits. One load names the occupant.
  struct Party {
    const char* label = nullptr;
    std::uint64_t lengthAndBits = 0;
  };

  std::deque<Arrival> arrivals;  // deque: elements keep their addresses as it grows
  std::vector<std::unique_ptr<const Transformer>> transforms;
  StackIndex index;  // one entry per admission, the same renumbering as transforms
  // The party of each admission, shifted by one: parties[i + 1] is arrival i's, and
  // parties[0] the founding residents' again, which StackIndex::kNone + 1 (wrapping to 0) picks
  // when no entry refuses the room.
  std::vector<Party> parties;
  std::vector<Filed> filed;  // in admission order
};

}  // namespace detail

// The allocator: rooms 0, 1, 2, ... all occupied from the start, yet any party is admitted by
// pushing one renumbering of everyone before it. It keeps two parallel lists, one entry per
// admission, and no table of rooms; both queries compose the stack of renumberings, through an
// index over it (O(1) forwards; backwards O(log t), t the admissions back to the party that holds
// the room) that gives exactly the answers of applying the renumberings one by one, wrap-around
// modulo 2^64 included.
//
// Ownership: the hotel owns every arrival, transformer and placer and never removes one. They
// live at a stable address of their own: moving the hotel (construction or assignment) moves
// only a pointer, and the references the admissions returned, and the labels an Occupant views,
// stay valid and now belong to the hotel moved to. They end with the hotel that holds them (its
// destruction, or another hotel assigned to it). A moved-from hotel holds nothing: assign to it
// or destroy it, nothing else. Not copyable: Replay(Record()) makes a copy.
//
// Memory: about 180 bytes per admission (its label included), whatever the size of the party.
//
// Thread safety: the const queries read only and may run from any number of threads at once, as
// long as no admission runs. An admission needs exclusive access: nothing else may touch the
// hotel meanwhile (docs/design.md has a lock for both together).
//
// Failure: the queries never throw and accept any 64-bit value (CheckedRoomOf refuses members a
// party lacks). An admission allocates; when an allocation fails it throws std::bad_alloc and
// leaves the hotel exactly as it was (both lists, the index and every answer): the strong
// guarantee.
class BRENLOW_EXPORT Hotel {
 public:
  static Hotel New();

  Hotel(const Hotel&) = delete;
  Hotel& operator=(const Hotel&) = delete;
  Hotel(Hotel&&) noexcept = default;
  Hotel& operator=(Hotel&&) noexcept = default;
  ~Hotel() = default;

  // Admissions, each amortised O(1) time and one entry in each list. Everyone admitted before
  // moves (n -> n+1, n -> n+k or n -> 2n) and the newcomers take exactly the rooms that frees.
  // The returned reference is owned by the hotel. Labels are not checked for uniqueness.
  //   AddGuest: "guest:" + req.ID, in room 0.
  //   AddBus: "bus:" + label, members 0 .. k-1 in rooms 0 .. k-1 (k = 0 admits nobody).
  //   AddInfiniteBus: "inf-bus:" + label, member m in room 2m + 1.
  //   AddInfiniteBuses: "inf-buses:" + label, a fleet: seat s of bus b is member cantor(b, s).
  const Arrival& AddGuest(const Request& req);
  const Arrival& AddBus(std::string_view label, std::uint64_t k);
  const Arrival& AddInfiniteBus(std::string_view label);
  InfiniteBuses AddInfiniteBuses(std::string_view label);

  // Who holds the room: the renumberings undone from the newest down until one refuses the
  // room, whose party holds it; a room none refuses belongs to the founding residents.
  // O(log t), t the admissions back to the party that holds the room: O(1) for rooms held by a
  // recent party, O(log admissions) at most. Any room.
  Occupant WhoIsInRoom(std::uint64_t room) const noexcept;
  // Always true: every room has exactly one occupant. Asks WhoIsInRoom all the same.
  bool IsOccupied(std::uint64_t room) const noexcept;
  // Arrivals()[arrival].RoomOf(member), for arrival < Arrivals().size(), without reading the
  // Arrival: two loads that do not wait on each other (the party's seating and the stack's
  // prefix), where going through the Arrival waits for it first. For callers that number
  // parties by index, as the JavaScript binding does. O(1).
  std::uint64_t RoomOf(std::size_t arrival, std::uint64_t member) const noexcept;
  // The newest party whose label is `label` ("bus:blue", say), or nullptr. O(admissions).
  const Arrival* Find(std::string_view label) const noexcept;

  // Read-only views of both lists, in admission order; entry i of each belongs to admission i.
  // Arrivals() refers to the hotel's own list and stays valid while its contents live; the span
  // Transforms() returns is invalidated by the next admission (not the transformers it shows).
  const std::deque<Arrival>& Arrivals() const noexcept { return ledger_->arrivals; }
  std::span<const std::unique_ptr<const Transformer>> Transforms() const noexcept {
    return ledger_->transforms;
  }

  // The admissions in order as text, one line of printable ASCII that the explorer's link
  // carries as its a= part: comma-separated g:<id> (g:<id>:<kind>:<vcpu>:<memMB> when a guest
  // filed more than its ID), b:<label>:<k>, i:<label>, f:<label>, with every byte of a label
  // other than A-Z a-z 0-9 - _ . ! ~ * ' ( ) written %XX. Empty for a hotel of founders alone.
  // O(admissions); allocates.
  std::string Record() const;
  // A hotel with the admissions `record` lists, in order: every answer, and Record(), as the
  // hotel it was recorded from. Also reads what the explorer's link holds. Throws
  // std::invalid_argument naming the byte and the admission where the text goes wrong, and
  // why; std::bad_alloc when memory is refused. Either way nothing is left behind.
  static Hotel Replay(std::string_view record);

 private:
  friend class Arrival;

  Hotel();

  // Appends one admission to both lists, labelled with its kind's prefix and `name`; `step` is
  // `t` in closed form, for the index.
  const Arrival& admit(PartyKind kind, std::string_view name, std::int64_t size,
                       std::unique_ptr<const Transformer> t, detail::Renumbering step,
                       std::unique_ptr<const Placer> p);

  // Refreshes top_ and parties_ after an admission. Never throws.
  void refresh() noexcept;

  std::unique_ptr<detail::Ledger> ledger_;
  // What WhoIsInRoom reads first, copied beside the pointer to the contents (they stay where
  // they are when the hotel moves, so the copy moves with it): one dependent load less.
  detail::StackIndex::Top top_;
  const detail::Ledger::Party* parties_ = nullptr;
};

// The queries are defined here so that they compile into the caller: on a short stack, the
// whole query, with no call in between. WhoIsInRoom is forced inline (a few dozen instructions
// at each call site, the loop over the newest entries among them) so that the caller's -O2
// keeps it there too.
inline std::uint64_t Arrival::seatingBits() const noexcept {
  return kind_ == PartyKind::InfiniteBus || kind_ == PartyKind::InfiniteBuses ? 1 : 0;
}

inline std::uint64_t Arrival::MemberIn(std::uint64_t room) const noexcept {
  const std::uint64_t bits = seatingBits();
  return (room - bits) >> bits;
}

inline std::uint64_t Arrival::roomOfMember(std::uint64_t member) const noexcept {
  const std::uint64_t bits = seatingBits();
  return (member << bits) + bits;
}

inline std::uint64_t Arrival::RoomOf(std::uint64_t member) const noexcept {
  return ledger_->index.forward(idx_, roomOfMember(member));
}

inline bool Arrival::Infinite() const noexcept {
  return kind_ == PartyKind::FoundingResidents || kind_ == PartyKind::InfiniteBus ||
         kind_ == PartyKind::InfiniteBuses;
}

inline std::optional<std::uint64_t> Arrival::Members() const noexcept {
  if (Infinite()) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size_);
}

inline std::uint64_t InfiniteBuses::SeatRoom(std::uint64_t bus, std::uint64_t seat) const noexcept {
  return arr_->RoomOf(cantor(bus, seat));
}

inline std::uint64_t Hotel::RoomOf(std::size_t arrival, std::uint64_t member) const noexcept {
  const std::uint64_t bits = parties_[arrival + 1].lengthAndBits & 1U;
  return ledger_->index.forward(arrival, (member << bits) + bits);
}

BRENLOW_ALWAYS_INLINE Occupant Hotel::WhoIsInRoom(std::uint64_t room) const noexcept {
  const detail::StackIndex::Stop stop =
      ledger_->index.invertFrom(top_, room, detail::StackIndex::NoCount{});
  const std::size_t at = stop.refusedBy + 1;  // kNone wraps to 0: the founding residents
  const detail::Ledger::Party party = parties_[at];
  const std::uint64_t bits = party.lengthAndBits & 1U;
  return {std::string_view(party.label, static_cast<std::size_t>(party.lengthAndBits >> 1U)),
          (stop.room - bits) >> bits, at == 0 ? 0 : at - 1};
}

}  // namespace brenlow
