// Fuzz target for the ledger: the input bytes are a script of admissions and queries, and
// every query is checked against the step-by-step walk of the stack (the index must give the
// same answers bit for bit) and against the exact model. Any broken invariant aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ledger_model.hpp"

namespace {

using brenlow::model::Kind;
using brenlow::model::ScriptedHotel;
using brenlow::model::Verdict;

// Keeps each input quick: queries walk the whole stack.
constexpr std::size_t kMaxParties = 512;

// Reads the input front to back; past the end every read yields zero.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

  bool empty() const noexcept { return pos_ >= size_; }
  std::uint8_t byte() noexcept { return empty() ? 0 : data_[pos_++]; }
  std::uint64_t u64() noexcept {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
      v = (v << 8U) | byte();
    }
    return v;
  }
  // A number whose size the input chooses: one byte, two bytes or all eight.
  std::uint64_t number() noexcept {
    switch (byte() % 3) {
      case 0:
        return byte();
      case 1:
        return (std::uint64_t{byte()} << 8U) | byte();
      default:
        return u64();
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void require(Verdict verdict, const std::string& why) {
  if (verdict == Verdict::Broken) {
    std::fprintf(stderr, "ledger invariant broken: %s\n", why.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  ScriptedHotel h;
  std::string why;
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const bool full = h.parties() >= kMaxParties;
    switch (op % 7) {
      case 0:
        if (!full) {
          h.admit(Kind::Guest);
        }
        break;
      case 1: {
        const std::uint64_t k = in.number();
        if (!full) {
          h.admit(Kind::Bus, k);
        }
        break;
      }
      case 2:
        if (!full) {
          h.admit(Kind::InfiniteBus);
        }
        break;
      case 3:
        if (!full) {
          h.admit(Kind::Fleet);
        }
        break;
      case 4:
        require(h.checkRoom(in.number(), why), why);
        break;
      case 5: {
        const std::size_t party = in.byte() % h.parties();
        const std::uint64_t raw = in.number();
        const auto members = h.members(party);
        if (members == std::uint64_t{0}) {
          break;
        }
        require(h.checkMember(party, members ? raw % *members : raw, why), why);
        break;
      }
      default: {
        const std::size_t party = in.byte() % h.parties();
        const std::uint64_t bus = in.number();
        const std::uint64_t seat = in.number();
        if (h.kind(party) == Kind::Fleet) {
          require(h.checkSeat(party, bus, seat, why), why);
        }
        break;
      }
    }
  }
  return 0;
}
