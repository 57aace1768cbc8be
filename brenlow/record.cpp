// A hotel as text and back: the admissions in order, in the form the explorer's link carries.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brenlow/hotel.hpp"
#include "party_labels.hpp"

namespace brenlow {

namespace {

// The bytes a label keeps as they are: those JavaScript's encodeURIComponent leaves alone, so
// that both sides write the same record.
bool keptAsIs(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

void appendEncoded(std::string& out, std::string_view text) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::size_t kept = 0;  // the start of the run of bytes kept as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (keptAsIs(c)) {
      continue;
    }
    out.append(text, kept, i - kept);
    const char escape[] = {'%', kHex[c >> 4U], kHex[c & 0xFU]};
    out.append(escape, sizeof escape);
    kept = i + 1;
  }
  out.append(text, kept);
}

void appendUnsigned(std::string& out, std::uint64_t v) {
  char digits[20];
  std::size_t first = sizeof digits;
  do {
    digits[--first] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(digits + first, sizeof digits - first);
}

void appendSigned(std::string& out, std::int64_t v) {
  if (v < 0) {
    out += '-';
  }
  // The magnitude in unsigned arithmetic, where -2^63 has one.
  const auto bits = static_cast<std::uint64_t>(v);
  appendUnsigned(out, v < 0 ? ~bits + 1 : bits);
}

// Reads a record front to back, one admission at a time, and says where it went wrong.
class Reader {
 public:
  explicit Reader(std::string_view text) noexcept : text_(text) {}

  bool done() const noexcept { return pos_ >= text_.size(); }

  // Reads one admission into `hotel`, and the comma after it, if any.
  void admitNext(Hotel& hotel) {
    ++admission_;
    start_ = pos_;
    const std::string_view code = field();
    if (code == "g") {
      std::string id = label("a guest's ID");
      if (atEnd()) {
        hotel.AddGuest(Request{std::move(id), {}, 0, 0});
      } else {
        expect(':', "a guest is g:<id> or g:<id>:<kind>:<vcpu>:<memMB>");
        std::string kind = label("a guest's kind");
        expect(':', "a guest is g:<id> or g:<id>:<kind>:<vcpu>:<memMB>");
        const std::int64_t vcpu = signedNumber("a guest's vcpu");
        expect(':', "a guest is g:<id> or g:<id>:<kind>:<vcpu>:<memMB>");
        const std::int64_t memMB = signedNumber("a guest's memMB");
        hotel.AddGuest(Request{std::move(id), std::move(kind), vcpu, memMB});
      }
    } else if (code == "b") {
      const std::string name = label("a bus's label");
      expect(':', "a bus is b:<label>:<k>");
      const auto k = unsignedNumber("a bus's size");
      hotel.AddBus(name, k);
    } else if (code == "i") {
      hotel.AddInfiniteBus(label("an infinite bus's label"));
    } else if (code == "f") {
      hotel.AddInfiniteBuses(label("a fleet's label"));
    } else {
      fail(start_, "an admission starts with g:, b:, i: or f:");
    }
    if (!done()) {
      if (text_[pos_] != ',') {
        fail(pos_, "an admission ends at a comma or at the end of the record");
      }
      ++pos_;
      if (done()) {
        fail(pos_, "the record ends with a comma, where an admission should follow");
      }
    }
  }

 private:
  bool atEnd() const noexcept { return done() || text_[pos_] == ','; }

  // The kind's code and its colon.
  std::string_view field() {
    const std::size_t colon = text_.find(':', pos_);
    const std::size_t comma = text_.find(',', pos_);
    if (colon == std::string_view::npos || (comma != std::string_view::npos && comma < colon)) {
      fail(pos_, "an admission is g:<id>, b:<label>:<k>, i:<label> or f:<label>");
    }
    const std::string_view code = text_.substr(pos_, colon - pos_);
    pos_ = colon + 1;
    return code;
  }

  void expect(char c, const char* form) {
    if (done() || text_[pos_] != c) {
      fail(pos_, form);
    }
    ++pos_;
  }

  // A percent-encoded text up to the next ':' or ',' or the end: the bytes Record keeps as they
  // are, and %XX for any byte.
  std::string label(const char* what) {
    std::string out;
    while (!atEnd() && text_[pos_] != ':') {
      const char c = text_[pos_];
      if (c != '%') {
        if (!keptAsIs(static_cast<unsigned char>(c))) {
          fail(pos_, std::string(what) + " holds a byte that a record writes as %XX");
        }
        out += c;
        ++pos_;
        continue;
      }
      const int high = pos_ + 1 < text_.size() ? hex(text_[pos_ + 1]) : -1;
      const int low = pos_ + 2 < text_.size() ? hex(text_[pos_ + 2]) : -1;
      if (high < 0 || low < 0) {
        fail(pos_, std::string(what) + " holds a % not followed by two hexadecimal digits");
      }
      out += static_cast<char>(high * 16 + low);
      pos_ += 3;
    }
    return out;
  }

  static int hex(char c) noexcept {
    if (c >= '0' && c <= '9') {
      return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
      return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
      return c - 'a' + 10;
    }
    return -1;
  }

  // A decimal number from `min` to `max` (a leading '-' when min is negative), up to the next
  // ':' or ',' or the end.
  std::uint64_t magnitude(const char* what, bool negative, std::uint64_t max, const char* range) {
    const std::size_t first = pos_;
    std::uint64_t value = 0;
    bool inRange = true;
    while (!atEnd() && text_[pos_] != ':') {
      const char c = text_[pos_];
      if (c < '0' || c > '9') {
        fail(first, std::string(what) + " must be a decimal number");
      }
      const auto digit = static_cast<std::uint64_t>(c - '0');
      inRange = inRange && value <= (max - digit) / 10;
      value = inRange ? value * 10 + digit : value;
      ++pos_;
    }
    if (pos_ == first) {
      fail(first, std::string(what) + " must be a decimal number");
    }
    if (!inRange) {
      fail(first - (negative ? 1 : 0), std::string(what) + " must be " + range);
    }
    return value;
  }

  std::uint64_t unsignedNumber(const char* what) {
    return magnitude(what, false, std::numeric_limits<std::uint64_t>::max(),
                     "from 0 to 18446744073709551615");
  }

  std::int64_t signedNumber(const char* what) {
    const bool negative = !done() && text_[pos_] == '-';
    pos_ += negative ? 1 : 0;
    constexpr auto kTop = std::uint64_t{1} << 63U;  // -(-2^63): the largest magnitude
    const std::uint64_t m = magnitude(what, negative, negative ? kTop : kTop - 1,
                                      "from -9223372036854775808 to 9223372036854775807");
    return negative ? static_cast<std::int64_t>(~m + 1) : static_cast<std::int64_t>(m);
  }

  [[noreturn]] void fail(std::size_t at, const std::string& why) const {
    throw std::invalid_argument("brenlow::Hotel::Replay: at byte " + std::to_string(at) +
                                " (admission " + std::to_string(admission_) + "): " + why);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;
  std::size_t admission_ = 0;  // 1 for the first admitted party (0 is the founders)
};

}  // namespace

std::string Hotel::Record() const {
  std::string out;
  // Room for a short record of every party at once: most fit, and the rest grows as usual.
  out.reserve(16 * ledger_->arrivals.size());
  const auto& filed = ledger_->filed;
  auto next = filed.begin();
  for (const Arrival& a : ledger_->arrivals) {
    const PartyKind kind = a.Kind();
    if (kind == PartyKind::FoundingResidents) {
      continue;
    }
    if (!out.empty()) {
      out += ',';
    }
    out += "gbif"[static_cast<int>(kind) - 1];
    out += ':';
    appendEncoded(out, std::string_view(a.Label()).substr(labelPrefix(kind).size()));
    if (kind == PartyKind::Bus) {
      out += ':';
      appendUnsigned(out, *a.Members());
    } else if (kind == PartyKind::Guest && next != filed.end() && next->idx == a.idx()) {
      out += ':';
      appendEncoded(out, next->kind);
      out += ':';
      appendSigned(out, next->vcpu);
      out += ':';
      appendSigned(out, next->memMB);
      ++next;
    }
  }
  return out;
}

Hotel Hotel::Replay(std::string_view record) {
  Hotel hotel = New();
  Reader reader(record);
  while (!reader.done()) {
    reader.admitNext(hotel);
  }
  return hotel;
}

}  // namespace brenlow
