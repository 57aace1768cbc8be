/*
 * Drives the simulation through the planned phases and prints the report. Each phase opens the
 * domain if planned, takes a snapshot, runs its ticks, measures the difference and closes the
 * domain again. The results wait in an array until the trace is complete, and the accounting table
 * comes last.
 */
#include "skarde/scenario.hpp"

#include <cinttypes>
#include <cstddef>
#include <vector>

#include "skarde/metrics.hpp"
#include "skarde/print.hpp"

namespace skarde {

void printSummary(std::FILE* out, const Simulation& sim) {
  printLine(out, "\n=== Virtual flood accounting (nothing was actually allocated) ===");
  std::fprintf(out, "%-15s %-16s %-14s %-12s\n", "process", "virt-injected", "queue-capped",
               "overflow");
  printLine(out, tableRule);
  // After the full scenario worker-a shows 960000 injected, 0 queued and 949300 overflow: the
  // remaining 10700 are 800 drained over eight flooded ticks and 9900 wiped by Close.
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

  // Each phase measured as it ends; the tables are printed once all three have run.
  std::array<std::vector<PhaseResult>, kPhases.size()> measuredPhases;
  for (std::size_t i = 0; i < kPhases.size(); ++i) {
    const PhasePlan& phase = kPhases[i];
    std::fprintf(out, "%s--- %.*s ---\n", i == 0 ? "\n" : "",
                 static_cast<int>(phase.heading.size()), phase.heading.data());
    if (phase.domainOpen) {
      sim.Domain().Expand(out);
    }
    // Must precede Run, since the work counters carry over from earlier phases.
    const phaseSnapshot before = snapshot(sim);
    sim.Run(out, phase.ticks, phase.label, observe);
    measuredPhases[i] = measurePhase(sim, before, phase.ticks);
    // Closing before the next phase lets recovery start with empty backlogs.
    if (phase.domainOpen) {
      sim.Domain().Close(out);
    }
  }
  for (std::size_t i = 0; i < kPhases.size(); ++i) {
    if (measured) {
      measured(kPhases[i].title, measuredPhases[i]);
    }
    printPhaseTable(out, kPhases[i].title, measuredPhases[i]);
  }
  printSummary(out, sim);
}

}  // namespace skarde
