// The scenario, driven through the library, against the expected transcript. The built program
// itself is checked with the other program in tests/.
#include <gtest/gtest.h>

#include <string>

#include "program_run.hpp"
#include "skarde/scenario.hpp"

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
