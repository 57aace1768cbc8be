#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "brenlow/hotel.hpp"
#include "seeded_draw.hpp"

namespace bench_support {

// A hotel of n admissions of every kind, as a user's might be: about half guests with their
// requests, buses of 0 to 7 and now and then a huge one, 15% infinite buses and fleets, with
// labels like "party-123456". The same hotel for the same n on every compiler and target.
inline brenlow::Hotel mixedHotel(std::size_t n) {
  testing_support::SeededDraw draw(n + 7);
  brenlow::Hotel h = brenlow::Hotel::New();
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string label = "party-" + std::to_string(i);
    const std::uint64_t roll = draw.below(100);
    if (roll < 15) {
      if (roll % 2 == 0) {
        h.AddInfiniteBus(label);
      } else {
        h.AddInfiniteBuses(label);
      }
    } else if (roll < 60) {
      h.AddGuest(brenlow::Request{label, "vm", 2, 4096});
    } else {
      h.AddBus(label, roll == 99 ? draw.any() : draw.below(8));
    }
  }
  return h;
}

}  // namespace bench_support
