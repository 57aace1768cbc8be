#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// What a finished child process left behind.
struct ProgramRun {
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
  int exitCode = -1;   // exit status, or -1 when it did not exit normally
  int termSignal = 0;  // the signal that ended it, or 0
};

// Where a child's standard output goes.
enum class Stdout {
  Capture,     // a file, read back into ProgramRun::out
  DevFull,     // /dev/full: every write fails with "no space left"
  Closed,      // no descriptor 1 at all
  BrokenPipe,  // a pipe whose reader is already gone
};

// A short name for the condition, for test names; PrintTo lets GoogleTest print it.
std::string conditionName(Stdout out);
void PrintTo(Stdout out, std::ostream* os);

struct RunOptions {
  std::vector<std::string> args{};      // after argv[0], which is the path
  std::vector<std::string> extraEnv{};  // "NAME=value", added to this process's environment
  Stdout out = Stdout::Capture;
};

// Runs `path` with standard input from /dev/null, standard error captured and standard output
// as the options say, with every signal at its default disposition and none blocked (so a
// broken pipe raises SIGPIPE unless the program ignores it), and waits for it to finish.
ProgramRun runProgram(const std::string& path, const RunOptions& options = {});

// Everything `print` writes to the stream it is handed.
std::string captureOutput(const std::function<void(std::FILE*)>& print);

// The whole content of a file, byte for byte. Throws when it cannot be read.
std::string readFile(const std::string& path);

// Empty when both texts are equal; otherwise names the first differing line (1-based) and
// shows both versions of it, with a note when one text is a prefix of the other.
std::string firstDifference(const std::string& expected, const std::string& actual);

}  // namespace testing_support
