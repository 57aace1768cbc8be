#pragma once

#include <cstddef>
#include <functional>

#include "skarde/task_runner.hpp"

namespace skarde {

// Runs a batch on the calling thread alone, task 0 first: for a target without threads (the
// WebAssembly build), and wherever the answers, not the concurrency, are wanted. Keeps the
// runner's contract: every task runs exactly once even when one throws, and the first exception
// is rethrown after the last task. Tasks are independent, so the order changes no result.
class SerialRunner final : public TaskRunner {
 public:
  void runAll(std::size_t count, const std::function<void(std::size_t)>& task) override;
};

}  // namespace skarde
