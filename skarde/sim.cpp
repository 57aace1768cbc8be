/*
 * Advances the processes one tick at a time: step hands one task per process to the runner, and
 * the trace line and observer follow once the whole batch is done. The domain's open flag, changed
 * only between steps, decides whether a victim's tick is flooded or normal.
 */
#include "skarde/sim.hpp"

#include <cinttypes>
#include <utility>

#include "skarde/print.hpp"
#include "skarde/serial_runner.hpp"

namespace skarde {

// Members are built in declaration order, so the roster exists before the domain takes references
// to its elements.
Simulation::Simulation(std::unique_ptr<TaskRunner> runner)
    : processes_{NewProcess(0, "varn (caster)", 100, 80, true),
                 NewProcess(1, "worker-a", 100, 80, false),
                 NewProcess(2, "worker-b", 120, 90, false),
                 NewProcess(3, "worker-c", 80, 60, false)},
      domain_(NewDomain(processes_[0], {processes_[1], processes_[2], processes_[3]})),
      runner_(std::move(runner)) {}

Simulation NewSimulation(std::unique_ptr<TaskRunner> runner) {
  if (!runner) {
    runner = std::make_unique<SerialRunner>();
  }
  // The returned temporary initialises the caller's object directly, so no copy or move is needed.
  return Simulation(std::move(runner));
}

void Simulation::Run(std::FILE* out, std::int64_t ticks, std::string_view phase,
                     const TickObserver& observe) {
  for (std::int64_t i = 0; i < ticks; ++i) {
    step();
    printTick(out, phase);
    if (observe) {
      observe(*this, phase);
    }
  }
}

void Simulation::step() {
  // Each task writes only its own process and reads the domain, which nobody writes during a step.
  runner_->runAll(processes_.size(), [this](std::size_t i) {
    Process& p = processes_[i];
    if (domain_.Open() && domain_.isVictim(p)) {
      p.tickFlooded(domain_.FloodPerTick());
      return;
    }
    p.tickNormal();
  });
}

// Lockstep ticks let the first process's counter serve as the clock; a fresh simulation's first
// line shows 01.
void Simulation::printTick(std::FILE* out, std::string_view phase) const {
  std::fprintf(out, "[t=%02" PRId64 " %-10.*s] ", processes_.front().Ticks, precision(phase),
               phase.data());
  for (const Process& p : processes_) {
    const char* tag = p.IsCaster ? "* " : (domain_.Open() && domain_.isVictim(p) ? "! " : "  ");
    std::fprintf(out, "%s%-13s work=%-5" PRId64 " q=%-6" PRId64 " ovf=%-9" PRId64 " | ", tag,
                 p.Name.c_str(), p.UsefulWork, p.VirtualQueue, p.Overflow);
  }
  printLine(out);
}

}  // namespace skarde
