#include "skarde/scenario.hpp"

#include <cinttypes>

#include "skarde/metrics.hpp"
#include "skarde/print.hpp"

namespace skarde {

void printSummary(std::FILE* out, const Simulation& sim) {
  printLine(out, "\n=== Virtual flood accounting (nothing was actually allocated) ===");
  std::fprintf(out, "%-15s %-16s %-14s %-12s\n", "process", "virt-injected", "queue-capped",
               "overflow");
  printLine(out, tableRule);
  for (const Process& p : sim.Processes()) {
    std::fprintf(out, "%-15s %-16" PRId64 " %-14" PRId64 " %-12" PRId64 "\n", p.Name.c_str(),
                 p.VirtualQueued, p.VirtualQueue, p.Overflow);
  }
  std::fprintf(out,
               "\nQueue cap per process: %" PRId64 " units. Everything above the cap is counted\n",
               QueueCap);
  printLine(out, "as overflow (a number), so the model never holds 'infinity' in memory.");
}

void runScenario(std::FILE* out, Simulation& sim, const TickObserver& observe,
                 const PhaseObserver& measured) {
  printLine(out, "Skarde :: Container Runtime Simulation");
  printLine(out, "(bounded, virtual attention model \u2014 NOT a real DoS)");

  printLine(out, "\n--- Phase 1: normal operation ---");
  const phaseSnapshot before1 = snapshot(sim);
  sim.Run(out, warmupTicks, "normal", observe);
  const auto phase1 = measurePhase(sim, before1, warmupTicks);

  printLine(out, "--- Phase 2: Skarde open ---");
  sim.Domain().Expand(out);
  const phaseSnapshot before2 = snapshot(sim);
  sim.Run(out, domainTicks, "SKARDE", observe);
  const auto phase2 = measurePhase(sim, before2, domainTicks);
  sim.Domain().Close(out);

  printLine(out, "--- Phase 3: recovery ---");
  const phaseSnapshot before3 = snapshot(sim);
  sim.Run(out, recoveryTicks, "recover", observe);
  const auto phase3 = measurePhase(sim, before3, recoveryTicks);

  const auto table = [&](std::string_view title, std::span<const PhaseResult> results) {
    if (measured) {
      measured(title, results);
    }
    printPhaseTable(out, title, results);
  };
  table("Phase 1 (normal)", phase1);
  table("Phase 2 (Skarde open)", phase2);
  table("Phase 3 (recovery)", phase3);
  printSummary(out, sim);
}

}  // namespace skarde
