#pragma once

// Not installed: the hotel's record text, shared by the record itself (Record, Replay) and the
// saved file around it (Save, Load). The format: docs/design.md, "A hotel as text".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenlow/hotel.hpp"

namespace brenlow::record {

// Hexadecimal digit v (0-15), lower-case or upper-case: one table for every place that writes
// one (a %XX escape, a checksum, a byte an error names).
char hexDigit(unsigned v, bool upper) noexcept;
// The value of a hexadecimal digit of either case, or -1.
int hexValue(char c) noexcept;

// A decimal number of at most `max`, read from text[pos] up to the first byte that is not a
// digit: `end` is that byte's place. `digits` is false when there was none; `over` when the
// digit at `end` took the number beyond `max` (the number read stops before it).
struct Decimal {
  std::uint64_t value = 0;
  std::size_t end = 0;
  bool digits = false;
  bool over = false;
};
Decimal readDecimal(std::string_view text, std::size_t pos, std::uint64_t max) noexcept;

void appendUnsigned(std::string& out, std::uint64_t v);

// How an error names the byte it points at: 'x' when printable, 0x0a when not, and "the end"
// past the last byte.
std::string shown(std::string_view text, std::size_t at);
// "at byte N (shown)": where an error points, offsets counting from 0.
std::string atByte(std::size_t offset, const std::string& byte);

// Writes a hotel's admissions one at a time, each preceded by a comma but the first.
class Writer {
 public:
  explicit Writer(const detail::Ledger& ledger) noexcept
      : ledger_(ledger), next_(ledger.filed.begin()) {}

  // Appends admission `i` (1 to arrivals.size() - 1, in order) to `out`.
  void append(std::string& out, std::size_t i);

 private:
  const detail::Ledger& ledger_;
  StableList<detail::Ledger::Filed>::const_iterator next_;
};

// Admits the admissions `text` lists into `hotel`, in order, as Replay reads them. Errors name
// `where` ("brenlow::Hotel::Load") and count offsets from `base`, the place of text[0] in what
// the caller read. Throws as Replay.
void admitAll(Hotel& hotel, std::string_view text, const ReplayLimits& limits, const char* where,
              std::size_t base);

}  // namespace brenlow::record
