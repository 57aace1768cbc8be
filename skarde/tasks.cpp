#include "skarde/tasks.hpp"

#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace skarde {

WorkerPool::WorkerPool(unsigned threads, const StartWorker& start) {
  const unsigned helpers = threads > 1 ? threads - 1 : 0;
  // The caller takes part in every batch, so the pool works with any number of workers: one the
  // system refuses is simply not there, and neither are the ones after it.
  try {
    workers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
      auto body = [this](const std::stop_token& stopping) { work(stopping); };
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

void WorkerPool::stop() noexcept {
  for (std::jthread& worker : workers_) {
    worker.request_stop();
  }
  published_.fetch_add(1, std::memory_order_release);
  published_.notify_all();
}

void WorkerPool::runAll(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) {
    return;
  }
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("WorkerPool::runAll: more tasks than a batch can count");
  }
  const auto tasks = static_cast<std::uint32_t>(count);
  // No thread touches the batch state now: the previous batch has finished and workers only
  // read it after claiming a task of the batch published below.
  task_ = &task;
  error_ = nullptr;
  failed_.store(false, std::memory_order_relaxed);
  unfinished_.store(tasks, std::memory_order_relaxed);
  const std::uint32_t batch = published_.load(std::memory_order_relaxed) + 1;
  claim_.store((std::uint64_t{batch} << 32U) | tasks, std::memory_order_release);
  published_.store(batch, std::memory_order_release);
  published_.notify_all();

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

void WorkerPool::work(const std::stop_token& stopping) {
  std::uint32_t seen = 0;
  for (;;) {
    published_.wait(seen, std::memory_order_acquire);
    seen = published_.load(std::memory_order_acquire);
    if (stopping.stop_requested()) {
      return;
    }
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
