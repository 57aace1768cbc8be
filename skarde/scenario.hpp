#pragma once

#include <cstdint>
#include <cstdio>

#include "skarde/sim.hpp"

namespace skarde {

// Phase lengths, in ticks.
inline constexpr std::int64_t warmupTicks = 5;
inline constexpr std::int64_t domainTicks = 8;
inline constexpr std::int64_t recoveryTicks = 6;

// The flood-accounting table: what each process was sent, holds and counted as overflow.
void printSummary(std::FILE* out, const Simulation& sim);

// The whole three-phase scenario (normal, domain open, recovery) on `sim`, which must be fresh:
// a trace line per tick (each then told to `observe`, when given), then a throughput table per
// phase and the flood accounting.
void runScenario(std::FILE* out, Simulation& sim, const TickObserver& observe = {});
// The same on a fresh NewSimulation(), on this machine's threads.
void runScenario(std::FILE* out);

}  // namespace skarde
