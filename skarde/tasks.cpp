#include "skarde/tasks.hpp"

namespace skarde {

WorkerPool::WorkerPool(unsigned threads) {
  const unsigned helpers = threads > 1 ? threads - 1 : 0;
  try {
    workers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
      workers_.emplace_back([this] { work(); });
    }
  } catch (...) {
    stop();  // join the workers already started before giving up
    throw;
  }
}

WorkerPool::~WorkerPool() {
  stop();
}

void WorkerPool::stop() noexcept {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  batchReady_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

void WorkerPool::runAll(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) {
    return;
  }
  std::unique_lock lock(mutex_);
  task_ = &task;
  count_ = count;
  next_ = 0;
  unfinished_ = count;
  ++batch_;
  lock.unlock();
  batchReady_.notify_all();

  // The caller works too, then waits for the tasks that workers claimed. It waits even when
  // one of its own tasks throws, because workers may still be using `task`.
  lock.lock();
  struct WaitForAll {
    WorkerPool& pool;
    std::unique_lock<std::mutex>& lock;
    ~WaitForAll() {
      pool.batchDone_.wait(lock, [this] { return pool.unfinished_ == 0; });
      pool.task_ = nullptr;
    }
  } waitForAll{*this, lock};
  drain(lock);
}

void WorkerPool::work() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    batchReady_.wait(lock, [&] { return stopping_ || batch_ != seen; });
    if (stopping_) {
      return;
    }
    seen = batch_;
    drain(lock);
  }
}

void WorkerPool::drain(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const std::size_t index = next_++;
    const auto& task = *task_;
    lock.unlock();
    // Counts the task finished on every way out, a throw included.
    struct FinishOnExit {
      WorkerPool& pool;
      std::unique_lock<std::mutex>& lock;
      ~FinishOnExit() { pool.finishOne(lock); }
    } finish{*this, lock};
    task(index);
  }
}

void WorkerPool::finishOne(std::unique_lock<std::mutex>& lock) {
  lock.lock();
  if (--unfinished_ == 0) {
    batchDone_.notify_one();
  }
}

}  // namespace skarde
