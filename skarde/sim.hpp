#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "skarde/domain.hpp"
#include "skarde/process.hpp"
#include "skarde/task_runner.hpp"

namespace skarde {

class Simulation;

// Called after every tick, with the simulation and the label of the phase it belongs to.
using TickObserver = std::function<void(const Simulation&, std::string_view phase)>;

// The clock: a fixed roster of four processes (the caster first, then three victims) and the
// domain over them, advanced in lockstep ticks with one concurrent task per process per tick.
// Owns the processes, the domain and its task runner; the domain refers to the processes in
// place, so the simulation can be neither copied nor moved.
class Simulation {
 public:
  static constexpr std::size_t kProcesses = 4;

  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;
  ~Simulation() = default;

  std::span<const Process, kProcesses> Processes() const noexcept { return processes_; }
  skarde::Domain& Domain() noexcept { return domain_; }
  const skarde::Domain& Domain() const noexcept { return domain_; }

  // Advances every process by `ticks` ticks, printing one trace line after each, then telling
  // `observe` (when given); a count of zero or less does nothing.
  void Run(std::FILE* out, std::int64_t ticks, std::string_view phase,
           const TickObserver& observe = {});
  // One tick without a trace line: a task per process, then the barrier. Victims are flooded
  // while the domain is open.
  void step();

  // What runs the tick tasks; owned by the simulation.
  const TaskRunner& runner() const noexcept { return *runner_; }

 private:
  friend Simulation NewSimulation(std::unique_ptr<TaskRunner> runner);

  explicit Simulation(std::unique_ptr<TaskRunner> runner);

  // The tick number, then each process's tag and counters.
  void printTick(std::FILE* out, std::string_view phase) const;

  std::array<Process, kProcesses> processes_;
  skarde::Domain domain_;
  std::unique_ptr<TaskRunner> runner_;
};

// Threads this process may run on at once: the CPUs in its affinity mask (one system call,
// and it honours taskset and cpusets), or std::thread::hardware_concurrency() when the mask
// cannot be read; 0 when neither is known.
unsigned availableThreads() noexcept;

// Threads for the default pool: one per hardware thread, the caller included, but never more
// than the processes a step has tasks for. Unknown hardware (0) gets 1: the caller alone.
constexpr unsigned poolThreads(unsigned hardware) noexcept {
  return hardware == 0 ? 1U
                       : (hardware < Simulation::kProcesses ? hardware : Simulation::kProcesses);
}

// The fixed roster with a closed domain, ticking on `runner` (a null one: a SerialRunner, on
// the calling thread alone).
Simulation NewSimulation(std::unique_ptr<TaskRunner> runner);
// The same on a WorkerPool of poolThreads(availableThreads()); a pool the system lends fewer
// threads still runs every tick. Defined apart from the simulation, with the pool
// (on_threads.cpp), so that a build without threads links the simulation alone.
Simulation NewSimulation();

}  // namespace skarde
