// One hotel shared by threads: three readers keep asking who holds room 0 while one writer
// admits guests. Each read sees a whole hotel: room 0 is always the newest guest's.
#include <brenlow/shared_hotel.hpp>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main() {
  constexpr int kGuests = 100;
  brenlow::SharedHotel shared;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const bool whole = shared.read([](const brenlow::Hotel& h) {
          return h.WhoIsInRoom(0).Index == h.Arrivals().size() - 1;
        });
        torn += whole ? 0 : 1;
      }
    });
  }
  for (int g = 0; g < kGuests; ++g) {
    shared.write([g](brenlow::Hotel& h) { h.AddGuest({"g" + std::to_string(g), "", 0, 0}); });
  }
  done = true;
  for (std::thread& reader : readers) {
    reader.join();
  }
  const std::size_t admitted =
      shared.read([](const brenlow::Hotel& h) { return h.Arrivals().size() - 1; });
  std::printf("%zu guests admitted beside 3 readers; reads that saw a torn hotel: %d\n", admitted,
              torn.load());
}
