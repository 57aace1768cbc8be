#pragma once

#include <cstdint>
#include <string>

namespace skarde {

// Most virtual units a process's backlog holds; everything beyond is only counted.
inline constexpr std::int64_t QueueCap = 10000;

// One simulated container process: its identity, per-tick attention budget and cumulative
// counters. A plain record. During a step only the process's own tick task writes it; ID is
// never written after creation, so other tasks may read it at any time.
struct Process {
  std::int64_t ID = 0;
  std::string Name;
  std::int64_t AttentionBudget = 0;
  std::int64_t UsefulInflow = 0;
  bool IsCaster = false;
  std::int64_t Ticks = 0;
  std::int64_t UsefulWork = 0;
  std::int64_t VirtualQueue = 0;   // current backlog, 0 .. QueueCap
  std::int64_t VirtualQueued = 0;  // every unit ever pushed in
  std::int64_t Overflow = 0;       // units that did not fit under the cap

  // An ordinary tick: the budget drains the backlog first, the rest does useful work.
  void tickNormal();
  // A flooded tick: the flood is pushed in first and the whole budget goes to the backlog.
  void tickFlooded(std::int64_t floodPerTick);
  // Pushes virtual units into the backlog up to the cap and counts the excess; a count of
  // zero or less changes nothing.
  void injectFlood(std::int64_t units);
};

// A process with every counter at zero.
Process NewProcess(std::int64_t id, std::string name, std::int64_t budget,
                   std::int64_t usefulInflow, bool isCaster);

}  // namespace skarde
