// The tick engine: concurrency of the task runner, lockstep ticks and the trace line.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "deadline.hpp"
#include "program_run.hpp"
#include "skarde/serial_runner.hpp"
#include "skarde/sim.hpp"
#include "skarde/tasks.hpp"
#include "workload.hpp"

namespace skarde {
namespace {

using testing_support::captureOutput;
using testing_support::mustReturnWithin;

// How long any pool operation may take before the test counts it as hung.
constexpr std::chrono::seconds kDeadline{20};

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

// Starts workers as the system would, until `lent` have started; then refuses, as
// pthread_create does when a process may have no more threads.
WorkerPool::StartWorker lendThreads(unsigned lent) {
  return [lent, started = 0U](std::function<void(std::stop_token)> body) mutable {
    if (started == lent) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "thread refused");
    }
    ++started;
    return std::jthread(std::move(body));
  };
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
  mustReturnWithin(kDeadline, "tasks that meet at a barrier", [&] {
    pool.runAll(kThreads, [&](std::size_t i) {
      meet.arrive_and_wait();
      written[i] = static_cast<int>(i) + 1;
    });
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

TEST(WorkerPool, KeepsTheWorkersItStartedWhenTheSystemRefusesMore) {
  for (const unsigned lent : {0U, 1U, 2U}) {
    WorkerPool pool(4, lendThreads(lent));
    EXPECT_EQ(pool.workers(), lent);
    std::vector<std::atomic<int>> runs(64);
    mustReturnWithin(kDeadline, "a batch on a pool the system lent fewer threads", [&] {
      for (int batch = 0; batch < 50; ++batch) {
        pool.runAll(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
      }
    });
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].load(), 50) << "task " << i << ", " << lent << " workers";
    }
  }
}

// The largest count a batch holds is 2^32 - 1, on every target; only above it is a batch refused.
TEST(WorkerPool, CountsEveryBatchUpToTheLargest32BitCount) {
  constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(WorkerPool::kMaxBatch, kLargest);
  EXPECT_EQ(WorkerPool::batchSize(0), 0U);
  EXPECT_EQ(WorkerPool::batchSize(1), 1U);
  EXPECT_EQ(WorkerPool::batchSize(kLargest - 1), kLargest - 1);
  EXPECT_EQ(WorkerPool::batchSize(kLargest), kLargest);
}

// A worker that has fallen asleep is woken for every later batch, not only the first: after
// each idle spell, a batch whose two tasks can only finish together (each waits until both
// have started) still completes.
TEST(WorkerPool, WakesItsSleepingWorkersForEveryLaterBatch) {
  WorkerPool pool(2);
  ASSERT_EQ(pool.workers(), 1U);
  for (int batch = 0; batch < 5; ++batch) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time to fall asleep
    std::atomic<int> started{0};
    mustReturnWithin(kDeadline, "a batch after an idle spell", [&] {
      pool.runAll(2, [&started](std::size_t) {
        started.fetch_add(1);
        while (started.load() < 2) {
          std::this_thread::yield();
        }
      });
    });
    EXPECT_EQ(started.load(), 2) << "batch " << batch;
  }
}

// Runs a batch of `tasks` tasks on `pool` that can only finish together: each waits until all
// have started, so the batch completes only if every thread of the pool takes one. `first` runs
// once, in the first task to start.
template <class First>
void runTogether(WorkerPool& pool, std::size_t tasks, First first) {
  std::atomic<std::size_t> started{0};
  pool.runAll(tasks, [&](std::size_t) {
    if (started.fetch_add(1) == 0) {
      first();
    }
    while (started.load() < tasks) {
      std::this_thread::yield();
    }
  });
}

// A worker that was not yet asleep, nor even running, when a batch was published still takes
// part in it: here the worker's thread starts only once the first task runs, so it can only
// learn of the batch from the batch number, not from being woken.
TEST(WorkerPool, AWorkerThatStartsAfterTheBatchIsPublishedTakesPartInIt) {
  std::atomic<bool> go{false};
  const auto release = [&go] {
    go.store(true);
    go.notify_all();
  };
  const WorkerPool::StartWorker heldBack = [&go](std::function<void(std::stop_token)> body) {
    return std::jthread([&go, body = std::move(body)](const std::stop_token& stopping) {
      go.wait(false);
      body(stopping);
    });
  };
  WorkerPool pool(2, heldBack);
  // Whatever happens below, the worker is let go before the pool joins it.
  struct LetGo {
    decltype(release)& let;
    ~LetGo() { let(); }
  } const letGo{release};
  ASSERT_EQ(pool.workers(), 1U);
  mustReturnWithin(kDeadline, "a batch the worker joins late",
                   [&] { runTogether(pool, 2, release); });
}

// Batches back to back: a worker finishing one batch is often still awake, not yet asleep,
// when the next is published, and must see it by its number. Every batch needs every thread.
TEST(WorkerPool, BackToBackBatchesThatNeedEveryThreadAllComplete) {
  for (const unsigned threads : {2U, 4U}) {
    WorkerPool pool(threads);
    ASSERT_EQ(pool.workers(), threads - 1);
    mustReturnWithin(kDeadline, "back-to-back batches that need every thread", [&] {
      // 2000 batches natively; under an emulator, where each handover costs far more, fewer.
      for (std::size_t batch = 0; batch < testing_support::scaledWork(2000); ++batch) {
        runTogether(pool, threads, [] {});
      }
    });
  }
}

TEST(WorkerPool, RefusesABatchTooLargeToCountAndRunsTheNextOne) {
  constexpr std::uint64_t kTooMany = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
  if (std::uint64_t{std::numeric_limits<std::size_t>::max()} < kTooMany) {
    GTEST_SKIP() << "size_t has " << std::numeric_limits<std::size_t>::digits
                 << " bits here: every count it can hold fits in a batch";
  }
  WorkerPool pool(2);
  std::atomic<std::uint64_t> ran{0};
  const auto count = [&](std::size_t) { ran.fetch_add(1); };
  const auto tooMany = static_cast<std::size_t>(kTooMany);
  EXPECT_THROW(pool.runAll(tooMany, count), std::length_error);
  EXPECT_THROW(pool.runAll(std::numeric_limits<std::size_t>::max(), count), std::length_error);
  EXPECT_EQ(ran.load(), 0U) << "a refused batch runs no task";
  mustReturnWithin(kDeadline, "the batch after a refused one", [&] { pool.runAll(5, count); });
  EXPECT_EQ(ran.load(), 5U);
}

// The runner of a build without threads: every task once, in order, on the calling thread, and
// the first exception rethrown only after the last task ran.
TEST(SerialRunner, RunsEveryTaskInOrderAndRethrowsTheFirstErrorAfterTheLast) {
  SerialRunner runner;
  const auto caller = std::this_thread::get_id();
  std::vector<std::size_t> ran;
  runner.runAll(4, [&](std::size_t i) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    ran.push_back(i);
  });
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));
  ran.clear();
  try {
    runner.runAll(4, [&](std::size_t i) {
      ran.push_back(i);
      if (i % 2 == 1) {
        throw std::runtime_error("task " + std::to_string(i));
      }
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 1");
  }
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));
  runner.runAll(0, [&](std::size_t) { ADD_FAILURE() << "an empty batch runs nothing"; });
}

// CPU time this whole process has used, user and system.
std::chrono::nanoseconds processCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The waits sleep (after a brief spin): an idle worker, and a caller waiting for a worker's long
// task, leave the CPU to others. A spinning pool would burn a whole core in each case.
TEST(WorkerPool, IdleWorkersAndAWaitingCallerDoNotSpin) {
  using namespace std::chrono_literals;
  WorkerPool pool(4);
  ASSERT_GT(pool.workers(), 0U);
  const auto idleFrom = processCpuTime();
  std::this_thread::sleep_for(300ms);
  const auto idle = processCpuTime() - idleFrom;
  EXPECT_LT(idle, 60ms) << "three idle workers used " << idle.count() << " ns of CPU in 300 ms";

  // A worker takes a task that sleeps for a long time; the caller's own task returns at once,
  // so the caller waits in runAll for all of that time.
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> sleeping{false};
  std::chrono::nanoseconds waiting{-1};
  mustReturnWithin(kDeadline, "a batch with one long task", [&] {
    pool.runAll(2, [&](std::size_t) {
      if (std::this_thread::get_id() == caller) {
        while (!sleeping) {
          std::this_thread::yield();
        }
        return;
      }
      if (sleeping.exchange(true)) {
        return;  // both tasks went to workers: one long task is enough
      }
      const auto from = processCpuTime();
      std::this_thread::sleep_for(300ms);
      waiting = processCpuTime() - from;
    });
  });
  EXPECT_GE(waiting.count(), 0);
  EXPECT_LT(waiting, 60ms) << "waiting 300 ms for a long task used " << waiting.count()
                           << " ns of CPU";
}

TEST(WorkerPool, ShutsDownWhetherOrNotItWasUsed) {
  mustReturnWithin(kDeadline, "destroying an idle and a used pool", [] {
    { WorkerPool idle(4); }
    WorkerPool used(3);
    used.runAll(2, [](std::size_t) {});
  });
}

// Which task of a batch throws.
enum class Thrower {
  None,
  CallersFirst,  // the first task the calling thread runs
  WorkersFirst,  // the first task a worker runs (the caller holds on until a worker has one)
  TaskZero,      // task 0, on whichever thread claims it
  Every,         // every task, each with its own message
};

struct ThrowCase {
  std::string what;
  unsigned threads;
  std::size_t tasks;
  Thrower thrower;
  // Workers the system lets the pool start before it refuses a thread (kAll: it never does).
  unsigned lent = kAll;

  static constexpr unsigned kAll = ~0U;
};

void PrintTo(const ThrowCase& c, std::ostream* os) {
  *os << c.what;
}

class WorkerPoolThrow : public ::testing::TestWithParam<ThrowCase> {};

// Whatever throws, and however many threads the pool has, every task still runs exactly once,
// runAll returns (in time) with the first exception, and the pool runs the next batch.
TEST_P(WorkerPoolThrow, EveryTaskRunsTheBarrierCompletesAndTheFirstErrorIsRethrown) {
  const ThrowCase& c = GetParam();
  WorkerPool pool(c.threads, lendThreads(c.lent));
  ASSERT_EQ(pool.workers(), std::min(c.threads - 1, c.lent));
  std::thread::id caller;  // the thread that calls runAll, set before the batch is published
  std::vector<std::atomic<int>> runs(c.tasks);
  std::atomic<bool> callerRan{false};
  std::atomic<bool> workerRan{false};
  std::atomic<bool> callerThrew{false};
  std::atomic<bool> workerThrew{false};
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const auto task = [&](std::size_t i) {
    runs[i].fetch_add(1);
    const bool onCaller = std::this_thread::get_id() == caller;
    (onCaller ? callerRan : workerRan) = true;
    // The thread that should throw may be slower to claim than the others: they wait for it.
    const auto waitFor = [&](const std::atomic<bool>& ran) {
      while (!ran && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
      }
    };
    if (onCaller && c.thrower == Thrower::WorkersFirst) {
      waitFor(workerRan);
    }
    if (!onCaller && c.thrower == Thrower::CallersFirst) {
      waitFor(callerRan);
    }
    bool throws = false;
    switch (c.thrower) {
      case Thrower::None:
        break;
      case Thrower::CallersFirst:
        throws = onCaller && !callerThrew.exchange(true);
        break;
      case Thrower::WorkersFirst:
        throws = !onCaller && !workerThrew.exchange(true);
        break;
      case Thrower::TaskZero:
        throws = i == 0;
        break;
      case Thrower::Every:
        throws = true;
        break;
    }
    if (throws) {
      throw std::runtime_error("task " + std::to_string(i));
    }
  };

  std::string rethrown;
  mustReturnWithin(kDeadline, "runAll with a throwing task", [&] {
    caller = std::this_thread::get_id();
    try {
      pool.runAll(c.tasks, task);
    } catch (const std::runtime_error& e) {
      rethrown = e.what();
    }
  });
  for (std::size_t i = 0; i < c.tasks; ++i) {
    EXPECT_EQ(runs[i].load(), 1) << "task " << i;
  }
  if (c.thrower == Thrower::None) {
    EXPECT_EQ(rethrown, "");
  } else if (c.thrower == Thrower::TaskZero) {
    EXPECT_EQ(rethrown, "task 0");
  } else {
    EXPECT_EQ(rethrown.rfind("task ", 0), 0U) << "rethrown: '" << rethrown << "'";
  }
  if (c.thrower == Thrower::CallersFirst) {
    EXPECT_TRUE(callerThrew) << "the caller ran a task and threw";
  }
  if (c.thrower == Thrower::WorkersFirst) {
    EXPECT_TRUE(workerThrew) << "a worker ran a task and threw";
  }

  std::vector<std::atomic<int>> after(c.tasks);
  mustReturnWithin(kDeadline, "the batch after a throw",
                   [&] { pool.runAll(c.tasks, [&](std::size_t i) { after[i].fetch_add(1); }); });
  for (std::size_t i = 0; i < c.tasks; ++i) {
    EXPECT_EQ(after[i].load(), 1) << "task " << i << " of the next batch";
  }
}

INSTANTIATE_TEST_SUITE_P(
    PoolSizes, WorkerPoolThrow,
    ::testing::Values(ThrowCase{"alone_no_throw", 1, 4, Thrower::None},
                      ThrowCase{"alone_task_zero_of_two", 1, 2, Thrower::TaskZero},
                      ThrowCase{"alone_callers_first", 1, 8, Thrower::CallersFirst},
                      ThrowCase{"alone_every_task", 1, 8, Thrower::Every},
                      ThrowCase{"two_no_throw", 2, 8, Thrower::None},
                      ThrowCase{"two_callers_first", 2, 8, Thrower::CallersFirst},
                      ThrowCase{"two_workers_first", 2, 8, Thrower::WorkersFirst},
                      ThrowCase{"two_task_zero", 2, 2, Thrower::TaskZero},
                      ThrowCase{"four_no_throw", 4, 8, Thrower::None},
                      ThrowCase{"four_callers_first", 4, 8, Thrower::CallersFirst},
                      ThrowCase{"four_workers_first", 4, 8, Thrower::WorkersFirst},
                      ThrowCase{"four_every_task", 4, 8, Thrower::Every},
                      // The system refuses the first or the second worker thread.
                      ThrowCase{"four_refused_all_no_throw", 4, 8, Thrower::None, 0},
                      ThrowCase{"four_refused_all_task_zero", 4, 8, Thrower::TaskZero, 0},
                      ThrowCase{"four_refused_all_every_task", 4, 8, Thrower::Every, 0},
                      ThrowCase{"four_lent_one_no_throw", 4, 8, Thrower::None, 1},
                      ThrowCase{"four_lent_one_callers_first", 4, 8, Thrower::CallersFirst, 1},
                      ThrowCase{"four_lent_one_workers_first", 4, 8, Thrower::WorkersFirst, 1},
                      ThrowCase{"four_lent_one_every_task", 4, 8, Thrower::Every, 1}),
    [](const auto& row) { return row.param.what; });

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

// Without a runner of its own, a simulation runs its tasks on the calling thread.
TEST(Simulation, WithoutARunnerRunsItsTasksOnTheCallingThread) {
  Simulation sim = NewSimulation(nullptr);
  ASSERT_NE(dynamic_cast<const SerialRunner*>(&sim.runner()), nullptr);
  Simulation reference = NewSimulation(std::make_unique<SerialRunner>());
  EXPECT_EQ(runTicks(sim, 2, "normal"), runTicks(reference, 2, "normal"));
}

TEST(Simulation, SizesItsPoolToTheHardwareButNeverAboveFourThreads) {
  struct Case {
    unsigned hardware;
    unsigned threads;
  };
  for (const Case c :
       {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 4}, Case{64, 4}}) {
    EXPECT_EQ(poolThreads(c.hardware), c.threads) << c.hardware << " hardware threads";
  }
  const Simulation sim = NewSimulation();
  const auto* pool = dynamic_cast<const WorkerPool*>(&sim.runner());
  ASSERT_NE(pool, nullptr) << "the default runner is a worker pool";
  EXPECT_GE(availableThreads(), 1U);
  EXPECT_LE(availableThreads(), std::max(1U, std::thread::hardware_concurrency()))
      << "the CPUs this process may use are among the machine's";
  EXPECT_EQ(pool->workers() + 1, poolThreads(availableThreads()))
      << "the caller and one worker per further CPU it may use, four threads at most";
}

// The CPUs a thread may use are its affinity mask: a thread pinned to one CPU, then to two,
// counts one, then two, whatever the machine has.
TEST(Simulation, AvailableThreadsCountsOnlyTheCpusThisThreadMayUse) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<std::size_t> cpus;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &mine)) {
      cpus.push_back(cpu);
    }
  }
  if (cpus.size() < 2) {
    GTEST_SKIP() << "this process may use one CPU only: pinning cannot narrow it";
  }
  std::vector<unsigned> counted;
  std::thread pinned([&] {
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}}) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (std::size_t i = 0; i < n; ++i) {
        CPU_SET(cpus[i], &set);
      }
      if (::sched_setaffinity(0, sizeof set, &set) != 0) {
        return;
      }
      counted.push_back(availableThreads());
    }
  });
  pinned.join();
  EXPECT_EQ(counted, (std::vector<unsigned>{1, 2}));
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
