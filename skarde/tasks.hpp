#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "skarde/task_runner.hpp"

namespace skarde {

// A fixed set of worker threads that live as long as the pool; the thread calling runAll takes
// part too, so a pool of n threads starts n - 1 workers. Each batch is offered to all of them
// and every task is claimed by exactly one thread; the caller waits only for tasks that were
// claimed, never for an idle worker, so a pool without workers (one CPU) runs the batch alone.
// Claiming is one compare-and-swap. An idle worker sleeps at once, without spinning, and the
// caller wakes it for a new batch only if it is asleep and nobody has woken it since, so a run of
// short batches costs at most one wake-up system call per worker per sleep, and a worker that
// is still waking up costs the caller nothing. Destruction stops and joins every worker, whether
// or not a batch was ever run. Neither copyable nor movable: workers refer to it.
//
// Starting a worker may fail (the system refuses a thread, or its stack cannot be mapped). The
// pool then keeps the workers it did start, none included, and runs every batch with them:
// tasks are independent, so fewer threads change only how long a batch takes.
class WorkerPool final : public TaskRunner {
 public:
  // Starts one worker running `body` on a thread of its own; throws (std::system_error,
  // std::bad_alloc) when it cannot.
  using StartWorker = std::function<std::jthread(std::function<void(std::stop_token)> body)>;

  // The most tasks one batch can count.
  static constexpr std::uint64_t kMaxBatch = std::numeric_limits<std::uint32_t>::max();

  // `threads` counts the caller; 0 is taken as 1 (the caller alone). Never throws for want of
  // threads or memory for them; `start` defaults to starting a std::jthread.
  explicit WorkerPool(unsigned threads, const StartWorker& start = {});
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() override;

  // Throws std::length_error, running nothing, when count is above kMaxBatch.
  void runAll(std::size_t count, const std::function<void(std::size_t)>& task) override;

  // Worker threads the pool started and runs batches on (the caller not included); fewer than
  // asked for when the system refused some.
  std::size_t workers() const noexcept { return workers_.size(); }

  // count as a batch's task count: throws std::length_error when it is above kMaxBatch.
  static std::uint32_t batchSize(std::size_t count);

 private:
  // Where one worker sleeps between batches. `asleep` is set by the worker, under the mutex,
  // just before it waits, and cleared by whoever wakes it, under the mutex too.
  struct Bed {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> asleep{false};
  };

  // Wakes the worker sleeping in `bed`, if it sleeps.
  static void rouse(Bed& bed);
  // Asks every worker to stop and wakes it; the jthreads join as they are destroyed.
  void stop() noexcept;
  // A worker's loop: sleep until a batch is published (or stop is asked), help drain it.
  void work(const std::stop_token& stopping, Bed& bed);
  // Claims and runs tasks of batch `batch` until none is left unclaimed.
  void drain(std::uint32_t batch);
  // Runs one claimed task, keeps its exception if it is the batch's first, counts it finished.
  void runOne(std::uint32_t index);

  // The batch's task. Written by the caller before it publishes the batch in claim_, read only
  // by a thread that has claimed a task of that batch; the batch cannot finish, and so the
  // caller cannot start the next one, before that task has finished.
  const std::function<void(std::size_t)>* task_ = nullptr;
  // (batch number << 32) | tasks left to claim. Claiming one takes index `left - 1`; a thread
  // holding an older batch number fails to claim, so it can never run a task of a later batch.
  std::atomic<std::uint64_t> claim_{0};
  // Tasks of the current batch not yet finished; the caller waits for zero.
  std::atomic<std::uint32_t> unfinished_{0};
  // The newest batch number. A worker goes to sleep only while it has seen this batch.
  std::atomic<std::uint32_t> published_{0};
  // Set by the first task of a batch to throw; that task alone then writes error_.
  std::atomic<bool> failed_{false};
  std::exception_ptr error_;
  std::unique_ptr<Bed[]> beds_;        // one per worker that may be started
  std::vector<std::jthread> workers_;  // last member: joined before the state above is gone
};

}  // namespace skarde
