// The built program, run as a user runs it, against the expected transcript.
#include <gtest/gtest.h>

#include <string>

#include "program_run.hpp"
#include "skarde/scenario.hpp"

namespace {

using testing_support::captureOutput;
using testing_support::firstDifference;
using testing_support::readFile;
using testing_support::runProgram;

const std::string& expected() {
  static const std::string text = readFile(SKARDE_EXPECTED);
  return text;
}

TEST(Transcript, ProgramPrintsTheScenarioByteForByte) {
  const auto run = runProgram(SKARDE_PROGRAM);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(firstDifference(expected(), run.out), "");
}

TEST(Transcript, ArgumentsAndEnvironmentChangeNothing) {
  const auto run = runProgram(
      SKARDE_PROGRAM, {.args = {"--ticks", "99", "-h", ""},
                       .extraEnv = {"LANG=C", "LC_ALL=tr_TR.UTF-8", "SKARDE=1", "QUEUE_CAP=5"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(firstDifference(expected(), run.out), "");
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
