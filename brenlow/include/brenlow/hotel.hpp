#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenlow/export.hpp"
#include "brenlow/placer.hpp"
#include "brenlow/request.hpp"
#include "brenlow/stack_index.hpp"
#include "brenlow/transform.hpp"

namespace brenlow {

class Hotel;

// One admitted party: its label, its recorded size and the placer that seats its members.
// Created and owned by its Hotel, to which it points back; it never moves, so references to it
// stay valid for as long as the hotel lives.
class BRENLOW_EXPORT Arrival {
 public:
  Arrival(const Hotel& hotel, std::string label, std::int64_t size, std::size_t idx,
          std::unique_ptr<const Placer> placer);
  Arrival(const Arrival&) = delete;
  Arrival& operator=(const Arrival&) = delete;

  const std::string& Label() const noexcept { return label_; }
  // Number of members, -1 for an infinite party. Recorded for callers; never consulted.
  std::int64_t Size() const noexcept { return size_; }
  // The room the member holds now: its placer's room pushed through every later renumbering,
  // wrapping modulo 2^64. Any member is accepted, also past a bus's size. O(1); the answer
  // changes with every later admission. Never throws.
  std::uint64_t RoomOf(std::uint64_t member) const;

  std::size_t idx() const noexcept { return idx_; }
  const Placer& placer() const noexcept { return *placer_; }
  // placer().Member(room), without a virtual call for the hotel's own placers.
  std::uint64_t MemberIn(std::uint64_t room) const noexcept;

 private:
  // How the placer seats members, when it is one of the hotel's own: the queries then compute
  // it inline instead of calling through the placer. The value of the first two is the number
  // of low bits the seating takes: member m sits in room (m << v) + v, so room r holds member
  // (r - v) >> v, with no branch between them.
  enum class Seating : std::uint8_t {
    InOrder = 0,  // member m in room m (the founding residents, a guest, a bus)
    Odd = 1,      // member m in room 2m + 1
    Other = 2,    // any other placer: ask it
  };

  std::uint64_t roomOfMember(std::uint64_t member) const noexcept;

  std::string label_;
  std::int64_t size_;
  std::size_t idx_;
  const Hotel* hotel_;  // non-owning, never null
  std::unique_ptr<const Placer> placer_;
  Seating seating_;
};

// Who holds a room: the label of the party and the member index within it. The label views
// the arrival's own text, so an Occupant is valid while its hotel lives.
struct Occupant {
  std::string_view Arrival;
  std::uint64_t Member = 0;

  bool operator==(const Occupant&) const = default;
};

// Handle on a fleet of infinitely many infinite buses, all seated through one arrival by
// folding (bus, seat) into a single member index. Non-owning; valid while the hotel lives.
class BRENLOW_EXPORT InfiniteBuses {
 public:
  explicit InfiniteBuses(const Arrival& arr) noexcept : arr_(&arr) {}

  // RoomOf(cantor(bus, seat)) of the fleet: O(1), any values, never throws.
  std::uint64_t SeatRoom(std::uint64_t bus, std::uint64_t seat) const;
  const Arrival& arr() const noexcept { return *arr_; }

 private:
  const Arrival* arr_;  // never null
};

// The allocator: rooms 0, 1, 2, ... all occupied from the start, yet any party is admitted by
// pushing one renumbering of everyone before it. It keeps two parallel lists, one entry per
// admission, and no table of rooms; both queries compose the stack of renumberings, through an
// index over it (O(1) forwards; backwards O(log t), t the admissions back to the party that holds
// the room) that gives exactly the answers of applying the renumberings one by one, wrap-around
// modulo 2^64 included.
//
// Ownership: the hotel owns every arrival, transformer and placer for its whole life and never
// removes one; the references the admissions return, and the labels an Occupant views, stay
// valid as long as the hotel lives. Arrivals point back to it, so it can be neither copied nor
// moved: create it with New() (guaranteed copy elision) and use it in place.
//
// Memory: about 190 bytes per admission (its label included), whatever the size of the party.
//
// Thread safety: the const queries (RoomOf, SeatRoom, WhoIsInRoom, IsOccupied, Arrivals,
// Transforms) read only and may run from any number of threads at once, as long as no admission
// runs. An admission needs exclusive access: nothing else may touch the hotel meanwhile.
//
// Failure: the queries never throw and accept any 64-bit value. An admission allocates; when an
// allocation fails it throws std::bad_alloc and leaves the hotel exactly as it was (both lists,
// the index and every answer): the strong guarantee.
class BRENLOW_EXPORT Hotel {
 public:
  static Hotel New();

  Hotel(const Hotel&) = delete;
  Hotel(Hotel&&) = delete;
  Hotel& operator=(const Hotel&) = delete;
  Hotel& operator=(Hotel&&) = delete;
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
  // recent party, O(log admissions) at most. Any room, never throws.
  Occupant WhoIsInRoom(std::uint64_t room) const;
  // Always true: every room has exactly one occupant. Asks WhoIsInRoom all the same.
  bool IsOccupied(std::uint64_t room) const;

  // Read-only views of both lists, in admission order; entry i of each belongs to admission i.
  // Arrivals() refers to the hotel's own list and stays valid while the hotel lives; the span
  // Transforms() returns is invalidated by the next admission (not the transformers it shows).
  const std::deque<Arrival>& Arrivals() const noexcept { return arrivals_; }
  std::span<const std::unique_ptr<const Transformer>> Transforms() const noexcept {
    return transforms_;
  }

 private:
  friend class Arrival;

  Hotel();

  // Appends one admission to both lists; `step` is `t` in closed form, for the index.
  const Arrival& admit(std::string label, std::int64_t size, std::unique_ptr<const Transformer> t,
                       Renumbering step, std::unique_ptr<const Placer> p);
  // Pushes a room numbered right after admission `from` through every later renumbering.
  std::uint64_t forward(std::size_t from, std::uint64_t room) const noexcept;

  std::deque<Arrival> arrivals_;  // deque: elements keep their addresses as it grows
  std::vector<std::unique_ptr<const Transformer>> transforms_;
  StackIndex index_;  // one entry per admission, the same renumbering as transforms_
  // &arrivals_[i] for each i: WhoIsInRoom reaches the party with one load, where indexing the
  // deque would take a division and two more.
  std::vector<const Arrival*> byIndex_;
};

// The queries are defined here so that they compile into the caller: on a short stack, the
// whole query, with no call in between.
inline std::uint64_t Arrival::MemberIn(std::uint64_t room) const noexcept {
  if (seating_ == Seating::Other) [[unlikely]] {
    return placer_->Member(room);
  }
  const auto bits = static_cast<std::uint64_t>(seating_);
  return (room - bits) >> bits;
}

inline std::uint64_t Arrival::roomOfMember(std::uint64_t member) const noexcept {
  if (seating_ == Seating::Other) [[unlikely]] {
    return placer_->Room(member);
  }
  const auto bits = static_cast<std::uint64_t>(seating_);
  return (member << bits) + bits;
}

inline std::uint64_t Arrival::RoomOf(std::uint64_t member) const {
  return hotel_->forward(idx_, roomOfMember(member));
}

inline std::uint64_t Hotel::forward(std::size_t from, std::uint64_t room) const noexcept {
  return index_.forward(from, room);
}

inline Occupant Hotel::WhoIsInRoom(std::uint64_t room) const {
  const StackIndex::Stop stop = index_.invert(room);
  if (!stop.refusedBy) {
    return {byIndex_.front()->Label(), stop.room};
  }
  const Arrival& freedBy = *byIndex_[*stop.refusedBy];
  return {freedBy.Label(), freedBy.MemberIn(stop.room)};
}

}  // namespace brenlow
