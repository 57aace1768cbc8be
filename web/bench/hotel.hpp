#pragma once

// The hotel and the queries both sides of the web benchmark time: drawn with the seeded
// scenario's generator, so web/bench/query-bench.mjs builds the same hotel and asks the same.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../tests/scenario.hpp"
#include "brenlow/hotel.hpp"

namespace bench {

inline constexpr std::uint64_t kSeed = 20261215;
inline constexpr std::size_t kQueries = 1U << 16U;

// `admissions` admissions: guests, small buses, and now and then an infinite bus or a fleet.
inline void admit(brenlow::Hotel& hotel, scenario::Draw& draw, std::size_t admissions) {
  for (std::size_t i = 0; i < admissions; ++i) {
    const std::string label = std::to_string(i);
    switch (draw.below(8)) {
      case 0:
        hotel.AddInfiniteBus(label);
        break;
      case 1:
        hotel.AddInfiniteBuses(label);
        break;
      case 2:
      case 3:
      case 4:
        hotel.AddGuest({label, "vm", 1, 1});
        break;
      default:
        hotel.AddBus(label, draw.below(1000));
        break;
    }
  }
}

}  // namespace bench
