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
  void add(std::string_view bytes) noexcept {
    std::uint64_t sum = sum_;
    for (const char c : bytes) {
      sum = (sum ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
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
  for (std::size_t i = 0; i < 16; ++i, ++pos) {
    const char h = pos < line.size() ? line[pos] : ' ';
    const int digit = h >= 'A' && h <= 'F' ? -1 : record::hexValue(h);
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
    std::size_t kept = 0;
    for (std::size_t i = 0; i < got.size(); ++i, ++offset_) {
      const char c = got[i];
      if (end_ != End::Open) {
        if (end_ == End::SawReturn && c == '\n') {
          end_ = End::Closed;
          continue;
        }
        loadFails(offset_, shown(got, i), "bytes after the end of the record's line");
      }
      if (c == ',') {
        afterComma_ = true;
        pieceBytes_ = 0;
        pieceAt_ = offset_ + 1;
      } else if (c == '\n' || c == '\r') {
        if (afterComma_) {
          loadFails(offset_, shown(got, i),
                    "the record ends with a comma, where an admission should follow");
        }
        end_ = c == '\r' ? End::SawReturn : End::Closed;
        continue;
      } else {
        if (pieceBytes_ == 0 && ++pieces_ > header_.admissions) {
          loadFails(pieceAt_, shown(got, i),
                    "more admissions than the header's " + std::to_string(header_.admissions));
        }
        if (++pieceBytes_ > most_) {
          throw std::length_error(std::string(kLoad) + ": " + atByte(offset_, shown(got, i)) +
                                  ": an admission longer than ReplayLimits::MaxLabelBytes, " +
                                  std::to_string(labelBytes_) + " bytes, allows");
        }
        afterComma_ = false;
      }
      kept = i + 1;
    }
    sum_.add(got.substr(0, kept));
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
  // A temporary of a name of its own beside the target, in the same file system, so that the
  // rename is atomic.
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    fileFails("SaveFile", path, errno);
  }
  // Closes and removes the temporary on every way out but the rename.
  struct Temporary {
    int fd;
    const std::string& name;
    bool kept = false;
    ~Temporary() {
      if (fd >= 0) {
        ::close(fd);
      }
      if (!kept) {
        ::unlink(name.c_str());
      }
    }
  } held{fd, temporary};
  int error = 0;
  save(*ledger_, [&](std::string_view text) {
    while (error == 0 && !text.empty()) {
      const ::ssize_t wrote = ::write(held.fd, text.data(), text.size());
      if (wrote < 0) {
        error = errno == EINTR ? 0 : errno;
      } else {
        text.remove_prefix(static_cast<std::size_t>(wrote));
      }
    }
  });
  // The file's mode follows the umask, as a file the user made by hand: mkstemp's is 0600.
  const ::mode_t mask = ::umask(0);
  ::umask(mask);
  if (error == 0 && ::fchmod(held.fd, 0666 & ~mask) != 0) {
    error = errno;
  }
  if (error == 0 && ::fsync(held.fd) != 0) {
    error = errno;
  }
  const int fd2 = std::exchange(held.fd, -1);
  if (::close(fd2) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    fileFails("SaveFile", path, error);
  }
  held.kept = true;
  // The rename itself is made durable by flushing the folder that holds both names.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    static_cast<void>(::fsync(dir));
    ::close(dir);
  }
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
