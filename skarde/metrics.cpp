/*
 * Turns the processes' running work counters into per-phase throughput. The counters are never
 * reset, so a snapshot taken before a phase is subtracted from the values after it, and the
 * resulting rows are what the table printer formats.
 */
#include "skarde/metrics.hpp"

#include <cinttypes>

#include "skarde/print.hpp"

namespace skarde {

phaseSnapshot snapshot(const Simulation& sim) {
  const auto processes = sim.Processes();
  // The argument is a bucket count, not a size: the map starts empty.
  phaseSnapshot snap(processes.size());
  for (const Process& p : processes) {
    snap[p.ID] = p.UsefulWork;
  }
  return snap;
}

std::vector<PhaseResult> measurePhase(const Simulation& sim, const phaseSnapshot& before,
                                      std::int64_t ticks) {
  const auto processes = sim.Processes();
  std::vector<PhaseResult> results;
  results.reserve(processes.size());
  for (const Process& p : processes) {
    const auto earlier = before.find(p.ID);
    // A victim at 400 before recovery and 880 after its six ticks did 480, or 80.0 per tick.
    const std::int64_t work = p.UsefulWork - (earlier == before.end() ? 0 : earlier->second);
    const double perTick = ticks > 0 ? static_cast<double>(work) / static_cast<double>(ticks) : 0.0;
    results.push_back(
        {p.Name, p.IsCaster ? "caster" : "victim", work, ticks, perTick, p.AttentionBudget});
  }
  return results;
}

void printPhaseTable(std::FILE* out, std::string_view title, std::span<const PhaseResult> results) {
  std::fprintf(out, "\n=== Throughput: %.*s ===\n", precision(title), title.data());
  std::fprintf(out, "%-15s %-8s %-12s %-14s %-12s\n", "process", "role", "work/tick", "work(total)",
               "budget/tick");
  printLine(out, tableRule);
  for (const PhaseResult& r : results) {
    std::fprintf(out, "%-15s %-8s %-12.1f %-14" PRId64 " %-12" PRId64 "\n", r.Name.c_str(),
                 r.Role.c_str(), r.WorkPerTick, r.WorkInPhase, r.BudgetPerTick);
  }
}

}  // namespace skarde
