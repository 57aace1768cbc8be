#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

// A fixed set of worker threads that live as long as the pool; the thread calling runAll takes
// part too, so a pool of n threads starts n - 1 workers. Each batch is offered to all of them
// and every task is claimed by exactly one thread. Destruction stops and joins every worker,
// whether or not a batch was ever run. Neither copyable nor movable: workers refer to it.
class WorkerPool final : public TaskRunner {
 public:
  // `threads` counts the caller; 0 is taken as 1 (the caller alone).
  explicit WorkerPool(unsigned threads = std::thread::hardware_concurrency());
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() override;

  void runAll(std::size_t count, const std::function<void(std::size_t)>& task) override;

  // Worker threads started by the pool (the caller not included).
  std::size_t workers() const noexcept { return workers_.size(); }

 private:
  // Sets stopping_, wakes every worker and joins it.
  void stop() noexcept;
  // A worker's loop: wait for a new batch (or for stop), help drain it, repeat.
  void work();
  // Claims and runs tasks of the current batch until none is left unclaimed. Expects `lock`
  // held; releases it while a task runs.
  void drain(std::unique_lock<std::mutex>& lock);
  // Marks one claimed task finished and wakes the caller when it was the last.
  void finishOne(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable batchReady_;  // workers wait here for a new batch or for stop
  std::condition_variable batchDone_;   // the caller waits here for the last task
  // The current batch, guarded by mutex_. A task is claimed by taking index next_.
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t unfinished_ = 0;
  std::uint64_t batch_ = 0;  // bumped for every batch, so a waking worker knows it is new
  bool stopping_ = false;
  std::vector<std::thread> workers_;  // joined in the destructor, after stopping_ is set
};

}  // namespace skarde
