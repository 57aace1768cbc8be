// A hotel saved to a stream and loaded back: the same hotel, or an error that says where and
// why; never another hotel. And the limits that bound what text from anyone can build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>

#include "brenlow/hotel.hpp"
#include "seeded_draw.hpp"

namespace brenlow {
namespace {

std::string saved(const Hotel& h) {
  std::ostringstream out;
  h.Save(out);
  return out.str();
}

Hotel loaded(const std::string& text, const ReplayLimits& limits = {}) {
  std::istringstream in(text);
  return Hotel::Load(in, limits);
}

// The message of what `f` throws as E, or "" when it does not.
template <class E, class F>
std::string refusal(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

Hotel walkthrough() {
  Hotel h = Hotel::New();
  h.AddGuest(Request{"alice", "vm", 2, 4096});
  h.AddBus("blue", 3);
  h.AddInfiniteBus("ghost");
  h.AddInfiniteBuses("fleet");
  return h;
}

// A random hotel of up to 30 admissions of every kind, labels of any bytes.
Hotel randomHotel(testing_support::SeededDraw& draw) {
  Hotel h = Hotel::New();
  const std::size_t admissions = draw.index(30);
  for (std::size_t i = 0; i < admissions; ++i) {
    std::string label;
    const std::size_t length = draw.index(5);
    for (std::size_t c = 0; c < length; ++c) {
      label += static_cast<char>(draw.below(256));
    }
    switch (draw.below(4)) {
      case 0: {
        const bool files = draw.below(2) == 0;
        h.AddGuest(Request{label, files ? "vm" : "", files ? -1 : 0, 0});
        break;
      }
      case 1:
        h.AddBus(label, draw.busSize());
        break;
      case 2:
        h.AddInfiniteBus(label);
        break;
      default:
        h.AddInfiniteBuses(label);
        break;
    }
  }
  return h;
}

// The file is the header line, the record and a line end. The empty body's checksum is FNV-1a's
// starting value, cbf29ce484222325.
TEST(SavedHotels, AreTheHeaderTheRecordAndALineEnd) {
  const Hotel h = walkthrough();
  const std::string text = saved(h);
  const std::string record = "g:alice:vm:2:4096,b:blue:3,i:ghost,f:fleet";
  ASSERT_EQ(text.size(),
            std::string_view("brenlow-record 1 4 ").size() + 16 + 1 + record.size() + 1);
  EXPECT_EQ(text.substr(0, 19), "brenlow-record 1 4 ");
  EXPECT_TRUE(std::all_of(text.begin() + 19, text.begin() + 35, [](char c) {
    return std::string_view("0123456789abcdef").find(c) != std::string_view::npos;
  }));
  EXPECT_EQ(text.substr(35), "\n" + record + "\n");
  EXPECT_EQ(saved(Hotel::New()), "brenlow-record 1 0 cbf29ce484222325\n\n");
}

TEST(SavedHotels, LoadGivesBackTheSavedHotelWhateverItsLineEnds) {
  const Hotel h = walkthrough();
  const std::string text = saved(h);
  const std::string header = text.substr(0, text.find('\n'));
  const std::string body = text.substr(header.size() + 1, text.size() - header.size() - 2);
  for (const std::string& variant :
       {text, header + "\n" + body, header + "\n" + body + "\r\n", header + "\r\n" + body + "\n"}) {
    const Hotel back = loaded(variant);
    EXPECT_EQ(back.Record(), h.Record());
    EXPECT_EQ(back.Arrivals()[1].GuestRequest()->MemMB, 4096);
    EXPECT_EQ(InfiniteBuses(back.Arrivals()[4]).SeatRoom(2, 3), 37U);
  }
  EXPECT_EQ(loaded(saved(Hotel::New())).Arrivals().size(), 1U);
}

// Every way a file can be wrong that a test can name by hand, each refused where it goes wrong.
TEST(SavedHotels, LoadRefusesWhatIsNotTheSavedHotelSayingWhereAndWhy) {
  const std::string sum = saved(walkthrough()).substr(19, 16);
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"",
       "at byte 0 (the end): a saved hotel starts with the line 'brenlow-record <version> "
       "<admissions> <checksum>'"},
      {"g:alice\n",
       "at byte 0 ('g'): a saved hotel starts with the line 'brenlow-record "
       "<version> <admissions> <checksum>'"},
      {"brenlow-record 2 0 cbf29ce484222325\n\n",
       "at byte 15 ('2'): version 2, and this reads version 1"},
      {"brenlow-record 1 0 CBF29CE484222325\n\n",
       "at byte 19 ('C'): the checksum is 16 lower-case hexadecimal digits"},
      {"brenlow-record 1 x 0\n",
       "at byte 17 ('x'): the number of admissions must be a decimal "
       "number below 2^64"},
      {"brenlow-record 1 0 cbf29ce484222325 more\n\n",
       "at byte 35 (0x20): the header ends after the checksum"},
      {"brenlow-record 1 4 " + sum + "\ng:alice:vm:2:4096,b:blue:3\n",
       "at byte 63 (the end): the header promised 4 admissions and 2 came"},
      {"brenlow-record 1 1 " + sum + "\ng:alice:vm:2:4096,b:blue:3\n",
       "at byte 54 ('b'): more admissions than the header's 1"},
      {"brenlow-record 1 4 " + sum + "\ng:alice:vm:2:4096,b:blue:4,i:ghost,f:fleet\n",
       "at byte 79 (the end): the body's checksum is " +
           saved(Hotel::Replay("g:alice:vm:2:4096,b:blue:4,i:ghost,f:fleet")).substr(19, 16) +
           ", and the header says " + sum},
      {"brenlow-record 1 4 " + sum + "\ng:alice:vm:2:4096,b:blue:3,i:ghost,f:fleet\nx",
       "at byte 79 ('x'): bytes after the end of the record's line"},
      {"brenlow-record 1 4 " + sum + "\ng:alice:vm:2:4096,b:blue:3,i:ghost,f:fleet\r",
       "at byte 79 (the end): a line end is \"\\n\" or \"\\r\\n\", not \"\\r\" alone"},
      {"brenlow-record 1 2 " + sum + "\ng:alice,\n",
       "at byte 44 (0x0a): the record ends with a comma, where an admission should follow"},
      {"brenlow-record 1 2 " + sum + "\ng:alice,b:blue:x\n",
       "at byte 51 ('x') in admission 2: a bus's size must be a decimal number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal<std::invalid_argument>([&] { loaded(c.text); }),
              "brenlow::Hotel::Load: " + c.message)
        << c.text;
  }
}

// Over random hotels: every truncation of a saved file (but the one that drops only its last
// line end) and every file with one byte changed is refused, never loaded as another hotel, by
// the same words whether the file is read from a stream or from memory.
TEST(SavedHotels, EveryTruncationAndEveryChangedByteIsRefused) {
  testing_support::SeededDraw draw(0x5a7ed);
  std::size_t refused = 0;
  for (int round = 0; round < 40; ++round) {
    const Hotel h = randomHotel(draw);
    const std::string text = saved(h);
    ASSERT_EQ(h.Save(), text) << "the file as a string is the file the stream gets";
    ASSERT_EQ(Hotel::Load(std::string_view(text)).Record(), h.Record());
    for (std::size_t size = 0; size + 1 < text.size(); ++size) {
      const std::string cut = text.substr(0, size);
      const std::string why = refusal<std::invalid_argument>([&] { loaded(cut); });
      ASSERT_NE(why, "") << "a file cut to " << size << " bytes of " << text.size()
                         << " loaded: " << text;
      // Read from memory, the same refusal.
      ASSERT_EQ(refusal<std::invalid_argument>([&] { Hotel::Load(std::string_view(cut)); }), why);
      ++refused;
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
      std::string changed = text;
      const std::uint64_t flip = 1 + draw.below(255);  // any other byte
      changed[at] = static_cast<char>(static_cast<unsigned char>(changed[at]) ^ flip);
      const std::string why = refusal<std::invalid_argument>([&] { loaded(changed); });
      ASSERT_NE(why, "") << "byte " << at << " changed, and it loaded: " << changed;
      ASSERT_EQ(refusal<std::invalid_argument>([&] { Hotel::Load(std::string_view(changed)); }),
                why);
      ++refused;
    }
  }
  EXPECT_GT(refused, 1000U);
}

// A stream that keeps nothing, noting the largest block written to it at once.
class Blocks : public std::streambuf {
 public:
  std::size_t largest = 0;
  std::size_t total = 0;

 protected:
  std::streamsize xsputn(const char* /*s*/, std::streamsize n) override {
    largest = std::max(largest, static_cast<std::size_t>(n));
    total += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++total;
    return c;
  }
};

// Save never holds a hotel's whole text: a record of about 2 MB goes out in blocks of 64 KiB.
TEST(SavedHotels, SaveWritesInBlocks) {
  Hotel h = Hotel::New();
  for (int i = 0; i < 40000; ++i) {
    h.AddBus("a-label-of-some-forty-bytes-that-repeat-" + std::to_string(i), 3);
  }
  Blocks blocks;
  std::ostream out(&blocks);
  h.Save(out);
  EXPECT_GT(blocks.total, std::size_t{3} << 19U);  // 1.5 MiB: more than 20 blocks
  EXPECT_LT(blocks.largest, std::size_t{65} << 10U);
}

// The limits refuse, naming themselves, before building beyond them; at the limit, all is well.
TEST(ReplayLimits, RefuseMoreAdmissionsOrLongerLabelsThanAllowed) {
  const ReplayLimits two{2, 3};
  EXPECT_EQ(Hotel::Replay("g:a,g:b", two).Arrivals().size(), 3U);
  EXPECT_EQ(Hotel::Replay("b:%41%42%43:1", two).Arrivals()[1].Label(), "bus:ABC");
  EXPECT_EQ(refusal<std::length_error>([&] { Hotel::Replay("g:a,g:b,g:c", two); }),
            "brenlow::Hotel::Replay: at byte 8 ('g'): more admissions than "
            "ReplayLimits::MaxAdmissions, 2");
  EXPECT_EQ(refusal<std::length_error>([&] { Hotel::Replay("b:abcd:1", two); }),
            "brenlow::Hotel::Replay: at byte 5 ('d') in admission 1: a bus's label is longer "
            "than ReplayLimits::MaxLabelBytes, 3 bytes");
  EXPECT_EQ(refusal<std::length_error>([&] { Hotel::Replay("g:a:abcd:1:1", two); }),
            "brenlow::Hotel::Replay: at byte 7 ('d') in admission 1: a guest's kind is longer "
            "than ReplayLimits::MaxLabelBytes, 3 bytes");
  // Load checks the header's count before reading the body, which here is not even there.
  EXPECT_EQ(refusal<std::length_error>([&] { loaded("brenlow-record 1 3 0\n", two); }),
            "brenlow::Hotel::Load: at byte 17 ('3'): the header promises 3 admissions, more than "
            "ReplayLimits::MaxAdmissions, 2");
  const std::string text = saved(Hotel::Replay("b:abcd:1"));
  EXPECT_EQ(refusal<std::length_error>([&] { loaded(text, two); }),
            "brenlow::Hotel::Load: at byte 41 ('d') in admission 1: a bus's label is longer than "
            "ReplayLimits::MaxLabelBytes, 3 bytes");
}

// One line end after a record, as echo and editors write it, is not part of it.
TEST(ReplayLimits, ReplayAcceptsOneLineEndAfterTheRecord) {
  for (const std::string_view text : {"b:blue:3\n", "b:blue:3\r\n"}) {
    EXPECT_EQ(Hotel::Replay(text).Record(), "b:blue:3");
  }
  EXPECT_EQ(Hotel::Replay("\n").Arrivals().size(), 1U);
}

}  // namespace
}  // namespace brenlow
