#include "skarde/tasks.hpp"

#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace skarde {

WorkerPool::WorkerPool(unsigned threads, const StartWorker& start) {
  const unsigned helpers = threads > 1 ? threads - 1 : 0;
  // The caller takes part in every batch, so the pool works with any number of workers: one the
  // system refuses is simply not there, and neither are the ones after it. Every allocation
  // comes before the first worker starts: a started worker is always recorded, so stop() can
  // reach it and its thread is joined.
  try {
    beds_ = std::make_unique<Bed[]>(helpers);
    workers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
      auto body = [this, &bed = beds_[i]](const std::stop_token& stopping) { work(stopping, bed); };
      if (start) {
        workers_.push_back(start(body));
      } else {
        workers_.emplace_back(body);
      }
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

WorkerPool::~WorkerPool() {
  stop();
}

void WorkerPool::rouse(Bed& bed) {
  {
    const std::lock_guard lock(bed.mutex);
    if (!bed.asleep.load(std::memory_order_relaxed)) {
      return;  // awake, or already woken by someone else
    }
    bed.asleep.store(false, std::memory_order_relaxed);
  }
  bed.wake.notify_one();
}

void WorkerPool::stop() noexcept {
  for (std::jthread& worker : workers_) {
    worker.request_stop();
  }
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    rouse(beds_[i]);
  }
}

std::uint32_t WorkerPool::batchSize(std::size_t count) {
  if (std::uint64_t{count} > kMaxBatch) {
    throw std::length_error("WorkerPool::runAll: more tasks than a batch can count");
  }
  return static_cast<std::uint32_t>(count);
}

void WorkerPool::runAll(std::size_t count, const std::function<void(std::size_t)>& task) {
  const std::uint32_t tasks = batchSize(count);
  if (tasks == 0) {
    return;
  }
  // No thread touches the batch state now: the previous batch has finished and workers only
  // read it after claiming a task of the batch published below.
  task_ = &task;
  error_ = nullptr;
  failed_.store(false, std::memory_order_relaxed);
  unfinished_.store(tasks, std::memory_order_relaxed);
  const std::uint32_t batch = published_.load(std::memory_order_relaxed) + 1;
  claim_.store((std::uint64_t{batch} << 32U) | tasks, std::memory_order_release);
  // Sequentially consistent with the worker's own store of `asleep` and load of published_:
  // either this sees the worker asleep and wakes it, or the worker sees this batch and stays
  // up. A worker that is awake, or already woken, costs nothing here.
  published_.store(batch, std::memory_order_seq_cst);
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    if (beds_[i].asleep.load(std::memory_order_seq_cst)) {
      rouse(beds_[i]);
    }
  }

  drain(batch);
  for (std::uint32_t left = unfinished_.load(std::memory_order_acquire); left != 0;
       left = unfinished_.load(std::memory_order_acquire)) {
    unfinished_.wait(left, std::memory_order_acquire);
  }
  task_ = nullptr;
  if (failed_.load(std::memory_order_relaxed)) {
    std::rethrow_exception(std::exchange(error_, nullptr));
  }
}

void WorkerPool::work(const std::stop_token& stopping, Bed& bed) {
  std::uint32_t seen = 0;
  for (;;) {
    {
      // Straight to sleep, no spinning: a batch that arrives meanwhile is seen below, and one
      // that arrives later finds `asleep` set and wakes this worker.
      std::unique_lock lock(bed.mutex);
      bed.asleep.store(true, std::memory_order_seq_cst);
      while (published_.load(std::memory_order_seq_cst) == seen && !stopping.stop_requested() &&
             bed.asleep.load(std::memory_order_relaxed)) {
        bed.wake.wait(lock);
      }
      bed.asleep.store(false, std::memory_order_relaxed);
    }
    if (stopping.stop_requested()) {
      return;
    }
    seen = published_.load(std::memory_order_acquire);
    drain(seen);
  }
}

void WorkerPool::drain(std::uint32_t batch) {
  std::uint64_t state = claim_.load(std::memory_order_acquire);
  for (;;) {
    const auto left = static_cast<std::uint32_t>(state);
    if ((state >> 32U) != batch || left == 0) {
      return;
    }
    if (claim_.compare_exchange_weak(state, state - 1, std::memory_order_acquire,
                                     std::memory_order_acquire)) {
      runOne(left - 1);
      state = claim_.load(std::memory_order_acquire);
    }
  }
}

void WorkerPool::runOne(std::uint32_t index) {
  try {
    (*task_)(index);
  } catch (...) {
    if (!failed_.exchange(true, std::memory_order_relaxed)) {
      error_ = std::current_exception();
    }
  }
  // The release publishes the task's writes, and error_, to the caller's acquire of zero.
  if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    unfinished_.notify_one();
  }
}

}  // namespace skarde
