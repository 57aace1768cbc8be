// The built program, run as a user runs it, against the expected transcript.
#include <gtest/gtest.h>

#include <string>

#include "brenlow/walkthrough.hpp"
#include "program_run.hpp"

namespace {

using testing_support::captureOutput;
using testing_support::firstDifference;
using testing_support::readFile;
using testing_support::runProgram;

const std::string& expected() {
  static const std::string text = readFile(BRENLOW_EXPECTED);
  return text;
}

TEST(Transcript, ProgramPrintsTheWalkthroughByteForByte) {
  const auto run = runProgram(BRENLOW_PROGRAM);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(firstDifference(expected(), run.out), "");
}

TEST(Transcript, ArgumentsAndEnvironmentChangeNothing) {
  const auto run =
      runProgram(BRENLOW_PROGRAM,
                 {.args = {"--help", "-v", "rooms=7", ""},
                  .extraEnv = {"LANG=xx_XX.UTF-8", "LC_ALL=de_DE.UTF-8", "BRENLOW=1", "ROOMS=3"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(firstDifference(expected(), run.out), "");
}

TEST(Transcript, LibraryWalkthroughMatchesTooAndRepeats) {
  const auto print = [](std::FILE* out) { brenlow::runWalkthrough(out); };
  EXPECT_EQ(firstDifference(expected(), captureOutput(print)), "");
  EXPECT_EQ(firstDifference(expected(), captureOutput(print)), "");
}

}  // namespace
