#pragma once

#include <cstddef>
#include <functional>

namespace skarde {

// Runs a batch of tasks concurrently and returns only when every one of them has finished:
// a counting barrier. Everything the tasks wrote happens-before the return, so the caller may
// read it without further synchronisation. Tasks must be independent of each other.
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

// Starts a fresh OS thread for every task and waits on a latch that each task counts down on
// every way out. Holds no state between batches.
class ThreadPerTaskRunner final : public TaskRunner {
 public:
  void runAll(std::size_t count, const std::function<void(std::size_t)>& task) override;
};

}  // namespace skarde
