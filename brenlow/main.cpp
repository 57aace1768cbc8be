#include <csignal>
#include <cstdio>

#include "brenlow/walkthrough.hpp"

// Takes no arguments and reads no environment: the walkthrough is fixed. A closed or broken
// standard output must not end the run early, so SIGPIPE is ignored and write errors are too.
int main() {
  std::signal(SIGPIPE, SIG_IGN);
  brenlow::runWalkthrough(stdout);
  return 0;
}
