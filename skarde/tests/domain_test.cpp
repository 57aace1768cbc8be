// The domain: flood size, victim membership, closing and the banners.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "program_run.hpp"
#include "skarde/domain.hpp"

namespace skarde {
namespace {

using testing_support::captureOutput;

// A caster and three victims with distinct ids and budgets of 100, 100, 120 and 80. A domain built
// from a roster refers to these very objects instead of copying them, so each test declares the
// roster first, which makes it outlive the domain.
struct Roster {
  Process caster = NewProcess(0, "varn (caster)", 100, 80, true);
  Process a = NewProcess(1, "worker-a", 100, 80, false);
  Process b = NewProcess(2, "worker-b", 120, 90, false);
  Process c = NewProcess(3, "worker-c", 80, 60, false);
};

// The largest victim budget, 120 of worker-b, times 1000 gives the flood of 120000; dividing by
// 1000 gives the budget back.
TEST(NewDomain, FloodFollowsTheStrongestVictim) {
  Roster r;
  const Domain d = NewDomain(r.caster, {r.a, r.b, r.c});
  EXPECT_EQ(d.FloodPerTick(), 120000);
  EXPECT_EQ(d.strongestVictimBudget(), 120);
  EXPECT_FALSE(d.Open());
  // Comparing addresses proves that the domain holds the caller's own processes, so clearing a
  // queue through it reaches the roster.
  EXPECT_EQ(&d.Caster(), &r.caster);
  ASSERT_EQ(d.Victims().size(), 3U);
  EXPECT_EQ(&d.Victims()[1].get(), &r.b);
}

// Budgets of 0 and -40, or no victims at all, still give the floor of 1000. The caster's 500 would
// show up as 500000 if it were counted.
TEST(NewDomain, WeakOrNoVictimsStillFloodAThousand) {
  Process caster = NewProcess(0, "c", 500, 1, true);
  Process weak = NewProcess(1, "weak", 0, 0, false);
  Process negative = NewProcess(2, "negative", -40, 0, false);
  EXPECT_EQ(NewDomain(caster, {weak, negative}).FloodPerTick(), 1000);
  EXPECT_EQ(NewDomain(caster, {}).FloodPerTick(), 1000) << "the caster's budget does not count";
}

TEST(Domain, StrongestVictimBudgetIsZeroWithoutAFlood) {
  Process caster = NewProcess(0, "c", 1, 1, true);
  EXPECT_EQ(Domain(caster, {}, 0).strongestVictimBudget(), 0);
  EXPECT_EQ(Domain(caster, {}, 1999).strongestVictimBudget(), 1) << "integer division";
}

TEST(Domain, VictimsAreKnownByIdNotByAddress) {
  Roster r;
  const Domain d = NewDomain(r.caster, {r.a, r.b});
  EXPECT_TRUE(d.isVictim(r.a));
  // A separate object with worker-b's id 2 counts as a victim, while worker-c is not one here
  // because its id was left out of the list.
  EXPECT_TRUE(d.isVictim(NewProcess(2, "impostor", 1, 1, false)));
  EXPECT_FALSE(d.isVictim(r.c));
  EXPECT_FALSE(d.isVictim(r.caster));
}

TEST(Domain, CloseWipesVictimQueuesOnlyAndKeepsTheirCounters) {
  Roster r;
  // Worker-a gets the counters that eight flooded ticks leave behind; the caster gets a queue of
  // its own so that a Close that reached too far would show.
  r.caster.VirtualQueue = 50;
  r.a.VirtualQueue = 9900;
  r.a.VirtualQueued = 960000;
  r.a.Overflow = 949300;
  Domain d = NewDomain(r.caster, {r.a, r.b, r.c});
  captureOutput([&](std::FILE* out) { d.Expand(out); });
  ASSERT_TRUE(d.Open());
  captureOutput([&](std::FILE* out) { d.Close(out); });
  EXPECT_FALSE(d.Open());
  EXPECT_EQ(r.a.VirtualQueue, 0);
  EXPECT_EQ(r.a.VirtualQueued, 960000);
  EXPECT_EQ(r.a.Overflow, 949300);
  EXPECT_EQ(r.caster.VirtualQueue, 50) << "the caster is not a victim";
}

TEST(Domain, BannersExactBytes) {
  Roster r;
  Domain d = NewDomain(r.caster, {r.a, r.b, r.c});
  EXPECT_EQ(captureOutput([&](std::FILE* out) { d.Expand(out); }),
            "\n>>> DOMAIN EXPANSION: SKARDE  (caster: varn (caster))\n"
            "    Victims are shown infinity: 120000 virtual info units / tick vs. budgets "
            "~120/tick.\n\n");
  EXPECT_EQ(captureOutput([&](std::FILE* out) { d.Close(out); }),
            "\n<<< DOMAIN CLOSED  (caster: varn (caster)). The flood vanishes; victims recover "
            "throughput.\n\n");
}

TEST(Domain, ExpandAndCloseDoNotCheckTheState) {
  Roster r;
  Domain d = NewDomain(r.caster, {r.a});
  const auto expand = [&](std::FILE* out) { d.Expand(out); };
  EXPECT_EQ(captureOutput(expand), captureOutput(expand)) << "the banner is printed again";
  EXPECT_TRUE(d.Open());
  captureOutput([&](std::FILE* out) { d.Close(out); });
  // Refilled between the two closes, so only the second one can bring it back to 0.
  r.a.VirtualQueue = 7;
  captureOutput([&](std::FILE* out) { d.Close(out); });
  EXPECT_EQ(r.a.VirtualQueue, 0) << "closing a closed domain clears the queues again";
}

}  // namespace
}  // namespace skarde
