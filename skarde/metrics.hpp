#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "skarde/sim.hpp"

namespace skarde {

// The 67-dash rule under every table's column heads.
inline constexpr std::string_view tableRule =
    "-------------------------------------------------------------------";
static_assert(tableRule.size() == 67);

// Useful work per process ID at one moment.
using phaseSnapshot = std::unordered_map<std::int64_t, std::int64_t>;

// One process's throughput over one phase. A value.
struct PhaseResult {
  std::string Name;
  std::string Role;  // "caster" or "victim", whatever the phase
  std::int64_t WorkInPhase = 0;
  std::int64_t Ticks = 0;
  double WorkPerTick = 0.0;
  std::int64_t BudgetPerTick = 0;
};

// Every process's useful work so far, keyed by ID.
phaseSnapshot snapshot(const Simulation& sim);

// Work done since `before` over a phase of `ticks` ticks, one result per process in roster
// order. An ID missing from the snapshot counts as zero work before; a phase of no ticks has a
// rate of zero rather than a division by zero.
std::vector<PhaseResult> measurePhase(const Simulation& sim, const phaseSnapshot& before,
                                      std::int64_t ticks);

// A titled throughput table; every column is left-justified and padded, the last included.
void printPhaseTable(std::FILE* out, std::string_view title, std::span<const PhaseResult> results);

}  // namespace skarde
