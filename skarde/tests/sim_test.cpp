// The tick engine: concurrency of the task runner, lockstep ticks and the trace line.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "program_run.hpp"
#include "skarde/sim.hpp"

namespace skarde {
namespace {

using testing_support::captureOutput;

// Splits captured text into its lines, newlines dropped.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

std::string runTicks(Simulation& sim, std::int64_t ticks, std::string_view phase) {
  return captureOutput([&](std::FILE* out) { sim.Run(out, ticks, phase); });
}

TEST(WorkerPool, RunsTasksConcurrentlyOnItsThreadsAndTheCaller) {
  // Each task waits at a barrier for all the others: unless a worker and the caller run them at
  // the same time, this hangs.
  constexpr unsigned kThreads = 3;
  WorkerPool pool(kThreads);
  ASSERT_EQ(pool.workers(), kThreads - 1);
  std::barrier meet(kThreads);
  std::vector<int> written(kThreads, 0);
  pool.runAll(kThreads, [&](std::size_t i) {
    meet.arrive_and_wait();
    written[i] = static_cast<int>(i) + 1;
  });
  EXPECT_EQ(written, (std::vector<int>{1, 2, 3})) << "every write is visible after the wait";
}

TEST(WorkerPool, EveryTaskOfEveryBatchRunsExactlyOnce) {
  WorkerPool pool(4);
  std::vector<std::atomic<int>> hits(9);
  for (std::size_t batch = 0; batch < 2000; ++batch) {
    const std::size_t count = batch % hits.size();
    pool.runAll(count, [&](std::size_t i) { hits[i].fetch_add(1, std::memory_order_relaxed); });
  }
  for (std::size_t i = 0; i < hits.size(); ++i) {
    // Index i runs in every batch whose count is above i.
    std::size_t expected = 0;
    for (std::size_t batch = 0; batch < 2000; ++batch) {
      expected += batch % hits.size() > i ? 1U : 0U;
    }
    EXPECT_EQ(hits[i].load(), static_cast<int>(expected)) << "index " << i;
  }
}

TEST(WorkerPool, ReturnsOnlyAfterSlowTasksFinish) {
  WorkerPool pool(2);
  std::atomic<int> finished{0};
  pool.runAll(3, [&](std::size_t i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * (i + 1)));
    finished.fetch_add(1);
  });
  EXPECT_EQ(finished.load(), 3);
  pool.runAll(0, [&](std::size_t) { finished.fetch_add(1); });
  EXPECT_EQ(finished.load(), 3) << "an empty batch returns at once";
}

TEST(WorkerPool, CallerAloneStillRunsEverything) {
  WorkerPool pool(0);
  EXPECT_EQ(pool.workers(), 0U);
  std::vector<int> ran(4, 0);
  pool.runAll(4, [&](std::size_t i) { ran[i] = 1; });
  EXPECT_EQ(ran, (std::vector<int>{1, 1, 1, 1}));
}

TEST(WorkerPool, ShutsDownWhetherOrNotItWasUsed) {
  { WorkerPool idle(4); }
  WorkerPool used(3);
  used.runAll(2, [](std::size_t) {});
  SUCCEED() << "both pools joined their workers without hanging";
}

// A task that throws on the calling thread must not let runAll return while a worker is still
// running other tasks of the batch (they use the caller's task object). Tasks throw only on the
// caller: an exception on a worker thread would end the process.
TEST(WorkerPool, WaitsForTheWorkersBeforeRethrowingOnTheCaller) {
  WorkerPool pool(2);
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> callerStarted{false};
  std::atomic<int> finished{0};
  const auto task = [&](std::size_t) {
    if (std::this_thread::get_id() == caller) {
      callerStarted = true;
      throw std::runtime_error("failed on the caller");
    }
    // Hold the worker until the caller has a task of its own, so one surely throws.
    while (!callerStarted) {
      std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finished.fetch_add(1);
  };
  EXPECT_THROW(pool.runAll(4, task), std::runtime_error);
  EXPECT_EQ(finished.load(), 3) << "the worker ran every task the caller did not";
}

// Runs the batch in order on the calling thread and counts what it was asked to do.
class CountingRunner final : public TaskRunner {
 public:
  explicit CountingRunner(std::vector<std::size_t>& batches) : batches_(batches) {}
  void runAll(std::size_t count, const std::function<void(std::size_t)>& task) override {
    batches_.push_back(count);
    for (std::size_t i = 0; i < count; ++i) {
      task(i);
    }
  }

 private:
  std::vector<std::size_t>& batches_;
};

TEST(Simulation, EveryTickRunsOneTaskPerProcess) {
  std::vector<std::size_t> batches;
  Simulation sim = NewSimulation(std::make_unique<CountingRunner>(batches));
  runTicks(sim, 3, "normal");
  EXPECT_EQ(batches, (std::vector<std::size_t>{4, 4, 4}));
}

TEST(Simulation, RosterAndDomain) {
  const Simulation sim = NewSimulation();
  const auto ps = sim.Processes();
  const char* names[] = {"varn (caster)", "worker-a", "worker-b", "worker-c"};
  const std::int64_t budgets[] = {100, 100, 120, 80};
  const std::int64_t inflows[] = {80, 80, 90, 60};
  for (std::size_t i = 0; i < ps.size(); ++i) {
    EXPECT_EQ(ps[i].ID, static_cast<std::int64_t>(i));
    EXPECT_EQ(ps[i].Name, names[i]);
    EXPECT_EQ(ps[i].AttentionBudget, budgets[i]);
    EXPECT_EQ(ps[i].UsefulInflow, inflows[i]);
    EXPECT_EQ(ps[i].IsCaster, i == 0);
  }
  EXPECT_EQ(&sim.Domain().Caster(), &ps[0]);
  ASSERT_EQ(sim.Domain().Victims().size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(&sim.Domain().Victims()[i].get(), &ps[i + 1]);
  }
  EXPECT_EQ(sim.Domain().FloodPerTick(), 120000);
}

TEST(Simulation, ClosedDomainTraceLine) {
  Simulation sim = NewSimulation();
  const auto trace = lines(runTicks(sim, 1, "normal"));
  ASSERT_EQ(trace.size(), 1U);
  EXPECT_EQ(trace[0],
            "[t=01 normal    ] "
            "* varn (caster) work=80    q=0      ovf=0         | "
            "  worker-a      work=80    q=0      ovf=0         | "
            "  worker-b      work=90    q=0      ovf=0         | "
            "  worker-c      work=60    q=0      ovf=0         | ");
}

TEST(Simulation, OpenDomainTagsVictimsAndFloodsThem) {
  Simulation sim = NewSimulation();
  captureOutput([&](std::FILE* out) { sim.Domain().Expand(out); });
  const auto trace = lines(runTicks(sim, 2, "SKARDE"));
  ASSERT_EQ(trace.size(), 2U);
  EXPECT_EQ(trace[1],
            "[t=02 SKARDE    ] "
            "* varn (caster) work=160   q=0      ovf=0         | "
            "! worker-a      work=0     q=9900   ovf=229900    | "
            "! worker-b      work=0     q=9880   ovf=229880    | "
            "! worker-c      work=0     q=9920   ovf=229920    | ");
}

TEST(Simulation, TicksStayInLockstepAcrossRuns) {
  Simulation sim = NewSimulation();
  runTicks(sim, 3, "a");
  runTicks(sim, 0, "none");
  runTicks(sim, -5, "none");
  const auto trace = lines(runTicks(sim, 2, "b"));
  for (const Process& p : sim.Processes()) {
    EXPECT_EQ(p.Ticks, 5) << p.Name;
  }
  ASSERT_EQ(trace.size(), 2U);
  EXPECT_EQ(trace[0].substr(0, 18), "[t=04 b         ] ");
}

TEST(Simulation, TickNumbersPastNinetyNineWidenTheField) {
  Simulation sim = NewSimulation();
  const auto trace = lines(runTicks(sim, 100, "recover"));
  ASSERT_EQ(trace.size(), 100U);
  EXPECT_EQ(trace[8].substr(0, 18), "[t=09 recover   ] ");
  EXPECT_EQ(trace[99].substr(0, 19), "[t=100 recover   ] ");
  EXPECT_EQ(trace[99].substr(19, 30), "* varn (caster) work=8000  q=0");
}

TEST(Simulation, LongPhaseLabelsAreNotCut) {
  Simulation sim = NewSimulation();
  EXPECT_EQ(runTicks(sim, 1, "a-long-phase-label").substr(0, 26), "[t=01 a-long-phase-label] ");
}

}  // namespace
}  // namespace skarde
