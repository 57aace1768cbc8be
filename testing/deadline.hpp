#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

namespace testing_support {

// Runs `body` on a thread of its own and gives it `limit` to return; rethrows what it threw.
// A body still running at the deadline ends the whole test program at once with a message:
// a hung thread can be neither cancelled nor joined, so the test fails in seconds, not never.
template <class Body>
void mustReturnWithin(std::chrono::seconds limit, const char* what, Body body) {
  std::packaged_task<void()> job(std::move(body));
  std::future<void> done = job.get_future();
  std::thread runner(std::move(job));
  if (done.wait_for(limit) == std::future_status::timeout) {
    std::fprintf(stderr, "FATAL: %s did not return within %lld s (hung)\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  runner.join();
  done.get();
}

}  // namespace testing_support
