#include <csignal>
#include <cstdio>

#include "skarde/scenario.hpp"

// Takes no arguments and reads no environment: the scenario is fixed. A closed or broken
// standard output must not end the run early, so SIGPIPE is ignored and write errors are too.
int main() {
  std::signal(SIGPIPE, SIG_IGN);
  skarde::runScenario(stdout);
  return 0;
}
