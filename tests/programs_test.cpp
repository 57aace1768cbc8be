// Both built programs, run as a user runs them: byte-exact transcripts, indifference to
// arguments and environment, and hostile standard output, where they finish their script, say
// nothing on standard error and exit 0 whatever happens to their writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "program_run.hpp"
#include "workload.hpp"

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

// Whether the programs under test are built with a sanitizer (as this test is).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The processor whose emulator (qemu-user, through binfmt_misc) runs the programs under test,
// or "" when they run natively.
#ifdef BRENLOW_SKARDE_EMULATED
constexpr std::string_view kEmulated = BRENLOW_SKARDE_EMULATED;
#else
constexpr std::string_view kEmulated;
#endif

// The full path of a program on the PATH, or "" when there is none.
std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::string::size_type start = 0;
  while (start <= dirs.size()) {
    const auto end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

// A resource the system refuses the program.
enum class Refusal {
  Threads,       // no thread beyond the first: RLIMIT_NPROC of 1, for an unprivileged user
  AddressSpace,  // 6 MiB of address space: a thread's default stack cannot be mapped
};

void PrintTo(Refusal r, std::ostream* os) {
  *os << (r == Refusal::Threads ? "threads" : "address_space");
}

class RefusedResources : public ::testing::TestWithParam<std::tuple<Program, Refusal>> {};

// With fewer threads, or none, the programs print the same transcript: the tick tasks are
// independent, so the caller runs whatever no worker could.
TEST_P(RefusedResources, SameTranscriptExitZeroNothingOnStderr) {
  if (kSanitized) {
    GTEST_SKIP() << "a sanitizer's runtime needs far more address space and threads than this";
  }
  if (!kEmulated.empty()) {
    GTEST_SKIP() << "the programs run under qemu-" << kEmulated
                 << ", which itself needs a thread and more than 6 MiB of address space";
  }
  const auto& [program, refusal] = GetParam();
  ProgramRun run;
  if (refusal == Refusal::AddressSpace) {
    run = runProgram("/bin/sh", {.args = {"-c", "ulimit -v 6144 && exec \"$0\"", program.path}});
  } else {
    const std::string prlimit = onPath("prlimit");
    const std::string setpriv = onPath("setpriv");
    if (prlimit.empty() || setpriv.empty()) {
      GTEST_SKIP() << "prlimit or setpriv (util-linux) is missing: cannot refuse threads";
    }
    // The limit binds only an unprivileged user: root is exempt from RLIMIT_NPROC.
    std::vector<std::string> args{"--nproc=1:1"};
    if (::geteuid() == 0) {
      const std::vector<std::string> nobody{setpriv, "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};
      std::vector<std::string> probe(nobody.begin() + 1, nobody.end());
      probe.insert(probe.end(), {"test", "-x", program.path});
      if (runProgram(setpriv, {.args = probe}).exitCode != 0) {
        GTEST_SKIP() << "the user nobody (65534) cannot run " << program.path;
      }
      args.insert(args.end(), nobody.begin(), nobody.end());
    }
    args.emplace_back(program.path);
    run = runProgram(prlimit, {.args = args});
  }
  EXPECT_EQ(run.termSignal, 0) << "killed by signal " << run.termSignal;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(firstDifference(readFile(program.expected), run.out), "");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, RefusedResources,
                         ::testing::Combine(::testing::ValuesIn(kPrograms),
                                            ::testing::Values(Refusal::Threads,
                                                              Refusal::AddressSpace)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) + "_" +
                                  ::testing::PrintToString(std::get<1>(row.param));
                         });

// Each report leaves in one write system call, whatever its length: the programs buffer it
// whole and flush it at exit. Counted by strace, where it is installed.
TEST(SingleWrite, EachReportLeavesInOneWrite) {
  if (kSanitized) {
    GTEST_SKIP() << "a sanitizer's runtime writes on its own account";
  }
  const std::string strace = onPath("strace");
  if (strace.empty()) {
    GTEST_SKIP() << "strace is missing";
  }
  for (const Program& program : kPrograms) {
    char log[] = "/tmp/single-write-XXXXXX";
    const int fd = ::mkstemp(log);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const ProgramRun run = runProgram(
        strace, {.args = {"-f", "-qq", "-e", "trace=write,writev,pwrite64,pwritev,pwritev2", "-e",
                          "signal=none", "-o", log, program.path}});
    const std::string calls = readFile(log);
    ::unlink(log);
    ASSERT_EQ(run.exitCode, 0) << program.name << ": " << run.err;
    EXPECT_EQ(firstDifference(readFile(program.expected), run.out), "") << program.name;
    // strace writes one line per call (it shortens the data it shows).
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1)
        << program.name << " made these write calls:\n"
        << calls;
  }
}

// Hundreds of consecutive runs, some of them two at a time so that the machine is busy and the
// tick tasks are scheduled differently, must all print the same transcript.
TEST(Repeatability, SkardeTranscriptIdenticalAcrossRepeatedRuns) {
  // 500 runs natively; fewer under an emulator, where each one costs far more.
  constexpr int kRuns =
      static_cast<int>(std::max<std::size_t>(testing_support::scaledWork(500), 5));
  constexpr int kPaired = kRuns / 5 * 2;  // the last two fifths, two at a time
  const std::string expected = readFile(kPrograms[1].expected);
  int runs = 0;
  const auto check = [&expected](const ProgramRun& run, int index) {
    ASSERT_EQ(run.exitCode, 0) << "run " << index;
    ASSERT_EQ(run.err, "") << "run " << index;
    ASSERT_EQ(firstDifference(expected, run.out), "") << "run " << index;
  };
  for (; runs < kRuns - kPaired; ++runs) {
    ASSERT_NO_FATAL_FAILURE(check(runProgram(SKARDE_PROGRAM), runs));
  }
  while (runs < kRuns) {
    ProgramRun other;
    std::thread second([&other] { other = runProgram(SKARDE_PROGRAM); });
    const ProgramRun first = runProgram(SKARDE_PROGRAM);
    second.join();
    ASSERT_NO_FATAL_FAILURE(check(first, runs++));
    ASSERT_NO_FATAL_FAILURE(check(other, runs++));
  }
  std::printf("[repeat] %d runs of skarde, %d of them two at a time, all identical\n", runs,
              kPaired);
}

}  // namespace
