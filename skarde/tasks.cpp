#include "skarde/tasks.hpp"

#include <latch>
#include <thread>
#include <vector>

namespace skarde {
namespace {

// Counts the latch down when it goes out of scope, so a task signals completion however it
// ends.
class CountDownOnExit {
 public:
  explicit CountDownOnExit(std::latch& done) noexcept : done_(done) {}
  CountDownOnExit(const CountDownOnExit&) = delete;
  CountDownOnExit& operator=(const CountDownOnExit&) = delete;
  ~CountDownOnExit() { done_.count_down(); }

 private:
  std::latch& done_;
};

}  // namespace

void ThreadPerTaskRunner::runAll(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::latch done(static_cast<std::ptrdiff_t>(count));
  std::vector<std::jthread> threads;
  threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    threads.emplace_back([&done, &task, i] {
      const CountDownOnExit signal(done);
      task(i);
    });
  }
  done.wait();
}

}  // namespace skarde
