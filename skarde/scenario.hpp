#pragma once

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
