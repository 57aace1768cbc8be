// The ledger's queries are const and touch no shared mutable state: many threads may ask one
// hotel at once while no admission runs; and through brenlow::SharedHotel, while one
// does. Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "brenlow/pairing.hpp"
#include "brenlow/shared_hotel.hpp"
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

// A writer that waits goes before any reader that comes after it: a new reader is turned away
// (with a lock that prefers readers, as glibc's does, it never is, and this test never ends).
// Find is a const query like the others: threads that ask at once, the first of them building
// its index, all get the newest arrival of each label.
TEST(ConcurrentQueries, ThreadsThatFindAtOnceAllAgree) {
  Hotel hotel = Hotel::New();
  for (int i = 0; i < 2000; ++i) {
    hotel.AddBus("b" + std::to_string(i % 500), 1);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const int label = (i + 125 * t) % 500;
        const Arrival* found = hotel.Find("bus:b" + std::to_string(label));
        wrong += found != nullptr && found->idx() == static_cast<std::size_t>(1501 + label) ? 0 : 1;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

TEST(SharedHotel, AWaitingWriterGoesBeforeNewReaders) {
  WriterFirstLock lock;
  lock.lock_shared();
  std::atomic<bool> wrote{false};
  std::jthread writer([&] {
    lock.lock();
    wrote.store(true);
    lock.unlock();
  });
  while (lock.try_lock_shared()) {  // until the writer waits
    lock.unlock_shared();
    std::this_thread::yield();
  }
  EXPECT_FALSE(wrote.load()) << "the writer got in beside a reader";
  lock.unlock_shared();
  writer.join();
  EXPECT_TRUE(wrote.load());
  ASSERT_TRUE(lock.try_lock_shared()) << "readers get in again once the writer is done";
  EXPECT_FALSE(lock.try_lock()) << "a writer does not get in beside a reader";
  lock.unlock_shared();
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

// The recipe the design notes give for queries beside admissions: readers that never stop
// asking cannot hold the writer off (the test would never end), and every read sees a whole
// hotel, never one an admission is halfway through.
TEST(SharedHotel, AWriterAdmitsWhileReadersKeepAsking) {
  SharedHotel shared;
  constexpr std::size_t kAdmissions = 400;
  constexpr int kReaders = 3;
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::jthread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&] {
      std::size_t seen = 1;
      while (!done.load()) {
        const bool ok = shared.read([&](const Hotel& h) {
          // Guests only: the newest holds room 0, and the first is pushed up by each later one.
          const std::size_t n = h.Arrivals().size();
          const bool grew = n >= seen;
          seen = n;
          return grew &&
                 (n == 1 || (h.WhoIsInRoom(0) == Occupant{h.Arrivals()[n - 1].Label(), 0, n - 1} &&
                             h.Arrivals()[1].RoomOf(0) == n - 2));
        });
        if (!ok) {
          wrong.fetch_add(1);
        }
      }
    });
  }
  std::jthread writer([&] {
    for (std::size_t i = 0; i < kAdmissions; ++i) {
      shared.write([&](Hotel& h) { h.AddGuest(Request{std::to_string(i), "", 0, 0}); });
    }
    done.store(true);
  });
  writer.join();
  readers.clear();  // joins
  EXPECT_EQ(wrong.load(), 0) << "reads that saw a hotel other than a whole one";
  EXPECT_EQ(shared.read([](const Hotel& h) { return h.Arrivals().size(); }), kAdmissions + 1);
}

}  // namespace
}  // namespace brenlow::model
