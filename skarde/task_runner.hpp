#pragma once

#include <cstddef>
#include <functional>

namespace skarde {

// Runs a batch of tasks concurrently and returns only when every one of them has finished:
// a counting barrier. Everything the tasks wrote happens-before the return, so the caller may
// read it without further synchronisation. Tasks must be independent of each other.
//
// A task that throws does not stop the batch: every task still runs exactly once, runAll still
// returns only after the last one has finished, and then rethrows the first exception caught
// (any later ones are dropped). The runner stays usable for the next batch.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;

  // Starts task(0) .. task(count - 1) concurrently and waits for all of them.
  virtual void runAll(std::size_t count, const std::function<void(std::size_t)>& task) = 0;

 protected:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = default;
  TaskRunner& operator=(const TaskRunner&) = default;
};

}  // namespace skarde
