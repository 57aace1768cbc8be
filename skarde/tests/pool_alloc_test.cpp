// The worker pool when memory runs out while it starts: this program replaces the global
// operator new, so that each allocation of the pool's constructor can be refused in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "deadline.hpp"
#include "failing_allocator.hpp"
#include "skarde/tasks.hpp"

namespace skarde {
namespace {

namespace fa = testing_support::failing_allocator;
using testing_support::mustReturnWithin;

constexpr std::chrono::seconds kDeadline{20};

// Whatever allocation of the constructor fails, the pool keeps exactly the workers it started,
// runs every task of a batch and is destroyed in time. The starter lets each worker reach its
// sleep before handing it over, so a worker the pool failed to record, whose thread object is
// then destroyed without the pool ever waking it, hangs the test instead of slipping through.
TEST(WorkerPoolOutOfMemory, EachRefusedAllocationLeavesAWorkingPoolThatShutsDown) {
  std::uint64_t refusals = 0;
  for (std::uint64_t n = 0;; ++n) {
    unsigned started = 0;
    const WorkerPool::StartWorker start = [&started](std::function<void(std::stop_token)> body) {
      std::jthread worker(std::move(body));
      ++started;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return worker;
    };
    bool refused = false;
    mustReturnWithin(kDeadline, "a pool whose constructor ran out of memory", [&] {
      std::vector<std::atomic<int>> ran(8);
      {
        fa::failAllocationNumber(n);
        WorkerPool pool(4, start);
        fa::disarm();
        refused = fa::failed();
        EXPECT_EQ(pool.workers(), started) << "allocation " << n << " refused";
        pool.runAll(ran.size(), [&ran](std::size_t i) { ran[i].fetch_add(1); });
      }
      for (std::size_t i = 0; i < ran.size(); ++i) {
        EXPECT_EQ(ran[i].load(), 1) << "task " << i << ", allocation " << n << " refused";
      }
    });
    if (!refused) {
      EXPECT_EQ(started, 3U) << "with no refusal every worker starts";
      break;  // the constructor made fewer than n + 1 allocations: every one has been refused
    }
    ++refusals;
  }
  EXPECT_GE(refusals, 3U) << "the pool's own arrays and each worker's start allocate";
}

}  // namespace
}  // namespace skarde
