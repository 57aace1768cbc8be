/*
 * Splits each tick's attention between clearing virtual backlog and doing useful work. Flood units
 * exist only as counts, with the backlog held at QueueCap or below.
 */
#include "skarde/process.hpp"

#include <algorithm>
#include <utility>

namespace skarde {

Process NewProcess(std::int64_t id, std::string name, std::int64_t budget,
                   std::int64_t usefulInflow, bool isCaster) {
  Process p;
  p.ID = id;
  p.Name = std::move(name);
  p.AttentionBudget = budget;
  p.UsefulInflow = usefulInflow;
  p.IsCaster = isCaster;
  return p;
}

void Process::injectFlood(std::int64_t units) {
  if (units <= 0) {
    return;
  }
  VirtualQueued += units;
  // From an empty backlog, 120000 units fill 10000 and leave 110000 as overflow; with 9900 queued,
  // room is 100 and 119900 overflow.
  const std::int64_t room = QueueCap - VirtualQueue;
  if (units <= room) {
    VirtualQueue += units;
    return;
  }
  if (room > 0) {
    VirtualQueue = QueueCap;
    units -= room;
  }
  Overflow += units;
}

void Process::tickNormal() {
  ++Ticks;
  std::int64_t attention = AttentionBudget;
  const std::int64_t drained = std::min(VirtualQueue, attention);
  VirtualQueue -= drained;
  attention -= drained;
  // Inflow beyond the remaining attention is dropped, not carried to the next tick.
  UsefulWork += std::min(UsefulInflow, attention);
}

void Process::tickFlooded(std::int64_t floodPerTick) {
  ++Ticks;
  injectFlood(floodPerTick);
  VirtualQueue -= std::min(VirtualQueue, AttentionBudget);
}

}  // namespace skarde
