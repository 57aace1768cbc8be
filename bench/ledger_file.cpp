// Keeps a hotel in a file and opens it again, as a program that keeps a ledger does, one step
// per process so that the opening is timed in a fresh process (its heap cold, its pages
// unfaulted), as a user's restart meets it:
//   ledger_file save N PATH   a mixed hotel of N admissions (bench/mixed_hotel.hpp), SaveFile'd
//   ledger_file load PATH     LoadFile, then the answers' digest, the time and the peak memory
//   ledger_file damaged N     a mixed hotel of N admissions saved to memory, then Load of the
//                             file as it is and of the file with one byte of a label changed
//                             (the grammar intact), three times each, alternating
//   ledger_file copy N FIRST  a mixed hotel of N admissions, then one Clone and one
//                             Replay(Record()) of it, FIRST (clone or replay) first, each timed
//                             once, as a user makes a copy: the process's first of each
// Both print a digest of the same answers (every kind of room, deep and recent parties), so
// that a loaded hotel can be checked to answer as the one saved. bench/measure-reopen.sh runs it.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "brenlow/hotel.hpp"
#include "mixed_hotel.hpp"
#include "seeded_draw.hpp"

namespace {

// FNV-1a over 10^5 answers: WhoIsInRoom of small and random rooms, RoomOf of random parties.
std::uint64_t digest(const brenlow::Hotel& h) {
  std::uint64_t sum = 0xCBF29CE484222325ULL;
  const auto add = [&sum](std::uint64_t v) { sum = (sum ^ v) * 0x100000001B3ULL; };
  testing_support::SeededDraw draw(42);
  const std::size_t n = h.Arrivals().size();
  for (int i = 0; i < 50000; ++i) {
    const std::uint64_t room = i % 2 == 0 ? draw.below(1U << 20U) : draw.any();
    const brenlow::Occupant who = h.WhoIsInRoom(room);
    add(who.Index);
    add(who.Member);
    add(h.RoomOf(draw.index(n), draw.below(8)));
  }
  return sum;
}

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "save" && argc == 4) {
      const brenlow::Hotel h = bench_support::mixedHotel(std::strtoull(argv[2], nullptr, 10));
      h.SaveFile(argv[3]);
      std::printf("saved %zu admissions, digest %016llx\n", h.Arrivals().size() - 1,
                  static_cast<unsigned long long>(digest(h)));
      return 0;
    }
    if (mode == "load" && argc == 3) {
      const auto start = std::chrono::steady_clock::now();
      const brenlow::Hotel h = brenlow::Hotel::LoadFile(argv[2]);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::printf("loaded %zu admissions in %.3f s, peak %ld MiB, digest %016llx\n",
                  h.Arrivals().size() - 1, took.count(), peakKiB() / 1024,
                  static_cast<unsigned long long>(digest(h)));
      return 0;
    }
    if (mode == "damaged" && argc == 3) {
      const std::string good =
          bench_support::mixedHotel(std::strtoull(argv[2], nullptr, 10)).Save();
      std::string damaged = good;
      damaged[damaged.find("party-", damaged.size() / 2) + 3] ^= 0x20;  // 't' to 'T': still a label
      double loaded = 1e9;
      double refused = 1e9;
      for (int round = 0; round < 3; ++round) {
        for (const bool bad : {false, true}) {
          const auto start = std::chrono::steady_clock::now();
          try {
            static_cast<void>(brenlow::Hotel::Load(std::string_view(bad ? damaged : good)));
          } catch (const std::invalid_argument&) {
          }
          const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
          (bad ? refused : loaded) = std::min(bad ? refused : loaded, took.count());
        }
      }
      std::printf("good file loaded in %.1f ms, damaged one refused in %.2f ms, %.4f of it\n",
                  loaded * 1e3, refused * 1e3, refused / loaded);
      return 0;
    }
    if (mode == "copy" && argc == 4) {
      const brenlow::Hotel h = bench_support::mixedHotel(std::strtoull(argv[2], nullptr, 10));
      const std::string first = argv[3];
      double cloned = 0;
      double replayed = 0;
      for (const std::string& step : {first, std::string(first == "clone" ? "replay" : "clone")}) {
        const auto start = std::chrono::steady_clock::now();
        const brenlow::Hotel copy =
            step == "clone" ? h.Clone() : brenlow::Hotel::Replay(h.Record());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        (step == "clone" ? cloned : replayed) = took.count();
        if (digest(copy) != digest(h)) {
          std::fprintf(stderr, "ledger_file: the %s answers otherwise\n", step.c_str());
          return 1;
        }
      }
      std::printf("clone %.1f ms, replay %.1f ms, clone / replay %.2f\n", cloned * 1e3,
                  replayed * 1e3, cloned / replayed);
      return 0;
    }
    std::fprintf(stderr,
                 "usage: ledger_file save N PATH | ledger_file load PATH | ledger_file damaged N | "
                 "ledger_file copy N clone|replay\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ledger_file: %s\n", e.what());
  }
  return 1;
}
