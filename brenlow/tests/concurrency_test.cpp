// The ledger's queries are const and touch no shared mutable state: many threads may ask one
// hotel at once while no admission runs. Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "brenlow/pairing.hpp"
#include "ledger_model.hpp"
#include "seeded_draw.hpp"

namespace brenlow::model {
namespace {

struct Asked {
  enum class What { Room, Member, Seat } what;
  std::size_t party;
  std::uint64_t a;
  std::uint64_t b;
  // What the reference walk answers, computed before any thread starts.
  std::uint64_t room = 0;
  Occupant occupant{};
};

TEST(ConcurrentQueries, ManyThreadsAskOneHotelAndAllAgreeWithTheWalk) {
  ScriptedHotel h;
  testing_support::SeededDraw draw(13);
  while (h.parties() < 3000) {
    const Kind kind = admittedKind(draw.any());
    h.admit(kind, draw.below(40));
  }
  const Hotel& hotel = h.hotel();
  std::vector<std::size_t> fleets;
  for (std::size_t p = 0; p < h.parties(); ++p) {
    if (h.kind(p) == Kind::Fleet) {
      fleets.push_back(p);
    }
  }
  std::vector<Asked> questions;
  for (int i = 0; i < 300; ++i) {
    const std::size_t party = draw.index(h.parties());
    const auto members = h.members(party);
    if (members != std::uint64_t{0}) {
      const std::uint64_t m = members ? draw.below(*members) : draw.below(1000);
      questions.push_back({Asked::What::Member, party, m, 0, walkRoomOf(hotel, party, m)});
    }
    const std::uint64_t room = i % 2 == 0 ? draw.below(100000) : draw.any();
    questions.push_back({Asked::What::Room, 0, room, 0, 0, walkWhoIsInRoom(hotel, room)});
    const std::size_t fleet = fleets[draw.index(fleets.size())];
    const std::uint64_t bus = draw.below(50);
    const std::uint64_t seat = draw.below(50);
    questions.push_back(
        {Asked::What::Seat, fleet, bus, seat, walkRoomOf(hotel, fleet, cantor(bus, seat))});
  }

  constexpr int kThreads = 6;
  std::atomic<int> ready{0};
  std::atomic<int> wrong{0};
  std::vector<std::jthread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
        std::this_thread::yield();
      }
      for (int round = 0; round < 20; ++round) {
        // Each thread starts at a different question, so different queries overlap.
        for (std::size_t i = 0; i < questions.size(); ++i) {
          const Asked& q = questions[(i + static_cast<std::size_t>(t) * 97) % questions.size()];
          bool ok = true;
          switch (q.what) {
            case Asked::What::Room:
              ok = hotel.WhoIsInRoom(q.a) == q.occupant;
              break;
            case Asked::What::Member:
              ok = hotel.Arrivals()[q.party].RoomOf(q.a) == q.room;
              break;
            case Asked::What::Seat:
              ok = InfiniteBuses(hotel.Arrivals()[q.party]).SeatRoom(q.a, q.b) == q.room;
              break;
          }
          if (!ok) {
            wrong.fetch_add(1);
          }
        }
      }
    });
  }
  threads.clear();  // joins
  EXPECT_EQ(wrong.load(), 0) << "answers that differ from the walk";
}

}  // namespace
}  // namespace brenlow::model
