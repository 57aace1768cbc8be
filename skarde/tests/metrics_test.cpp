// Phase metrics: snapshots, differences and the throughput table.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "skarde/metrics.hpp"

namespace skarde {
namespace {

using testing_support::captureOutput;

// Advances the simulation and throws away the trace that Run writes, so only the counters change
// for the test to read.
void quietly(Simulation& sim, std::int64_t ticks) {
  captureOutput([&](std::FILE* out) { sim.Run(out, ticks, "x"); });
}

// With the domain closed each process works off its full inflow: two ticks give 2 * 80, 2 * 80, 2
// * 90 and 2 * 60.
TEST(Snapshot, HoldsUsefulWorkByProcessId) {
  Simulation sim = NewSimulation();
  quietly(sim, 2);
  EXPECT_EQ(snapshot(sim), (phaseSnapshot{{0, 160}, {1, 160}, {2, 180}, {3, 120}}));
}

// Worker-b has done 540 after six ticks; taking off the 180 in the snapshot leaves 360, or 90 a
// tick over 4 ticks.
TEST(MeasurePhase, SubtractsTheSnapshotAndKeepsRosterOrder) {
  Simulation sim = NewSimulation();
  quietly(sim, 2);
  const phaseSnapshot before = snapshot(sim);
  quietly(sim, 4);
  const auto results = measurePhase(sim, before, 4);
  ASSERT_EQ(results.size(), 4U);
  EXPECT_EQ(results[0].Name, "varn (caster)");
  EXPECT_EQ(results[0].Role, "caster");
  EXPECT_EQ(results[2].Name, "worker-b");
  EXPECT_EQ(results[2].Role, "victim");
  EXPECT_EQ(results[2].WorkInPhase, 360);
  EXPECT_EQ(results[2].Ticks, 4);
  EXPECT_DOUBLE_EQ(results[2].WorkPerTick, 90.0);
  EXPECT_EQ(results[2].BudgetPerTick, 120);
}

// The snapshot knows only id 1: the caster keeps its whole 3 * 80 = 240, while worker-a gets 240 -
// 100 = 140.
TEST(MeasurePhase, MissingIdsCountAsZero) {
  Simulation sim = NewSimulation();
  quietly(sim, 3);
  const auto fromNothing = measurePhase(sim, phaseSnapshot{{1, 100}}, 3);
  EXPECT_EQ(fromNothing[0].WorkInPhase, 240);
  EXPECT_EQ(fromNothing[1].WorkInPhase, 140);
}

// One phase length and the caster figures expected for it. `what` also becomes the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct PhaseLengthCase {
  std::string what;
  std::int64_t ticks;
  std::int64_t casterWork;  // the caster does 80 a tick
  double casterPerTick;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type; without it a failure would print the raw bytes of the struct.
void PrintTo(const PhaseLengthCase& c, std::ostream* os) {
  *os << c.what;
}

class PhaseLength : public ::testing::TestWithParam<PhaseLengthCase> {};

TEST_P(PhaseLength, RateIsWorkOverTicksAndAnEmptyPhaseHasNone) {
  const PhaseLengthCase& c = GetParam();
  Simulation sim = NewSimulation();
  // These ticks give the caster 160 units before the snapshot, which would inflate the result if
  // they were not subtracted.
  quietly(sim, 2);
  const phaseSnapshot before = snapshot(sim);
  quietly(sim, c.ticks);
  const auto results = measurePhase(sim, before, c.ticks);
  EXPECT_EQ(results[0].WorkInPhase, c.casterWork);
  EXPECT_EQ(results[0].Ticks, c.ticks);
  // With zero ticks the rate must be exactly 0.0; a plain 0.0 / 0 would be NaN and fail this
  // comparison.
  EXPECT_DOUBLE_EQ(results[0].WorkPerTick, c.casterPerTick);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhaseLength,
                         ::testing::Values(PhaseLengthCase{"no_ticks_no_division", 0, 0, 0.0},
                                           PhaseLengthCase{"exactly_one_tick", 1, 80, 80.0},
                                           PhaseLengthCase{"several_ticks", 4, 320, 80.0}),
                         [](const auto& row) { return row.param.what; });

// The 21-character name overruns its 15-column field and pushes the rest of its row to the right
// instead of being cut. The blanks before each newline are padding of the last column and belong
// to the expected bytes.
TEST(PrintPhaseTable, ExactBytesIdleRowsAndLongNames) {
  const std::vector<PhaseResult> results{
      {"varn (caster)", "caster", 640, 8, 80.0, 100},
      {"worker-a", "victim", 0, 8, 0.0, 100},
      {"a-name-longer-than-15", "victim", 7, 2, 3.5, 80},
  };
  EXPECT_EQ(captureOutput(
                [&](std::FILE* out) { printPhaseTable(out, "Phase 2 (Skarde open)", results); }),
            "\n=== Throughput: Phase 2 (Skarde open) ===\n"
            "process         role     work/tick    work(total)    budget/tick \n"
            "-------------------------------------------------------------------\n"
            "varn (caster)   caster   80.0         640            100         \n"
            "worker-a        victim   0.0          0              100         \n"
            "a-name-longer-than-15 victim   3.5          7              80          \n");
}

}  // namespace
}  // namespace skarde
