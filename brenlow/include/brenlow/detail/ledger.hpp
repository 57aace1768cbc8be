#pragma once

// Not API: everything a hotel holds, in a header only because the queries that read it compile
// into the caller. May change in any release.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "brenlow/detail/grow_array.hpp"
#include "brenlow/detail/label_pool.hpp"
#include "brenlow/detail/stack_index.hpp"
#include "brenlow/stable_list.hpp"

namespace brenlow {

class Arrival;

namespace detail {

// Everything a hotel holds, at one address that stays put when the hotel is moved, so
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

  LabelPool labels;              // the arrivals' labels, each viewed by its arrival
  StableList<Arrival> arrivals;  // each holding its renumbering and placer; they never move
  StackIndex index;              // one entry per admission: arrival i's renumbering in closed form
  // The party of each admission, shifted by one: parties[i + 1] is arrival i's, and
  // parties[0] the founding residents' again, which StackIndex::kNone + 1 (wrapping to 0) picks
  // when no entry refuses the room.
  GrowArray<Party> parties;
  StableList<Filed> filed;  // in admission order

  // Find's index: each label, viewing the arrival's own text, to the newest arrival bearing it.
  // Built by the first Find (under findMutex, as Find is a const query that threads share) and
  // kept current by every admission after it; dropped, to be built again, when an admission
  // cannot add to it.
  struct LabelHash {
    std::size_t operator()(std::string_view label) const noexcept {
      return std::hash<std::string_view>{}(label);
    }
  };
  mutable std::mutex findMutex;
  mutable std::atomic<bool> labelsIndexed{false};
  mutable std::unordered_map<std::string_view, std::size_t, LabelHash> byLabel;
};

}  // namespace detail
}  // namespace brenlow
