// Process accounting: the capped virtual queue, its overflow counter and both kinds of tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "skarde/process.hpp"

namespace skarde {
namespace {

// Counters of a process before and after one operation.
struct Counters {
  // Units waiting now, from 0 up to QueueCap.
  std::int64_t queue = 0;
  // Every unit ever injected, including those that overflowed; draining does not lower it.
  std::int64_t queued = 0;
  // Units that arrived when the queue had no room left.
  std::int64_t overflow = 0;
  std::int64_t work = 0;
};

// NewProcess zeroes the counters, so they are set afterwards. Ticks stays at 0, which lets a test
// count the ticks of its own operation.
Process withCounters(std::int64_t budget, std::int64_t inflow, const Counters& c) {
  Process p = NewProcess(7, "p", budget, inflow, false);
  p.VirtualQueue = c.queue;
  p.VirtualQueued = c.queued;
  p.Overflow = c.overflow;
  p.UsefulWork = c.work;
  return p;
}

// Leaves Ticks out, so each test checks it separately. The checks are non-fatal: one failure
// reports every counter that differs.
void expectCounters(const Process& p, const Counters& want) {
  EXPECT_EQ(p.VirtualQueue, want.queue);
  EXPECT_EQ(p.VirtualQueued, want.queued);
  EXPECT_EQ(p.Overflow, want.overflow);
  EXPECT_EQ(p.UsefulWork, want.work);
}

// `units` is the amount offered to the queue, and zero or less must leave all counters alone.
struct InjectCase {
  std::string what;
  Counters before;
  std::int64_t units;
  Counters after;
};

void PrintTo(const InjectCase& c, std::ostream* os) {
  *os << c.what;
}

class InjectFlood : public ::testing::TestWithParam<InjectCase> {};

// Budget and inflow are fixed because injecting uses neither: it drains nothing and does no work.
TEST_P(InjectFlood, FillsUpToTheCapAndCountsTheRest) {
  const InjectCase& c = GetParam();
  Process p = withCounters(100, 80, c.before);
  p.injectFlood(c.units);
  expectCounters(p, c.after);
  EXPECT_EQ(p.Ticks, 0) << "injecting is not a tick";
}

// Worked case: a queue of 9999 has room for one unit, so of 5 units 1 is kept and 4 overflow,
// while the total queued grows by all 5 to 10004.
INSTANTIATE_TEST_SUITE_P(
    Cases, InjectFlood,
    ::testing::Values(
        InjectCase{"zero_changes_nothing", {50, 50, 3, 0}, 0, {50, 50, 3, 0}},
        InjectCase{"negative_changes_nothing", {50, 50, 3, 0}, -500, {50, 50, 3, 0}},
        InjectCase{"a_single_unit", {0, 0, 0, 0}, 1, {1, 1, 0, 0}},
        InjectCase{"fits_below_cap", {100, 100, 0, 0}, 400, {500, 500, 0, 0}},
        InjectCase{"one_short_of_cap_gets_more", {9999, 9999, 0, 0}, 5, {QueueCap, 10004, 4, 0}},
        InjectCase{"exactly_the_free_room", {9900, 9900, 0, 0}, 100, {QueueCap, 10000, 0, 0}},
        InjectCase{"one_more_than_room", {9900, 9900, 0, 0}, 101, {QueueCap, 10001, 1, 0}},
        InjectCase{
            "into_a_full_queue", {QueueCap, 20000, 10000, 0}, 700, {QueueCap, 20700, 10700, 0}},
        InjectCase{"first_flood_into_empty", {0, 0, 0, 0}, 120000, {QueueCap, 120000, 110000, 0}}),
    [](const auto& row) { return row.param.what; });

// `before` and `after` enclose a single normal tick; a process spends its budget on the backlog
// and only the rest on its inflow.
struct TickCase {
  std::string what;
  std::int64_t budget;
  std::int64_t inflow;
  Counters before;
  Counters after;
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.what;
}

class TickNormal : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickNormal, DrainsTheBacklogFirstThenWorks) {
  const TickCase& c = GetParam();
  Process p = withCounters(c.budget, c.inflow, c.before);
  p.tickNormal();
  expectCounters(p, c.after);
  EXPECT_EQ(p.Ticks, 1);
}

// Worked case: a backlog of 30 takes 30 of the budget of 100, and the 70 left limit the work
// although 80 flowed in. A backlog of 100 or more leaves nothing for work. Draining changes
// neither the total queued nor the overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, TickNormal,
    ::testing::Values(
        TickCase{"empty_queue_inflow_below_budget", 100, 80, {0, 0, 0, 10}, {0, 0, 0, 90}},
        TickCase{"inflow_above_budget_is_capped", 100, 250, {0, 0, 0, 0}, {0, 0, 0, 100}},
        TickCase{"backlog_larger_than_budget", 100, 80, {9900, 9900, 5, 0}, {9800, 9900, 5, 0}},
        TickCase{"backlog_equal_to_budget", 100, 80, {100, 100, 0, 0}, {0, 100, 0, 0}},
        TickCase{"small_backlog_leaves_some_work", 100, 80, {30, 30, 0, 0}, {0, 30, 0, 70}},
        TickCase{"no_inflow", 100, 0, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const auto& row) { return row.param.what; });

// Emptying 30 units leaves 70 of the budget of 100, yet the work stays at its starting 40 despite
// an inflow of 80.
TEST(TickFlooded, NeverDoesUsefulWorkEvenWithAttentionLeftOver) {
  Process p = withCounters(100, 80, {0, 0, 0, 40});
  p.tickFlooded(30);  // less than the budget: the queue is emptied and attention is left over
  expectCounters(p, {0, 30, 0, 40});
  EXPECT_EQ(p.Ticks, 1);

  p.tickFlooded(0);  // no flood at all is still a flooded tick
  expectCounters(p, {0, 30, 0, 40});
  EXPECT_EQ(p.Ticks, 2);
}

// The flood is injected before the drain: the first tick keeps 10000, overflows 110000 and drains
// 100, leaving 9900. Each later tick has room for 100 and overflows 119900, so eight ticks
// overflow 110000 + 7 * 119900 = 949300.
TEST(TickFlooded, EightTicksOfTheWorkedExample) {
  Process p = NewProcess(1, "worker-a", 100, 80, false);
  p.tickFlooded(120000);
  expectCounters(p, {9900, 120000, 110000, 0});
  // Starts at 1 because the first tick, with its different overflow, has already run above.
  for (int i = 1; i < 8; ++i) {
    p.tickFlooded(120000);
    EXPECT_EQ(p.VirtualQueue, 9900) << "after tick " << i + 1;
  }
  expectCounters(p, {9900, 960000, 949300, 0});
  EXPECT_EQ(p.Ticks, 8);
}

TEST(NewProcess, SetsIdentityAndZeroesEveryCounter) {
  const Process p = NewProcess(3, "worker-c", 80, 60, true);
  EXPECT_EQ(p.ID, 3);
  EXPECT_EQ(p.Name, "worker-c");
  EXPECT_EQ(p.AttentionBudget, 80);
  EXPECT_EQ(p.UsefulInflow, 60);
  EXPECT_TRUE(p.IsCaster);
  EXPECT_EQ(p.Ticks, 0);
  // An empty initialiser takes the defaults of Counters, so all four must be zero.
  expectCounters(p, {});
}

}  // namespace
}  // namespace skarde
