// The walkthrough, driven through the library, against the expected transcript. The built
// program itself is checked with the other program in tests/.
#include <gtest/gtest.h>

#include <string>

#include "brenlow/walkthrough.hpp"
#include "program_run.hpp"

namespace {

using testing_support::captureOutput;
using testing_support::firstDifference;
using testing_support::readFile;

const std::string& expected() {
  static const std::string text = readFile(BRENLOW_EXPECTED);
  return text;
}

TEST(Transcript, LibraryWalkthroughMatchesTooAndRepeats) {
  const auto print = [](std::FILE* out) { brenlow::runWalkthrough(out); };
  EXPECT_EQ(firstDifference(expected(), captureOutput(print)), "");
  EXPECT_EQ(firstDifference(expected(), captureOutput(print)), "");
}

}  // namespace
