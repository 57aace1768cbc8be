// A hotel kept as a file: the record behind a header line that names the format, the number of
// admissions and the record's checksum, so that no damaged file loads as another hotel.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "brenlow/hotel.hpp"
#include "record_text.hpp"

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define BRENLOW_POSIX_FILES 1
#endif

namespace brenlow {

namespace {

using record::atByte;
using record::shown;

constexpr const char* kLoad = "brenlow::Hotel::Load";
constexpr std::string_view kMagic = "brenlow-record ";
constexpr std::uint64_t kVersion = 1;

// FNV-1a, 64 bits: the checksum of a saved hotel's body. Every step is a bijection of the
// state, so changing any one byte changes the sum.
class Checksum {
 public:
  Checksum() noexcept = default;
  explicit Checksum(std::uint64_t sum) noexcept : sum_(sum) {}

  static std::uint64_t step(std::uint64_t sum, char c) noexcept {
    return (sum ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  }
  void add(std::string_view bytes) noexcept {
    std::uint64_t sum = sum_;
    for (const char c : bytes) {
      sum = step(sum, c);
    }
    sum_ = sum;
  }
  std::uint64_t value() const noexcept { return sum_; }

 private:
  std::uint64_t sum_ = 0xCBF29CE484222325ULL;
};

std::string hex16(std::uint64_t v) {
  std::string out(16, '0');
  for (std::size_t i = 16; i-- > 0; v >>= 4U) {
    out[i] = record::hexDigit(static_cast<unsigned>(v & 0xFU), false);
  }
  return out;
}

[[noreturn]] void loadFails(std::size_t at, const std::string& byte, const std::string& why) {
  throw std::invalid_argument(std::string(kLoad) + ": " + atByte(at, byte) + ": " + why);
}

// The header of a saved hotel, read from its first line: what it promises of the body.
struct Header {
  std::uint64_t admissions = 0;
  std::uint64_t checksum = 0;
  std::size_t bytes = 0;  // the header's bytes, its line end included: where the body starts
};

// The 16 lower-case hexadecimal digits of a checksum at line[pos]; pos ends after them.
std::uint64_t readChecksum(std::string_view line, std::size_t& pos) {
  std::uint64_t checksum = 0;
  for (std::size_t i = 0; i < 16; ++i, ++pos) {
    const char h = pos < line.size() ? line[pos] : ' ';
    const int digit = h >= 'A' && h <= 'F' ? -1 : record::hexValue(h);
    if (digit < 0) {
      loadFails(pos, shown(line, pos), "the checksum is 16 lower-case hexadecimal digits");
    }
    checksum = (checksum << 4U) | static_cast<std::uint64_t>(digit);
  }
  return checksum;
}

// Reads the header from `line`, the file's first line without its "\n" ("\r" is removed here).
Header parseHeader(std::string_view line, bool ended, const ReplayLimits& limits) {
  const char* form =
      "a saved hotel starts with the line 'brenlow-record <version> <admissions> "
      "<checksum>'";
  Header header;
  header.bytes = line.size() + (ended ? 1 : 0);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  std::size_t pos = 0;
  for (; pos < kMagic.size(); ++pos) {
    if (pos >= line.size() || line[pos] != kMagic[pos]) {
      loadFails(pos, shown(line, pos), form);
    }
  }
  // A decimal field up to the next space or the line's end.
  const auto number = [&](const char* what) {
    const record::Decimal got =
        record::readDecimal(line, pos, std::numeric_limits<std::uint64_t>::max());
    pos = got.end;
    if (got.over || (pos < line.size() && line[pos] != ' ')) {
      loadFails(pos, shown(line, pos), std::string(what) + " must be a decimal number below 2^64");
    }
    if (!got.digits) {
      loadFails(pos, shown(line, pos), form);
    }
    return got.value;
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
  header.checksum = readChecksum(line, pos);
  if (pos != line.size()) {
    loadFails(pos, shown(line, pos), "the header ends after the checksum");
  }
  return header;
}

// The longest first line read: no header reaches it, so a missing line end is not read far.
constexpr std::size_t kLongestHeader = 96;

// The first pass over a saved hotel's body, fed as it comes: its admissions counted against
// the header, each admission's bytes bounded by the limit on labels (so that a stream's body is
// never held beyond an admission that is too long), its line end checked and its checksum
// matched, all before anything is built. What is left to the second pass is the grammar of
// each admission.
class BodyCheck {
 public:
  BodyCheck(const Header& header, const ReplayLimits& limits) noexcept
      : header_(header),
        offset_(header.bytes),
        pieceAt_(header.bytes),
        labelBytes_(limits.MaxLabelBytes),
        // An admission's text is bounded by the limit on labels: a guest has two, escaped 3
        // bytes a byte, and a few numbers.
        most_(limits.MaxLabelBytes > (std::uint64_t{1} << 40U) ? std::uint64_t{1} << 42U
                                                               : 6 * limits.MaxLabelBytes + 128) {}

  // Checks the next bytes of the body; returns how many of them, from the first, belong to the
  // record (the rest are its line end).
  std::size_t take(std::string_view got) {
    std::uint64_t sum = sum_.value();
    std::size_t i = 0;
    std::size_t kept = end_ == End::Open ? got.size() : 0;  // the record's bytes among these
    // The record's bytes: runs of an admission's bytes, each checksummed as it is scanned, and
    // the commas between them, up to the line end.
    while (i < got.size() && end_ == End::Open) {
      const char c = got[i];
      if (c == '\n' || c == '\r') {
        if (afterComma_) {
          loadFails(offset_ + i, shown(got, i),
                    "the record ends with a comma, where an admission should follow");
        }
        end_ = c == '\r' ? End::SawReturn : End::Closed;
        kept = i++;
        break;
      }
      if (c == ',') {
        sum = Checksum::step(sum, c);
        afterComma_ = true;
        pieceBytes_ = 0;
        pieceAt_ = offset_ + i + 1;
        ++i;
        continue;
      }
      if (pieceBytes_ == 0 && ++pieces_ > header_.admissions) {
        loadFails(pieceAt_, shown(got, i),
                  "more admissions than the header's " + std::to_string(header_.admissions));
      }
      std::size_t end = i;
      for (; end < got.size() && got[end] != ',' && got[end] != '\n' && got[end] != '\r'; ++end) {
        sum = Checksum::step(sum, got[end]);
      }
      if (pieceBytes_ + (end - i) > most_) {
        const std::size_t at = i + static_cast<std::size_t>(most_ - pieceBytes_);
        throw std::length_error(std::string(kLoad) + ": " + atByte(offset_ + at, shown(got, at)) +
                                ": an admission longer than ReplayLimits::MaxLabelBytes, " +
                                std::to_string(labelBytes_) + " bytes, allows");
      }
      pieceBytes_ += end - i;
      afterComma_ = false;
      i = end;
    }
    sum_ = Checksum(sum);
    // After the line end, "\n" to close "\r", and nothing else.
    for (; i < got.size(); ++i) {
      if (end_ == End::SawReturn && got[i] == '\n') {
        end_ = End::Closed;
      } else {
        loadFails(offset_ + i, shown(got, i), "bytes after the end of the record's line");
      }
    }
    offset_ += got.size();
    return kept;
  }

  // At the end of the file: the line end complete, every admission promised there, and the
  // checksum the header's.
  void finish() const {
    if (end_ == End::SawReturn) {
      loadFails(offset_, "the end", "a line end is \"\\n\" or \"\\r\\n\", not \"\\r\" alone");
    }
    if (end_ == End::Open && afterComma_) {
      loadFails(offset_, "the end",
                "the record ends with a comma, where an admission should follow");
    }
    if (pieces_ != header_.admissions) {
      loadFails(offset_, "the end",
                "the header promised " + std::to_string(header_.admissions) + " admissions and " +
                    std::to_string(pieces_) + " came");
    }
    if (sum_.value() != header_.checksum) {
      loadFails(offset_, "the end",
                "the body's checksum is " + hex16(sum_.value()) + ", and the header says " +
                    hex16(header_.checksum));
    }
  }

 private:
  // The line end after the body: "\n", or "\r\n"; nothing may follow it.
  enum class End { Open, SawReturn, Closed };

  const Header& header_;
  std::size_t offset_;   // of the next byte, in the file
  std::size_t pieceAt_;  // where the admission being read starts
  std::uint64_t labelBytes_;
  std::uint64_t most_;
  std::uint64_t pieces_ = 0;  // admissions begun: runs of bytes other than commas
  std::uint64_t pieceBytes_ = 0;
  bool afterComma_ = false;
  End end_ = End::Open;
  Checksum sum_;
};

// Writes the saved form of the hotel whose contents are `ledger` to `write(text)`, in blocks.
template <class Write>
void save(const detail::Ledger& ledger, Write write) {
  // The checksum first, from the admissions written one at a time, then the header and the
  // admissions again, in blocks: the whole text is never held.
  const std::size_t n = ledger.arrivals.size();
  Checksum sum;
  std::string block;
  record::Writer first(ledger);
  for (std::size_t i = 1; i < n; ++i) {
    block.clear();
    first.append(block, i);
    sum.add(block);
  }
  block = std::string(kMagic) + std::to_string(kVersion) + ' ' + std::to_string(n - 1) + ' ' +
          hex16(sum.value()) + '\n';
  constexpr std::size_t kBlock = 64 << 10;
  record::Writer second(ledger);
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

[[noreturn]] void fileFails(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(std::string("brenlow::Hotel::") + what, path,
                                          std::error_code(error, std::generic_category()));
}

#if defined(BRENLOW_POSIX_FILES)
// A file of a name of its own beside the target (in the same file system, so that renaming it
// over the target is atomic), removed on every way out but replace's success.
class TemporaryFile {
 public:
  TemporaryFile(const std::filesystem::path& folder, const std::filesystem::path& target)
      : name_((folder / ("." + target.filename().string() + ".XXXXXX")).string()) {
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) {
      fileFails("SaveFile", target, errno);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!kept_) {
      ::unlink(name_.c_str());
    }
  }

  // Writes `text` whole; the first error is kept, and replace reports it.
  void write(std::string_view text) noexcept {
    while (error_ == 0 && !text.empty()) {
      const ::ssize_t wrote = ::write(fd_, text.data(), text.size());
      if (wrote < 0) {
        error_ = errno == EINTR ? 0 : errno;
      } else {
        text.remove_prefix(static_cast<std::size_t>(wrote));
      }
    }
  }

  // Gives the file the mode the user's files get (mkstemp's is 0600), flushes it to the disk,
  // closes it and renames it over `target`. Throws filesystem_error naming `target` for the
  // first thing that failed, writing included.
  void replace(const std::filesystem::path& target) {
    const ::mode_t mask = ::umask(0);
    ::umask(mask);
    if (error_ == 0 && ::fchmod(fd_, 0666 & ~mask) != 0) {
      error_ = errno;
    }
    if (error_ == 0 && ::fsync(fd_) != 0) {
      error_ = errno;
    }
    if (::close(std::exchange(fd_, -1)) != 0 && error_ == 0) {
      error_ = errno;
    }
    if (error_ == 0 && std::rename(name_.c_str(), target.c_str()) != 0) {
      error_ = errno;
    }
    if (error_ != 0) {
      fileFails("SaveFile", target, error_);
    }
    kept_ = true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int error_ = 0;
  bool kept_ = false;
};

// Flushes the folder, so that a rename in it lasts through a crash. A hint where the system
// cannot: the file itself is whole either way.
void syncFolder(const std::filesystem::path& folder) noexcept {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    static_cast<void>(::fsync(dir));
    ::close(dir);
  }
}
#endif

}  // namespace

void Hotel::Save(std::ostream& out) const {
  save(*ledger_, [&out](std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  });
  out.flush();
}

std::string Hotel::Save() const {
  std::string file;
  save(*ledger_, [&file](std::string_view text) { file += text; });
  return file;
}

Hotel Hotel::Load(std::string_view file, const ReplayLimits& limits) {
  const std::size_t lineEnd = file.substr(0, kLongestHeader + 1).find('\n');
  const std::string_view line = file.substr(0, std::min(lineEnd, kLongestHeader + 1));
  if (line.size() > kLongestHeader) {
    loadFails(kLongestHeader, shown(line, kLongestHeader),
              "a saved hotel starts with the line 'brenlow-record <version> <admissions> "
              "<checksum>'");
  }
  const Header header = parseHeader(line, lineEnd != std::string_view::npos, limits);
  BodyCheck check(header, limits);
  const std::string_view body = file.substr(header.bytes);
  const std::size_t kept = check.take(body);
  check.finish();
  return fromCheckedRecord(body.substr(0, kept), header.admissions, limits, header.bytes);
}

Hotel Hotel::Load(std::istream& in, const ReplayLimits& limits) {
  std::string line;
  int c = 0;
  while (line.size() <= kLongestHeader && (c = in.get()) != std::char_traits<char>::eof() &&
         c != '\n') {
    line += static_cast<char>(c);
  }
  if (line.size() > kLongestHeader) {
    loadFails(kLongestHeader, shown(line, kLongestHeader),
              "a saved hotel starts with the line 'brenlow-record <version> <admissions> "
              "<checksum>'");
  }
  const Header header = parseHeader(line, c == '\n', limits);
  // The record is held as it comes, after its bytes were checked: never more of one admission
  // than the limit on labels allows.
  BodyCheck check(header, limits);
  std::string body;
  char buffer[1 << 14];
  for (;;) {
    in.read(buffer, sizeof buffer);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) {
      break;
    }
    body.append(buffer, check.take(std::string_view(buffer, got)));
  }
  check.finish();
  return fromCheckedRecord(body, header.admissions, limits, header.bytes);
}

Hotel Hotel::fromCheckedRecord(std::string_view record, std::uint64_t admissions,
                               const ReplayLimits& limits, std::size_t base) {
  Hotel hotel = New();
  // The body delivered that many admissions, so the room made for them is room they take.
  if (admissions < std::numeric_limits<std::size_t>::max()) {
    hotel.reserve(static_cast<std::size_t>(admissions));
  }
  record::admitAll(hotel, record, limits, kLoad, base);
  return hotel;
}

void Hotel::SaveFile(const std::filesystem::path& path) const {
  namespace fs = std::filesystem;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
#if defined(BRENLOW_POSIX_FILES)
  TemporaryFile file(folder, path);
  save(*ledger_, [&file](std::string_view text) { file.write(text); });
  file.replace(path);
  syncFolder(folder);
#else
  // Without POSIX calls: the standard streams and rename, which replaces the target where the
  // system's rename does.
  const fs::path temporary = folder / ("." + path.filename().string() + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    Save(out);
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temporary, ignored);
      fileFails("SaveFile", path, EIO);
    }
  }
  std::error_code renamed;
  fs::rename(temporary, path, renamed);
  if (renamed) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw fs::filesystem_error("brenlow::Hotel::SaveFile", path, renamed);
  }
#endif
}

Hotel Hotel::LoadFile(const std::filesystem::path& path, const ReplayLimits& limits) {
  std::error_code found;
  const std::filesystem::file_status status = std::filesystem::status(path, found);
  if (found) {
    throw std::filesystem::filesystem_error("brenlow::Hotel::LoadFile", path, found);
  }
  if (std::filesystem::is_directory(status)) {
    fileFails("LoadFile", path, EISDIR);
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fileFails("LoadFile", path, errno != 0 ? errno : EACCES);
  }
  // The whole file at once: its size, where the system tells it, then one read.
  std::string file;
  std::error_code sized;
  const std::uintmax_t size = std::filesystem::file_size(path, sized);
  if (!sized && size < std::numeric_limits<std::size_t>::max()) {
    file.resize(static_cast<std::size_t>(size));
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    file.resize(static_cast<std::size_t>(in.gcount()));
  }
  // Whatever more there is (a file that grew, or one of no size the system tells).
  char buffer[1 << 14];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    file.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    fileFails("LoadFile", path, EIO);
  }
  return Load(std::string_view(file), limits);
}

}  // namespace brenlow
