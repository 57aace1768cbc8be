// Both built programs, run as a user runs them: byte-exact transcripts, indifference to
// arguments and environment, and hostile standard output, where they finish their script, say
// nothing on standard error and exit 0 whatever happens to their writes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "program_run.hpp"

namespace {

using testing_support::firstDifference;
using testing_support::ProgramRun;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::Stdout;

struct Program {
  const char* name;
  const char* path;
  const char* expected;  // the expected transcript's file
};

const Program kPrograms[] = {{"brenlow", BRENLOW_PROGRAM, BRENLOW_EXPECTED},
                             {"skarde", SKARDE_PROGRAM, SKARDE_EXPECTED}};

void PrintTo(const Program& p, std::ostream* os) {
  *os << p.name;
}

class Transcript : public ::testing::TestWithParam<Program> {};

TEST_P(Transcript, ProgramPrintsItByteForByte) {
  const ProgramRun run = runProgram(GetParam().path);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(firstDifference(readFile(GetParam().expected), run.out), "");
}

TEST_P(Transcript, ArgumentsAndEnvironmentChangeNothing) {
  const ProgramRun run = runProgram(
      GetParam().path, {.args = {"--help", "-v", "--ticks=99", "rooms=7", ""},
                        .extraEnv = {"LANG=xx_XX.UTF-8", "LC_ALL=tr_TR.UTF-8", "BRENLOW=1",
                                     "SKARDE=1", "QUEUE_CAP=5", "POSIXLY_CORRECT=1"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(firstDifference(readFile(GetParam().expected), run.out), "");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Transcript, ::testing::ValuesIn(kPrograms),
                         [](const auto& row) { return std::string(row.param.name); });

class HostileOutput : public ::testing::TestWithParam<std::tuple<Program, Stdout>> {};

TEST_P(HostileOutput, ExitsZeroSilently) {
  const auto& [program, out] = GetParam();
  const ProgramRun run = runProgram(program.path, {.out = out});
  EXPECT_EQ(run.termSignal, 0) << "killed by signal " << run.termSignal;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

using testing_support::conditionName;

INSTANTIATE_TEST_SUITE_P(BothPrograms, HostileOutput,
                         ::testing::Combine(::testing::ValuesIn(kPrograms),
                                            ::testing::Values(Stdout::DevFull, Stdout::Closed,
                                                              Stdout::BrokenPipe)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) + "_" +
                                  conditionName(std::get<1>(row.param));
                         });

// Hundreds of consecutive runs, some of them two at a time so that the machine is busy and the
// tick tasks are scheduled differently, must all print the same transcript.
TEST(Repeatability, SkardeTranscriptIdenticalAcross500Runs) {
  const std::string expected = readFile(kPrograms[1].expected);
  int runs = 0;
  const auto check = [&expected](const ProgramRun& run, int index) {
    ASSERT_EQ(run.exitCode, 0) << "run " << index;
    ASSERT_EQ(run.err, "") << "run " << index;
    ASSERT_EQ(firstDifference(expected, run.out), "") << "run " << index;
  };
  for (; runs < 300; ++runs) {
    ASSERT_NO_FATAL_FAILURE(check(runProgram(SKARDE_PROGRAM), runs));
  }
  while (runs < 500) {
    ProgramRun other;
    std::thread second([&other] { other = runProgram(SKARDE_PROGRAM); });
    const ProgramRun first = runProgram(SKARDE_PROGRAM);
    second.join();
    ASSERT_NO_FATAL_FAILURE(check(first, runs++));
    ASSERT_NO_FATAL_FAILURE(check(other, runs++));
  }
  std::printf("[repeat] %d runs of skarde, 200 of them two at a time, all identical\n", runs);
}

}  // namespace
