#pragma once

// Not API: what an Arrival holds in place, in a header only because Arrival is defined in one.
// May change in any release.
#include "brenlow/placer.hpp"
#include "brenlow/transform.hpp"

namespace brenlow {

class Hotel;

namespace detail {

// Only the hotel creates arrivals: their constructor asks for a key nothing else can make.
class ArrivalKey {
  friend class brenlow::Hotel;
  ArrivalKey() = default;
};

// An arrival's renumbering and its placer, one of each alive as its kind says: held in place,
// so that a party is one object with no allocation of its own beyond its label. The arrival
// constructs and destroys the member alive.
union RenumberingSlot {
  RenumberingSlot() noexcept {}
  ~RenumberingSlot() {}
  RenumberingSlot(const RenumberingSlot&) = delete;
  RenumberingSlot& operator=(const RenumberingSlot&) = delete;
  identity founders;
  shift by;
  doubling twice;
};

union SeatingSlot {
  SeatingSlot() noexcept {}
  ~SeatingSlot() {}
  SeatingSlot(const SeatingSlot&) = delete;
  SeatingSlot& operator=(const SeatingSlot&) = delete;
  originalPlacer founders;
  contiguousPlacer block;
  oddPlacer odd;
};

}  // namespace detail
}  // namespace brenlow
