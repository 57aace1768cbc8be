/*
 * Runs the tasks in index order on the calling thread, holding back the first exception until
 * every task has run.
 */
#include "skarde/serial_runner.hpp"

#include <exception>

namespace skarde {

void SerialRunner::runAll(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::exception_ptr first;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      task(i);
    } catch (...) {
      if (!first) {
        first = std::current_exception();
      }
    }
  }
  if (first) {
    std::rethrow_exception(first);
  }
}

}  // namespace skarde
