// The printers of the walkthrough, each driven on its own with a stream in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenlow/walkthrough.hpp"
#include "program_run.hpp"

namespace brenlow {
namespace {

using testing_support::captureOutput;

// Parentheses matter here: with braces the two arguments would be read as a list of characters,
// giving a string of length two.
const std::string kRule(60, '-');

// A rule is expected both above and below the title, and the blank line comes before the first
// rule, not after the last.
TEST(Section, BlankLineRuleTitleRule) {
  EXPECT_EQ(captureOutput([](std::FILE* out) { section(out, "Title"); }),
            "\n" + kRule + "\nTitle\n" + kRule + "\n");
}

// The first name fills the 22-column field exactly and the second overruns it. Since the width is
// only a minimum, the longer name is printed whole and pushes the rest of its line right.
TEST(Report, LongNamesPushTheLineRightInsteadOfBeingCut) {
  Hotel h = Hotel::New();
  const Arrival& bus = h.AddBus("blue", 3);
  const std::vector<watch> watched{{"a-name-of-exactly-22ch", bus, 1},
                                   {"a name longer than twenty-two", bus, 2}};
  EXPECT_EQ(captureOutput([&](std::FILE* out) { report(out, h, watched); }),
            "  a-name-of-exactly-22ch -> room 1      (WhoIsInRoom(1) = bus:blue#1)\n"
            "  a name longer than twenty-two -> room 2      (WhoIsInRoom(2) = bus:blue#2)\n"
            "  physical room 0 currently holds: bus:blue#0\n"
            "  IsOccupied(0)=true  IsOccupied(1)=true  IsOccupied(1000000)=true\n");
}

// The bus of 10000000 moves resident 5 to room 5 + 10000000 = 10000005, eight digits in a field at
// least six wide, so no padding follows the number.
TEST(Report, WideRoomNumbersAreNeverCut) {
  Hotel h = Hotel::New();
  h.AddBus("wide", 10000000);
  const std::vector<watch> watched{{"resident", h.Arrivals()[0], 5}};
  EXPECT_EQ(captureOutput([&](std::FILE* out) { report(out, h, watched); }),
            "  resident               -> room 10000005 (WhoIsInRoom(10000005) = "
            "founding-residents#5)\n"
            "  physical room 0 currently holds: bus:wide#0\n"
            "  IsOccupied(0)=true  IsOccupied(1)=true  IsOccupied(1000000)=true\n");
}

TEST(ProveInjective, DistinctRoomsGiveTheSummary) {
  Hotel h = Hotel::New();
  const Arrival& bus = h.AddBus("blue", 3);
  // The bus takes rooms 0 to 2 and pushes the founders up by 3, so a, b and c stand in rooms 0, 1
  // and 3.
  const std::vector<watch> watched{{"a", bus, 0}, {"b", bus, 1}, {"c", h.Arrivals()[0], 0}};
  EXPECT_EQ(captureOutput([&](std::FILE* out) { proveInjective(out, h, watched); }),
            "  3 tracked guests occupy 3 distinct rooms -> injective, no collisions\n");
}

// Three names on one room: each collision names the latest holder and the newcomer, and the
// summary line is left out.
TEST(ProveInjective, CollisionsNameEarlierThenLaterAndSuppressTheSummary) {
  Hotel h = Hotel::New();
  const Arrival& bus = h.AddBus("blue", 3);
  // The second guest in room 2 is reported against the first and then replaces it as holder, so
  // the third is reported against the second. The guest in room 0 lies between them and causes no
  // line.
  const std::vector<watch> watched{
      {"first", bus, 2}, {"other", bus, 0}, {"second", bus, 2}, {"third", bus, 2}};
  EXPECT_EQ(captureOutput([&](std::FILE* out) { proveInjective(out, h, watched); }),
            "  COLLISION: first and second both in room 2\n"
            "  COLLISION: second and third both in room 2\n");
}

// With nothing to loop over, no collision is recorded and the summary is still printed, with zero
// for both counts.
TEST(ProveInjective, NoWatchesIsTriviallyInjective) {
  const Hotel h = Hotel::New();
  EXPECT_EQ(captureOutput([&](std::FILE* out) { proveInjective(out, h, {}); }),
            "  0 tracked guests occupy 0 distinct rooms -> injective, no collisions\n");
}

TEST(ProveFull, SampleListAndVerdict) {
  const Hotel h = Hotel::New();
  EXPECT_EQ(captureOutput([&](std::FILE* out) { proveFull(out, h); }),
            "  sampled rooms [0 1 2 3 7 42 123 10000 999999] -> all occupied: true\n");
}

}  // namespace
}  // namespace brenlow
