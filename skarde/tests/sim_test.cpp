// The tick engine: concurrency of the task runner, lockstep ticks and the trace line.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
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

TEST(ThreadPerTaskRunner, StartsEveryTaskBeforeAnyHasToFinish) {
  // Each task waits at a barrier for all the others: run one after another, this would hang.
  constexpr std::size_t kTasks = 4;
  std::barrier meet(static_cast<std::ptrdiff_t>(kTasks));
  std::vector<int> written(kTasks, 0);
  ThreadPerTaskRunner runner;
  runner.runAll(kTasks, [&](std::size_t i) {
    meet.arrive_and_wait();
    written[i] = static_cast<int>(i) + 1;
  });
  EXPECT_EQ(written, (std::vector<int>{1, 2, 3, 4})) << "every write is visible after the wait";
}

TEST(ThreadPerTaskRunner, ReturnsOnlyAfterSlowTasksFinish) {
  std::atomic<int> finished{0};
  ThreadPerTaskRunner runner;
  runner.runAll(3, [&](std::size_t i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * (i + 1)));
    finished.fetch_add(1);
  });
  EXPECT_EQ(finished.load(), 3);
  runner.runAll(0, [&](std::size_t) { finished.fetch_add(1); });
  EXPECT_EQ(finished.load(), 3) << "an empty batch returns at once";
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
