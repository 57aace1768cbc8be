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

// One admission of the benchmark's hotel: 0 an infinite bus, 1 a fleet, 2 to 4 a guest, 5 to 7 a
// bus of k.
struct Admission {
  std::uint64_t kind;
  std::uint64_t k;
};

// `admissions` admissions drawn: guests, small buses, and now and then an infinite bus or a fleet.
inline std::vector<Admission> plan(scenario::Draw& draw, std::size_t admissions) {
  std::vector<Admission> planned;
  planned.reserve(admissions);
  for (std::size_t i = 0; i < admissions; ++i) {
    const std::uint64_t kind = draw.below(8);
    planned.push_back({kind, kind >= 5 ? draw.below(1000) : 0});
  }
  return planned;
}

// The planned admissions, each labelled with its number, the label made in the loop.
inline void admit(brenlow::Hotel& hotel, const std::vector<Admission>& planned) {
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const std::string label = std::to_string(i);
    switch (planned[i].kind) {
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
        hotel.AddBus(label, planned[i].k);
        break;
    }
  }
}

}  // namespace bench
