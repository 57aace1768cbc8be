// A hotel as text and back: the admissions in order, in the form the explorer's link carries.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brenlow/hotel.hpp"
#include "party_labels.hpp"
#include "record_text.hpp"

namespace brenlow::record {

char hexDigit(unsigned v, bool upper) noexcept {
  constexpr std::string_view kHex = "0123456789abcdef0123456789ABCDEF";
  return kHex[(v & 0xFU) + (upper ? 16U : 0U)];
}

int hexValue(char c) noexcept {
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

Decimal readDecimal(std::string_view text, std::size_t pos, std::uint64_t max) noexcept {
  Decimal got;
  got.end = pos;
  for (; got.end < text.size(); ++got.end) {
    const char c = text[got.end];
    if (c < '0' || c > '9') {
      break;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (got.value > (max - digit) / 10) {
      got.over = true;
      break;
    }
    got.value = got.value * 10 + digit;
    got.digits = true;
  }
  return got;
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

std::string shown(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return "the end";
  }
  const auto c = static_cast<unsigned char>(text[at]);
  if (c > ' ' && c < 0x7F && c != '\'') {
    return std::string{'\'', static_cast<char>(c), '\''};
  }
  return std::string{'0', 'x', hexDigit(c >> 4U, false), hexDigit(c, false)};
}

std::string atByte(std::size_t offset, const std::string& byte) {
  return "at byte " + std::to_string(offset) + " (" + byte + ")";
}

namespace {

// The bytes a label keeps as they are: those JavaScript's encodeURIComponent leaves alone, so
// that both sides write the same record.
bool keptAsIs(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

void appendEncoded(std::string& out, std::string_view text) {
  std::size_t kept = 0;  // the start of the run of bytes kept as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (keptAsIs(c)) {
      continue;
    }
    out.append(text, kept, i - kept);
    const char escape[] = {'%', hexDigit(c >> 4U, true), hexDigit(c, true)};
    out.append(escape, sizeof escape);
    kept = i + 1;
  }
  out.append(text, kept);
}

void appendSigned(std::string& out, std::int64_t v) {
  if (v < 0) {
    out += '-';
  }
  // The magnitude in unsigned arithmetic, where -2^63 has one.
  const auto bits = static_cast<std::uint64_t>(v);
  appendUnsigned(out, v < 0 ? ~bits + 1 : bits);
}

// One admission as a record writes it: its code, its label and what its kind adds. `filed` is
// what a guest filed beside its ID, or null.
void appendAdmission(std::string& out, const Arrival& a, const detail::Ledger::Filed* filed) {
  const PartyKind kind = a.Kind();
  out += recordCode(kind);
  out += ':';
  appendEncoded(out, std::string_view(a.Label()).substr(labelPrefix(kind).size()));
  if (kind == PartyKind::Bus) {
    out += ':';
    appendUnsigned(out, *a.Members());
  } else if (filed != nullptr) {
    out += ':';
    appendEncoded(out, filed->kind);
    out += ':';
    appendSigned(out, filed->vcpu);
    out += ':';
    appendSigned(out, filed->memMB);
  }
}

// Reads a record front to back, one admission at a time, and says where it went wrong. Offsets
// in its errors count from `base`, the place of the text's first byte in what the caller read.
class Reader {
 public:
  Reader(std::string_view text, const ReplayLimits& limits, const char* where,
         std::size_t base) noexcept
      : text_(text), limits_(limits), where_(where), base_(base) {}

  bool done() const noexcept { return pos_ >= text_.size(); }

  // Reads one admission into `hotel`, and the comma after it, if any.
  void admitNext(Hotel& hotel) {
    ++admission_;
    start_ = pos_;
    if (admission_ > limits_.MaxAdmissions) {
      throw std::length_error(std::string(where_) + ": " +
                              atByte(base_ + pos_, shown(text_, pos_)) +
                              ": more admissions than ReplayLimits::MaxAdmissions, " +
                              std::to_string(limits_.MaxAdmissions));
    }
    switch (code()) {
      case PartyKind::Guest:
        admitGuest(hotel);
        break;
      case PartyKind::Bus: {
        const std::string name = label("a bus's label");
        expect(':', "a bus is b:<label>:<k>");
        const auto k = unsignedNumber("a bus's size");
        hotel.AddBus(name, k);
        break;
      }
      case PartyKind::InfiniteBus:
        hotel.AddInfiniteBus(label("an infinite bus's label"));
        break;
      case PartyKind::InfiniteBuses:
        hotel.AddInfiniteBuses(label("a fleet's label"));
        break;
      case PartyKind::FoundingResidents:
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
  [[noreturn]] void fail(std::size_t at, const std::string& why) const {
    throw std::invalid_argument(std::string(where_) + ": " + atByte(base_ + at, shown(text_, at)) +
                                " in admission " + std::to_string(admission_) + ": " + why);
  }

  bool atEnd() const noexcept { return done() || text_[pos_] == ','; }

  // The kind's code and its colon; FoundingResidents for a code no admission has.
  PartyKind code() {
    const std::size_t colon = text_.find(':', pos_);
    const std::size_t comma = text_.find(',', pos_);
    if (colon == std::string_view::npos || (comma != std::string_view::npos && comma < colon)) {
      fail(pos_, "an admission is g:<id>, b:<label>:<k>, i:<label> or f:<label>");
    }
    const std::string_view code = text_.substr(pos_, colon - pos_);
    pos_ = colon + 1;
    return code.size() == 1 ? kindOfRecordCode(code[0]) : PartyKind::FoundingResidents;
  }

  void admitGuest(Hotel& hotel) {
    constexpr const char* kForm = "a guest is g:<id> or g:<id>:<kind>:<vcpu>:<memMB>";
    std::string id = label("a guest's ID");
    if (atEnd()) {
      hotel.AddGuest(Request{std::move(id), {}, 0, 0});
      return;
    }
    expect(':', kForm);
    std::string kind = label("a guest's kind");
    expect(':', kForm);
    const std::int64_t vcpu = signedNumber("a guest's vcpu");
    expect(':', kForm);
    const std::int64_t memMB = signedNumber("a guest's memMB");
    hotel.AddGuest(Request{std::move(id), std::move(kind), vcpu, memMB});
  }

  void expect(char c, const char* form) {
    if (done() || text_[pos_] != c) {
      fail(pos_, form);
    }
    ++pos_;
  }

  // A percent-encoded text up to the next ':' or ',' or the end: the bytes Record keeps as they
  // are, and %XX for any byte; at most ReplayLimits::MaxLabelBytes of them once decoded.
  std::string label(const char* what) {
    std::string out;
    while (!atEnd() && text_[pos_] != ':') {
      if (out.size() >= limits_.MaxLabelBytes) {
        throw std::length_error(std::string(where_) + ": " +
                                atByte(base_ + pos_, shown(text_, pos_)) + " in admission " +
                                std::to_string(admission_) + ": " + what +
                                " is longer than ReplayLimits::MaxLabelBytes, " +
                                std::to_string(limits_.MaxLabelBytes) + " bytes");
      }
      const char c = text_[pos_];
      if (c != '%') {
        if (!keptAsIs(static_cast<unsigned char>(c))) {
          fail(pos_, std::string(what) + " holds a byte that a record writes as %XX");
        }
        out += c;
        ++pos_;
        continue;
      }
      const int high = pos_ + 1 < text_.size() ? hexValue(text_[pos_ + 1]) : -1;
      const int low = pos_ + 2 < text_.size() ? hexValue(text_[pos_ + 2]) : -1;
      if (high < 0 || low < 0) {
        fail(pos_, std::string(what) + " holds a % not followed by two hexadecimal digits");
      }
      out += static_cast<char>(high * 16 + low);
      pos_ += 3;
    }
    return out;
  }

  // A decimal number up to `max`, up to the next ':' or ',' or the end. An error points at the
  // byte that is not a digit, or at the digit that takes the number beyond `range`.
  std::uint64_t magnitude(const char* what, std::uint64_t max, const char* range) {
    const Decimal got = readDecimal(text_, pos_, max);
    pos_ = got.end;
    if (got.over) {
      fail(pos_, std::string(what) + " must be " + range);
    }
    if (!got.digits || (!atEnd() && text_[pos_] != ':')) {
      fail(pos_, std::string(what) + " must be a decimal number");
    }
    return got.value;
  }

  std::uint64_t unsignedNumber(const char* what) {
    return magnitude(what, std::numeric_limits<std::uint64_t>::max(),
                     "from 0 to 18446744073709551615");
  }

  std::int64_t signedNumber(const char* what) {
    const bool negative = !done() && text_[pos_] == '-';
    pos_ += negative ? 1 : 0;
    constexpr auto kTop = std::uint64_t{1} << 63U;  // -(-2^63): the largest magnitude
    const std::uint64_t m = magnitude(what, negative ? kTop : kTop - 1,
                                      "from -9223372036854775808 to 9223372036854775807");
    return negative ? static_cast<std::int64_t>(~m + 1) : static_cast<std::int64_t>(m);
  }

  std::string_view text_;
  const ReplayLimits& limits_;
  const char* where_;
  std::size_t base_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;
  std::uint64_t admission_ = 0;  // 1 for the first admitted party (0 is the founders)
};

}  // namespace

void Writer::append(std::string& out, std::size_t i) {
  const Arrival& a = ledger_.arrivals[i];
  const bool files = next_ != ledger_.filed.end() && next_->idx == i;
  if (i > 1) {
    out += ',';
  }
  appendAdmission(out, a, files ? &*next_ : nullptr);
  next_ += files ? 1 : 0;
}

void admitAll(Hotel& hotel, std::string_view text, const ReplayLimits& limits, const char* where,
              std::size_t base) {
  Reader reader(text, limits, where, base);
  while (!reader.done()) {
    reader.admitNext(hotel);
  }
}

}  // namespace brenlow::record

namespace brenlow {

std::string Hotel::Record() const {
  std::string out;
  // Room for a short record of every party at once: most fit, and the rest grows as usual.
  out.reserve(16 * ledger_->arrivals.size());
  record::Writer writer(*ledger_);
  for (std::size_t i = 1; i < ledger_->arrivals.size(); ++i) {
    writer.append(out, i);
  }
  return out;
}

Hotel Hotel::Replay(std::string_view record, const ReplayLimits& limits) {
  // One line end after the record, as editors and echo write it, is not part of it.
  if (record.size() >= 2 && record.substr(record.size() - 2) == "\r\n") {
    record.remove_suffix(2);
  } else if (!record.empty() && record.back() == '\n') {
    record.remove_suffix(1);
  }
  Hotel hotel = New();
  record::admitAll(hotel, record, limits, "brenlow::Hotel::Replay", 0);
  return hotel;
}

}  // namespace brenlow
