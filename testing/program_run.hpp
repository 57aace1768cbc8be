#pragma once

#include <cstdio>
#include <functional>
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

// Runs `path` with `args` (argv[0] is the path) in this process's environment plus the
// "NAME=value" entries of `extraEnv`, standard input from /dev/null, capturing both output
// streams, and waits for it to finish.
ProgramRun runProgram(const std::string& path, const std::vector<std::string>& args = {},
                      const std::vector<std::string>& extraEnv = {});

// Everything `print` writes to the stream it is handed.
std::string captureOutput(const std::function<void(std::FILE*)>& print);

// The whole content of a file, byte for byte. Throws when it cannot be read.
std::string readFile(const std::string& path);

// Empty when both texts are equal; otherwise names the first differing line (1-based) and
// shows both versions of it, with a note when one text is a prefix of the other.
std::string firstDifference(const std::string& expected, const std::string& actual);

}  // namespace testing_support
