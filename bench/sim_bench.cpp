// Cost of one tick of the flood simulation (a task per process on the worker pool, then the
// barrier), and of starting and stopping the pool.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "skarde/sim.hpp"
#include "skarde/tasks.hpp"

namespace {

void BM_Step(benchmark::State& state) {
  skarde::Simulation sim = skarde::NewSimulation();
  for (auto _ : state) {
    sim.step();
  }
  benchmark::DoNotOptimize(sim.Processes()[0].Ticks);
}

void BM_StepFlooded(benchmark::State& state) {
  skarde::Simulation sim = skarde::NewSimulation();
  std::FILE* sink = std::fopen("/dev/null", "w");
  sim.Domain().Expand(sink);
  for (auto _ : state) {
    sim.step();
  }
  std::fclose(sink);
  benchmark::DoNotOptimize(sim.Processes()[1].Overflow);
}

// What the program pays once for its concurrency: starting the pool's one worker thread and
// joining it again.
void BM_PoolStartStop(benchmark::State& state) {
  for (auto _ : state) {
    skarde::WorkerPool pool(2);
    benchmark::DoNotOptimize(pool.workers());
  }
}

BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolStartStop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFlooded)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
