// The scenario, driven through the library, against the expected transcript. The built program
// itself is checked with the other program in tests/.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program_run.hpp"
#include "skarde/scenario.hpp"
#include "skarde/serial_runner.hpp"

namespace {

using testing_support::captureOutput;
using testing_support::firstDifference;
using testing_support::readFile;

const std::string& expected() {
  static const std::string text = readFile(SKARDE_EXPECTED);
  return text;
}

// Tasks may run in any order or in parallel; the transcript must not depend on it.
TEST(Transcript, ScenarioIsTheSameEveryTimeInOneProcess) {
  for (int run = 0; run < 100; ++run) {
    const std::string out = captureOutput([](std::FILE* f) { skarde::runScenario(f); });
    ASSERT_EQ(firstDifference(expected(), out), "") << "run " << run;
  }
}

// On one thread, as a build without threads runs it: the same bytes, and the observer is told
// of every tick, in order, with its phase, after its trace line.
TEST(Transcript, OnASerialRunnerWithAnObserverTheSameBytesAndEveryTick) {
  skarde::Simulation sim = skarde::NewSimulation(std::make_unique<skarde::SerialRunner>());
  std::vector<std::string> seen;
  const std::string out = captureOutput([&](std::FILE* f) {
    skarde::runScenario(f, sim, [&](const skarde::Simulation& s, std::string_view phase) {
      std::fflush(f);
      seen.push_back(std::to_string(s.Processes().front().Ticks) + " " + std::string(phase));
    });
  });
  EXPECT_EQ(firstDifference(expected(), out), "");
  std::vector<std::string> ticks;
  for (int t = 1; t <= 19; ++t) {
    ticks.push_back(std::to_string(t) + (t <= 5 ? " normal" : t <= 13 ? " SKARDE" : " recover"));
  }
  EXPECT_EQ(seen, ticks);
}

// The tables a caller is told of are the ones printed: titled as printed, row for row.
TEST(Transcript, EachPhaseTableIsToldAsItIsPrinted) {
  skarde::Simulation sim = skarde::NewSimulation(std::make_unique<skarde::SerialRunner>());
  std::vector<std::string> titles;
  std::vector<std::string> tables;
  captureOutput([&](std::FILE* f) {
    skarde::runScenario(
        f, sim, {}, [&](std::string_view title, std::span<const skarde::PhaseResult> rows) {
          titles.emplace_back(title);
          tables.push_back(
              captureOutput([&](std::FILE* t) { skarde::printPhaseTable(t, title, rows); }));
          EXPECT_EQ(rows.size(), 4U);
        });
  });
  EXPECT_EQ(titles, (std::vector<std::string>{"Phase 1 (normal)", "Phase 2 (Skarde open)",
                                              "Phase 3 (recovery)"}));
  std::string printed;
  for (const std::string& table : tables) {
    printed += table;
  }
  EXPECT_NE(expected().find(printed), std::string::npos) << printed;
}

TEST(PrintSummary, FreshSimulationShowsNothingInjected) {
  const skarde::Simulation sim = skarde::NewSimulation();
  EXPECT_EQ(captureOutput([&](std::FILE* out) { skarde::printSummary(out, sim); }),
            "\n=== Virtual flood accounting (nothing was actually allocated) ===\n"
            "process         virt-injected    queue-capped   overflow    \n"
            "-------------------------------------------------------------------\n"
            "varn (caster)   0                0              0           \n"
            "worker-a        0                0              0           \n"
            "worker-b        0                0              0           \n"
            "worker-c        0                0              0           \n"
            "\nQueue cap per process: 10000 units. Everything above the cap is counted\n"
            "as overflow (a number), so the model never holds 'infinity' in memory.\n");
}

}  // namespace
