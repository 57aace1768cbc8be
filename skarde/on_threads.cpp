// The simulation on this machine's threads: how many it may use, the worker pool sized by them,
// and the scenario run on that pool. Kept apart from the simulation itself, which a build
// without threads links with a SerialRunner instead.
#include <sched.h>

#include <memory>
#include <thread>

#include "skarde/scenario.hpp"
#include "skarde/sim.hpp"
#include "skarde/tasks.hpp"

namespace skarde {

unsigned availableThreads() noexcept {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&cpus));
  }
  return std::thread::hardware_concurrency();
}

Simulation NewSimulation() {
  return NewSimulation(std::make_unique<WorkerPool>(poolThreads(availableThreads())));
}

void runScenario(std::FILE* out) {
  Simulation sim = NewSimulation();
  runScenario(out, sim);
}

}  // namespace skarde
