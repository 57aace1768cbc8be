/*
 * Holds the flood that victims perceive while the domain is open. Its size is derived once from
 * the victims' budgets and then stays fixed. Expand and Close flip the flag that the tick tasks
 * read, and Close also empties the backlogs; no units are pushed from here.
 */
#include "skarde/domain.hpp"

#include <algorithm>
#include <cinttypes>
#include <utility>

namespace skarde {

Domain::Domain(Process& caster, std::vector<std::reference_wrapper<Process>> victims,
               std::int64_t floodPerTick)
    : caster_(caster), victims_(std::move(victims)), floodPerTick_(floodPerTick) {}

Domain NewDomain(Process& caster, std::vector<std::reference_wrapper<Process>> victims) {
  // Starting at 1 keeps the flood at FloodMultiplier or more, even with no victims. Budgets of
  // 100, 120 and 80 give 120 * 1000 = 120000.
  std::int64_t maxBudget = 1;
  for (const Process& victim : victims) {
    maxBudget = std::max(maxBudget, victim.AttentionBudget);
  }
  return Domain(caster, std::move(victims), maxBudget * FloodMultiplier);
}

void Domain::Expand(std::FILE* out) {
  open_ = true;
  std::fprintf(out, "\n>>> DOMAIN EXPANSION: SKARDE  (caster: %s)\n", caster_.Name.c_str());
  std::fprintf(out,
               "    Victims are shown infinity: %" PRId64
               " virtual info units / tick vs. budgets ~%" PRId64 "/tick.\n\n",
               floodPerTick_, strongestVictimBudget());
}

void Domain::Close(std::FILE* out) {
  open_ = false;
  // Without this, a victim left with 9900 units and a budget of 100 would do no useful work for 99
  // more ticks.
  for (Process& victim : victims_) {
    victim.VirtualQueue = 0;
  }
  std::fprintf(out,
               "\n<<< DOMAIN CLOSED  (caster: %s). The flood vanishes; victims recover "
               "throughput.\n\n",
               caster_.Name.c_str());
}

std::int64_t Domain::strongestVictimBudget() const noexcept {
  if (floodPerTick_ == 0) {
    return 0;
  }
  return floodPerTick_ / FloodMultiplier;
}

bool Domain::isVictim(const Process& p) const noexcept {
  return std::any_of(victims_.begin(), victims_.end(),
                     [&p](const Process& victim) { return victim.ID == p.ID; });
}

}  // namespace skarde
