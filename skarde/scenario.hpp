#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string_view>

#include "skarde/metrics.hpp"
#include "skarde/sim.hpp"

namespace skarde {

// Phase lengths, in ticks.
inline constexpr std::int64_t warmupTicks = 5;
inline constexpr std::int64_t domainTicks = 8;
inline constexpr std::int64_t recoveryTicks = 6;

// The three phases in order, as the program names them: the label on each tick's trace line,
// the heading printed before the phase (between "--- " and " ---"), the title of its throughput
// table, its length and whether the domain is open during it. The explorer reads this table
// through the WebAssembly module.
struct PhasePlan {
  std::string_view label;
  std::string_view heading;
  std::string_view title;
  std::int64_t ticks = 0;
  bool domainOpen = false;
};

inline constexpr std::array<PhasePlan, 3> kPhases{{
    {"normal", "Phase 1: normal operation", "Phase 1 (normal)", warmupTicks, false},
    {"SKARDE", "Phase 2: Skarde open", "Phase 2 (Skarde open)", domainTicks, true},
    {"recover", "Phase 3: recovery", "Phase 3 (recovery)", recoveryTicks, false},
}};

// The flood-accounting table: what each process was sent, holds and counted as overflow.
void printSummary(std::FILE* out, const Simulation& sim);

// Told of each throughput table as it is printed: its title and its rows.
using PhaseObserver =
    std::function<void(std::string_view title, std::span<const PhaseResult> results)>;

// The whole three-phase scenario (normal, domain open, recovery) on `sim`, which must be fresh:
// a trace line per tick (each then told to `observe`, when given), then a throughput table per
// phase (each told to `measured`, when given) and the flood accounting.
void runScenario(std::FILE* out, Simulation& sim, const TickObserver& observe = {},
                 const PhaseObserver& measured = {});
// The same on a fresh NewSimulation(), on this machine's threads.
void runScenario(std::FILE* out);

}  // namespace skarde
