// A hotel as text and back: the admissions in order, in the form the explorer's link carries.
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// One admission as a record writes it: its code, its label and what its kind adds. `filed` is
// what a guest filed beside its ID, or null.
void appendAdmission(std::string& out, const Arrival& a, const detail::Ledger::Filed* filed) {
  const PartyKind kind = a.Kind();
  out += "gbif"[static_cast<int>(kind) - 1];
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

// Writes a hotel's admissions one at a time, each preceded by a comma but the first.
class Writer {
 public:
  explicit Writer(const detail::Ledger& ledger) noexcept
      : ledger_(ledger), next_(ledger.filed.begin()) {}

  // Appends admission `i` (1 to arrivals.size() - 1, in order) to `out`.
  void append(std::string& out, std::size_t i) {
    const Arrival& a = ledger_.arrivals[i];
    const bool files = next_ != ledger_.filed.end() && next_->idx == i;
    if (i > 1) {
      out += ',';
    }
    appendAdmission(out, a, files ? &*next_ : nullptr);
    next_ += files ? 1 : 0;
  }

 private:
  const detail::Ledger& ledger_;
  StableList<detail::Ledger::Filed>::const_iterator next_;
};

// How an error names the byte it points at: 'x' when printable, 0x0a when not, and "the end"
// past the last byte.
std::string shown(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return "the end";
  }
  const auto c = static_cast<unsigned char>(text[at]);
  if (c > ' ' && c < 0x7F && c != '\'') {
    return std::string{'\'', static_cast<char>(c), '\''};
  }
  constexpr std::string_view kHex = "0123456789abcdef";
  return std::string{'0', 'x', kHex[c >> 4U], kHex[c & 0xFU]};
}

// "at byte N (shown)": where an error points, offsets counting from 0.
std::string atByte(std::size_t offset, const std::string& byte) {
  return "at byte " + std::to_string(offset) + " (" + byte + ")";
}

// FNV-1a, 64 bits: the checksum of a saved hotel's body. Every step is a bijection of the
// state, so changing any one byte changes the sum.
class Checksum {
 public:
  void add(std::string_view bytes) noexcept {
    for (const char c : bytes) {
      sum_ = (sum_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
  }
  std::uint64_t value() const noexcept { return sum_; }

 private:
  std::uint64_t sum_ = 0xCBF29CE484222325ULL;
};

std::string hex16(std::uint64_t v) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out(16, '0');
  for (std::size_t i = 16; i-- > 0; v >>= 4U) {
    out[i] = kHex[v & 0xFU];
  }
  return out;
}

// Reads a record front to back, one admission at a time, and says where it went wrong. The
// text is a whole record, or one admission of a longer text that starts at byte `base` of it.
class Reader {
 public:
  Reader(std::string_view text, const ReplayLimits& limits, const char* where, std::size_t base = 0,
         std::uint64_t admitted = 0) noexcept
      : text_(text), limits_(limits), where_(where), base_(base), admission_(admitted) {}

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

  [[noreturn]] void fail(std::size_t at, const std::string& why) const {
    throw std::invalid_argument(std::string(where_) + ": " + atByte(base_ + at, shown(text_, at)) +
                                " in admission " + std::to_string(admission_) + ": " + why);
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

  // A decimal number up to `max`, up to the next ':' or ',' or the end. An error points at the
  // byte that is not a digit, or at the digit that takes the number beyond `range`.
  std::uint64_t magnitude(const char* what, std::uint64_t max, const char* range) {
    const std::size_t first = pos_;
    std::uint64_t value = 0;
    while (!atEnd() && text_[pos_] != ':') {
      const char c = text_[pos_];
      if (c < '0' || c > '9') {
        fail(pos_, std::string(what) + " must be a decimal number");
      }
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (value > (max - digit) / 10) {
        fail(pos_, std::string(what) + " must be " + range);
      }
      value = value * 10 + digit;
      ++pos_;
    }
    if (pos_ == first) {
      fail(pos_, std::string(what) + " must be a decimal number");
    }
    return value;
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
  std::uint64_t admission_;  // 1 for the first admitted party (0 is the founders)
};

constexpr const char* kReplay = "brenlow::Hotel::Replay";
constexpr const char* kLoad = "brenlow::Hotel::Load";
constexpr std::string_view kMagic = "brenlow-record ";
constexpr std::uint64_t kVersion = 1;

// The header of a saved hotel, read from its first line: what it promises of the body.
struct Header {
  std::uint64_t admissions = 0;
  std::uint64_t checksum = 0;
  std::size_t bytes = 0;  // the header's bytes, its line end included: where the body starts
};

[[noreturn]] void loadFails(std::size_t at, const std::string& byte, const std::string& why) {
  throw std::invalid_argument(std::string(kLoad) + ": " + atByte(at, byte) + ": " + why);
}

// Where a saved hotel is read from: a stream, read in blocks, or text already in memory.
class StreamBytes {
 public:
  explicit StreamBytes(std::istream& in) : in_(in) {}
  // The next byte, or -1 at the end.
  int nextByte() {
    const int c = in_.get();
    return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
  }
  // The next bytes, as many as come in one read; empty at the end. Valid until the next call.
  std::string_view nextBlock() {
    in_.read(buffer_, sizeof buffer_);
    return {buffer_, static_cast<std::size_t>(in_.gcount())};
  }

 private:
  std::istream& in_;
  char buffer_[1 << 14];
};

class TextBytes {
 public:
  explicit TextBytes(std::string_view text) noexcept : text_(text) {}
  int nextByte() noexcept {
    if (text_.empty()) {
      return -1;
    }
    const auto c = static_cast<unsigned char>(text_.front());
    text_.remove_prefix(1);
    return c;
  }
  std::string_view nextBlock() noexcept { return std::exchange(text_, std::string_view()); }

 private:
  std::string_view text_;
};

template <class Bytes>
Header readHeader(Bytes& in, const ReplayLimits& limits) {
  // The first line, up to a length no header reaches (a missing line end is not read far).
  constexpr std::size_t kMost = 96;
  std::string line;
  int c = 0;
  while (line.size() <= kMost && (c = in.nextByte()) != -1 && c != '\n') {
    line += static_cast<char>(c);
  }
  const char* form =
      "a saved hotel starts with the line 'brenlow-record <version> <admissions> "
      "<checksum>'";
  if (line.size() > kMost) {
    loadFails(kMost, shown(line, kMost), form);
  }
  Header header;
  header.bytes = line.size() + (c == '\n' ? 1 : 0);
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  std::size_t pos = 0;
  for (; pos < kMagic.size(); ++pos) {
    if (pos >= line.size() || line[pos] != kMagic[pos]) {
      loadFails(pos, shown(line, pos), form);
    }
  }
  // A decimal field up to the next space or the line's end.
  const auto number = [&](const char* what) {
    const std::size_t first = pos;
    std::uint64_t value = 0;
    for (; pos < line.size() && line[pos] != ' '; ++pos) {
      const char d = line[pos];
      const auto digit = static_cast<std::uint64_t>(d - '0');
      if (d < '0' || d > '9' || value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        loadFails(pos, shown(line, pos),
                  std::string(what) + " must be a decimal number below 2^64");
      }
      value = value * 10 + digit;
    }
    if (pos == first) {
      loadFails(pos, shown(line, pos), form);
    }
    return value;
  };
  const std::size_t versionAt = pos;
  const std::uint64_t version = number("the version");
  if (version != kVersion) {
    loadFails(versionAt, shown(line, versionAt),
              "version " + std::to_string(version) + ", and this reads version " +
                  std::to_string(kVersion));
  }
  if (pos >= line.size()) {
    loadFails(pos, shown(line, pos), form);
  }
  ++pos;
  const std::size_t countAt = pos;
  header.admissions = number("the number of admissions");
  if (header.admissions > limits.MaxAdmissions) {
    throw std::length_error(std::string(kLoad) + ": " + atByte(countAt, shown(line, countAt)) +
                            ": the header promises " + std::to_string(header.admissions) +
                            " admissions, more than ReplayLimits::MaxAdmissions, " +
                            std::to_string(limits.MaxAdmissions));
  }
  if (pos >= line.size()) {
    loadFails(pos, shown(line, pos), form);
  }
  ++pos;
  for (std::size_t i = 0; i < 16; ++i, ++pos) {
    const char h = pos < line.size() ? line[pos] : ' ';
    const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
    if (digit < 0) {
      loadFails(pos, shown(line, pos), "the checksum is 16 lower-case hexadecimal digits");
    }
    header.checksum = (header.checksum << 4U) | static_cast<std::uint64_t>(digit);
  }
  if (pos != line.size()) {
    loadFails(pos, shown(line, pos), "the header ends after the checksum");
  }
  return header;
}

}  // namespace

std::string Hotel::Record() const {
  std::string out;
  // Room for a short record of every party at once: most fit, and the rest grows as usual.
  out.reserve(16 * ledger_->arrivals.size());
  Writer writer(*ledger_);
  for (std::size_t i = 1; i < ledger_->arrivals.size(); ++i) {
    writer.append(out, i);
  }
  return out;
}

namespace {

// Writes the saved form of the hotel whose contents are `ledger` to `write(text)`, in blocks.
template <class Write>
void save(const detail::Ledger& ledger, Write write) {
  // The checksum first, from the admissions written one at a time, then the header and the
  // admissions again, in blocks: the whole text is never held.
  const std::size_t n = ledger.arrivals.size();
  Checksum sum;
  std::string block;
  Writer first(ledger);
  for (std::size_t i = 1; i < n; ++i) {
    block.clear();
    first.append(block, i);
    sum.add(block);
  }
  block = std::string(kMagic) + std::to_string(kVersion) + ' ' + std::to_string(n - 1) + ' ' +
          hex16(sum.value()) + '\n';
  constexpr std::size_t kBlock = 64 << 10;
  Writer second(ledger);
  for (std::size_t i = 1; i < n; ++i) {
    second.append(block, i);
    if (block.size() >= kBlock) {
      write(std::string_view(block));
      block.clear();
    }
  }
  block += '\n';
  write(std::string_view(block));
}

}  // namespace

void Hotel::Save(std::ostream& out) const {
  save(*ledger_, [&out](std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  });
}

std::string Hotel::Save() const {
  std::string file;
  save(*ledger_, [&file](std::string_view text) { file += text; });
  return file;
}

Hotel Hotel::Load(std::istream& in, const ReplayLimits& limits) {
  StreamBytes bytes(in);
  return loadFrom(bytes, limits);
}

Hotel Hotel::Load(std::string_view file, const ReplayLimits& limits) {
  TextBytes bytes(file);
  return loadFrom(bytes, limits);
}

template <class Bytes>
Hotel Hotel::loadFrom(Bytes& in, const ReplayLimits& limits) {
  const Header header = readHeader(in, limits);
  Hotel hotel = New();
  Checksum sum;
  std::string piece;                   // the admission being read
  std::size_t offset = header.bytes;   // of the next byte
  std::size_t pieceAt = header.bytes;  // where the admission being read starts
  std::uint64_t admitted = 0;
  bool afterComma = false;
  // An admission's text is bounded by the limit on labels: a guest has two, escaped 3 bytes
  // a byte, and a few numbers.
  const std::uint64_t most = limits.MaxLabelBytes > (std::uint64_t{1} << 40U)
                                 ? std::uint64_t{1} << 42U
                                 : 6 * limits.MaxLabelBytes + 128;
  const auto admitPiece = [&] {
    if (admitted == header.admissions) {
      loadFails(pieceAt, shown(piece, 0),
                "more admissions than the header's " + std::to_string(header.admissions));
    }
    if (piece.empty()) {
      loadFails(pieceAt, shown(piece, 0),
                afterComma || admitted > 0
                    ? "an admission is g:<id>, b:<label>:<k>, i:<label> or f:<label>"
                    : "the body is empty, where the header promises admissions");
    }
    Reader reader(piece, limits, kLoad, pieceAt, admitted);
    reader.admitNext(hotel);
    ++admitted;
    piece.clear();
  };
  // The line end after the body: "\n", or "\r\n"; nothing may follow it.
  enum class End { Open, SawReturn, Closed } end = End::Open;
  for (;;) {
    const std::string_view got = in.nextBlock();
    if (got.empty()) {
      break;
    }
    for (std::size_t i = 0; i < got.size(); ++i, ++offset) {
      const char c = got[i];
      const auto byte = [&c] { return shown(std::string_view(&c, 1), 0); };
      if (end != End::Open) {
        if (end == End::SawReturn && c == '\n') {
          end = End::Closed;
          continue;
        }
        loadFails(offset, byte(), "bytes after the end of the record's line");
      }
      if (c == ',') {
        admitPiece();
        sum.add(",");
        afterComma = true;
        pieceAt = offset + 1;
      } else if (c == '\n' || c == '\r') {
        if (afterComma && piece.empty()) {
          loadFails(offset, byte(),
                    "the record ends with a comma, where an admission should follow");
        }
        if (!piece.empty() || header.admissions != 0) {
          admitPiece();
        }
        end = c == '\r' ? End::SawReturn : End::Closed;
      } else {
        if (piece.size() >= most) {
          throw std::length_error(std::string(kLoad) + ": " + atByte(offset, byte()) +
                                  ": an admission longer than ReplayLimits::MaxLabelBytes, " +
                                  std::to_string(limits.MaxLabelBytes) + " bytes, allows");
        }
        piece += c;
        sum.add(std::string_view(&c, 1));
        afterComma = false;
      }
    }
  }
  if (end == End::SawReturn) {
    loadFails(offset, "the end", "a line end is \"\\n\" or \"\\r\\n\", not \"\\r\" alone");
  }
  if (end == End::Open && (!piece.empty() || afterComma || header.admissions != 0)) {
    if (afterComma && piece.empty()) {
      loadFails(offset, "the end",
                "the record ends with a comma, where an admission should follow");
    }
    admitPiece();  // the last line end is optional
  }
  if (admitted != header.admissions) {
    loadFails(offset, "the end",
              "the header promised " + std::to_string(header.admissions) + " admissions and " +
                  std::to_string(admitted) + " came");
  }
  if (sum.value() != header.checksum) {
    loadFails(offset, "the end",
              "the body's checksum is " + hex16(sum.value()) + ", and the header says " +
                  hex16(header.checksum));
  }
  return hotel;
}

Hotel Hotel::Replay(std::string_view record, const ReplayLimits& limits) {
  // One line end after the record, as editors and echo write it, is not part of it.
  if (record.size() >= 2 && record.substr(record.size() - 2) == "\r\n") {
    record.remove_suffix(2);
  } else if (!record.empty() && record.back() == '\n') {
    record.remove_suffix(1);
  }
  Hotel hotel = New();
  Reader reader(record, limits, kReplay);
  while (!reader.done()) {
    reader.admitNext(hotel);
  }
  return hotel;
}

}  // namespace brenlow
