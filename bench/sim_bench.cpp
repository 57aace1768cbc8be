// Cost of one tick of the flood simulation (a task per process on the worker pool, then the
// barrier), and of starting and stopping the pool; and one tick on the runner a user would
// write instead with the standard library: persistent threads meeting at a std::barrier.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "skarde/sim.hpp"
#include "skarde/tasks.hpp"

namespace {

// Persistent threads, each taking every n-th task of a batch, meeting the caller at a barrier
// before and after it. The first exception of a batch is rethrown after it.
class BarrierRunner final : public skarde::TaskRunner {
 public:
  explicit BarrierRunner(unsigned threads)
      : threads_(std::max(1U, threads)),
        start_(static_cast<std::ptrdiff_t>(threads_)),
        done_(static_cast<std::ptrdiff_t>(threads_)) {
    for (unsigned t = 1; t < threads_; ++t) {
      workers_.emplace_back([this, t](const std::stop_token& stop) {
        for (;;) {
          start_.arrive_and_wait();
          if (stop.stop_requested()) {
            return;
          }
          share(t);
          done_.arrive_and_wait();
        }
      });
    }
  }
  BarrierRunner(const BarrierRunner&) = delete;
  BarrierRunner& operator=(const BarrierRunner&) = delete;
  ~BarrierRunner() override {
    for (std::jthread& worker : workers_) {
      worker.request_stop();
    }
    start_.arrive_and_wait();
  }

  void runAll(std::size_t count, const std::function<void(std::size_t)>& task) override {
    task_ = &task;
    count_ = count;
    start_.arrive_and_wait();
    share(0);
    done_.arrive_and_wait();
    if (std::exception_ptr error = std::exchange(error_, nullptr)) {
      std::rethrow_exception(error);
    }
  }

 private:
  void share(unsigned t) {
    for (std::size_t i = t; i < count_; i += threads_) {
      try {
        (*task_)(i);
      } catch (...) {
        const std::scoped_lock lock(errorMutex_);
        if (!error_) {
          error_ = std::current_exception();
        }
      }
    }
  }

  unsigned threads_;
  std::barrier<> start_;
  std::barrier<> done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::mutex errorMutex_;
  std::exception_ptr error_;
  std::vector<std::jthread> workers_;  // last member: joined before the state above is gone
};

// One tick on the barrier runner, with as many threads as the program's pool has.
void BM_StepOnBarrier(benchmark::State& state) {
  const unsigned threads = skarde::poolThreads(skarde::availableThreads());
  skarde::Simulation sim = skarde::NewSimulation(std::make_unique<BarrierRunner>(threads));
  for (auto _ : state) {
    sim.step();
  }
  benchmark::DoNotOptimize(sim.Processes()[0].Ticks);
}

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
BENCHMARK(BM_StepOnBarrier)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolStartStop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFlooded)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
