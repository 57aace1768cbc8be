// A hotel saved to a stream and loaded back: the same hotel, or an error that says where and
// why; never another hotel. And the limits that bound what text from anyone can build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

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

// A saved file around `body` with a checksum that matches it: what a file whose grammar is
// wrong looks like when it was written that way, not damaged.
std::string fileOf(std::uint64_t admissions, std::string_view body) {
  std::uint64_t sum = 0xCBF29CE484222325ULL;  // FNV-1a, 64 bits
  for (const char c : body) {
    sum = (sum ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
  return "brenlow-record 1 " + std::to_string(admissions) + " " + hex + "\n" + std::string(body) +
         "\n";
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
      {fileOf(2, "g:alice,b:blue:x"),
       "at byte 51 ('x') in admission 2: a bus's size must be a decimal number"},
      {fileOf(2, "g:alice,,b:blue:3"),
       "at byte 44 (',') in admission 2: an admission is g:<id>, b:<label>:<k>, i:<label> or "
       "f:<label>"},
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

// Whatever a hotel accepts it saves to a file that loads back with the default limits: the
// longest label of every kind (and a guest's kind), while one byte more is refused at the
// admission, naming the limit, with nothing admitted.
TEST(SavedHotels, EveryLabelAnAdmissionAcceptsLoadsBackWithTheDefaults) {
  const std::string longest(kMaxLabelBytes, '%');  // written %25: three bytes a byte
  const std::string over(kMaxLabelBytes + 1, 'x');
  struct Case {
    const char* name;
    void (*admit)(Hotel&, const std::string&);
  };
  const Case cases[] = {
      {"a guest's ID",
       [](Hotel& h, const std::string& l) {
         h.AddGuest(Request{l, "", 0, 0});
       }},
      {"a guest's kind",
       [](Hotel& h, const std::string& l) {
         h.AddGuest(Request{"a", l, 1, 2});
       }},
      {"a label", [](Hotel& h, const std::string& l) { h.AddBus(l, 3); }},
      {"a label", [](Hotel& h, const std::string& l) { h.AddInfiniteBus(l); }},
      {"a label", [](Hotel& h, const std::string& l) { h.AddInfiniteBuses(l); }},
  };
  for (const Case& c : cases) {
    Hotel h = Hotel::New();
    c.admit(h, longest);
    std::istringstream in(h.Save());
    EXPECT_EQ(Hotel::Load(in).Record(), h.Record()) << c.name;
    const std::string why = refusal<std::length_error>([&] { c.admit(h, over); });
    EXPECT_NE(
        why.find(std::string(c.name) + " of 65537 bytes is longer than kMaxLabelBytes, 65536"),
        std::string::npos)
        << why;
    EXPECT_EQ(h.Arrivals().size(), 2U) << c.name;
  }
}

// No count of admissions is refused by default: a ledger kept for years outgrows any fixed
// number. The header's count reserves nothing the body does not deliver: a header that promises
// 10^7 + 1 admissions over a body of one is refused for the body, not for the count.
TEST(SavedHotels, TheDefaultsRefuseNoCountOfAdmissions) {
  EXPECT_EQ(ReplayLimits{}.MaxAdmissions, ~std::uint64_t{0});
  std::string file = fileOf(10'000'001, "b:blue:3");
  EXPECT_EQ(refusal<std::invalid_argument>([&] { Hotel::Load(std::string_view(file)); }),
            "brenlow::Hotel::Load: at byte 52 (the end): the header promised 10000001 admissions "
            "and 1 came");
  file = fileOf(18'446'744'073'709'551'615U, "");
  EXPECT_NE(refusal<std::invalid_argument>([&] { Hotel::Load(std::string_view(file)); }), "");
}

// A stream that fails every write, or that notes each flush.
class Sink : public std::streambuf {
 public:
  explicit Sink(bool fails) : fails_(fails) {}
  int flushes = 0;
  std::string kept;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (fails_) {
      return 0;
    }
    kept.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    return fails_ ? traits_type::eof() : (kept += traits_type::to_char_type(c), c);
  }
  int sync() override {
    ++flushes;
    return fails_ ? -1 : 0;
  }

 private:
  bool fails_;
};

// Save flushes the stream when done, and leaves one that failed failed, throwing nothing.
TEST(SavedHotels, SaveFlushesAndLeavesAFailedStreamFailed) {
  const Hotel h = walkthrough();
  Sink good(false);
  std::ostream out(&good);
  h.Save(out);
  EXPECT_TRUE(out.good());
  EXPECT_EQ(good.flushes, 1);
  EXPECT_EQ(good.kept, h.Save());
  Sink full(true);
  std::ostream refused(&full);
  EXPECT_NO_THROW(h.Save(refused));
  EXPECT_TRUE(refused.fail());
}

// A folder of its own for each test, removed after it.
class SavedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("brenlow-saved-") + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The names in the folder.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  std::filesystem::path folder_;
};

// SaveFile writes a file LoadFile reads back, replaces an older one whole, and leaves nothing
// else in the folder; what it writes is what Save writes.
TEST_F(SavedFile, SaveFileReplacesTheFileWholeAndLeavesNothingElse) {
  const std::filesystem::path path = folder_ / "ledger.brl";
  Hotel h = walkthrough();
  h.SaveFile(path);
  EXPECT_EQ(Hotel::LoadFile(path).Record(), h.Record());
  h.AddBus("green", 7);
  h.SaveFile(path);
  const Hotel back = Hotel::LoadFile(path);
  EXPECT_EQ(back.Record(), h.Record());
  EXPECT_EQ(back.Arrivals()[5].RoomOf(6), 6U);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, h.Save());
  EXPECT_EQ(names(), std::vector<std::string>{"ledger.brl"});
  EXPECT_EQ(Hotel::LoadFile(path, ReplayLimits{5, 5}).Arrivals().size(), 6U);
}

// The file system's refusals are filesystem_errors naming the path and the system's reason;
// a save that fails leaves the folder as it was, and a damaged file is refused as Load refuses
// it.
TEST_F(SavedFile, RefusalsNameThePathAndLeaveTheFolderAsItWas) {
  const Hotel h = walkthrough();
  const std::filesystem::path missing = folder_ / "no-such-folder" / "ledger.brl";
  const std::filesystem::path taken = folder_ / "a-folder";
  std::filesystem::create_directory(taken);
  struct Case {
    const char* what;
    std::function<void()> call;
    std::errc error;
  };
  const Case cases[] = {
      {"saving into a folder that does not exist", [&] { h.SaveFile(missing); },
       std::errc::no_such_file_or_directory},
      {"saving over a folder", [&] { h.SaveFile(taken); }, std::errc::is_a_directory},
      {"loading a file that does not exist",
       [&] { static_cast<void>(Hotel::LoadFile(folder_ / "none")); },
       std::errc::no_such_file_or_directory},
      {"loading a folder", [&] { static_cast<void>(Hotel::LoadFile(taken)); },
       std::errc::is_a_directory},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " did not throw";
    } catch (const std::filesystem::filesystem_error& e) {
      EXPECT_EQ(e.code(), std::make_error_code(c.error)) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("brenlow::Hotel::"), std::string::npos) << e.what();
    }
    EXPECT_EQ(names(), std::vector<std::string>{"a-folder"}) << c.what;
  }
  std::string damaged = h.Save();
  damaged[damaged.size() - 3] = 'x';
  std::ofstream(folder_ / "damaged.brl", std::ios::binary) << damaged;
  EXPECT_EQ(refusal<std::invalid_argument>([&] { Hotel::LoadFile(folder_ / "damaged.brl"); }),
            refusal<std::invalid_argument>([&] { Hotel::Load(std::string_view(damaged)); }));
}

}  // namespace
}  // namespace brenlow
