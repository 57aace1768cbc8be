#include <csignal>
#include <cstdio>

#include "skarde/scenario.hpp"

// Takes no arguments and reads no environment: the scenario is fixed. A closed or broken
// standard output must not end the run early, so SIGPIPE is ignored and write errors are too.
int main() {
  std::signal(SIGPIPE, SIG_IGN);
  // The whole report fits in the buffer, so it leaves in a single write at exit, whatever
  // standard output is connected to.
  static char buffer[1 << 14];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  skarde::runScenario(stdout);
  return 0;
}
