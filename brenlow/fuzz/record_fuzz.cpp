// Fuzz target for the reader of hotel records: any bytes either replay into a hotel or are
// refused with std::invalid_argument, never anything else; and a hotel that replayed writes a
// record that replays into the same hotel and the same record again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brenlow/hotel.hpp"

namespace {

[[noreturn]] void broken(const char* what, const std::string& record) {
  std::fprintf(stderr, "%s: %s\n", what, record.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string record;
  std::size_t parties = 0;
  try {
    const brenlow::Hotel hotel = brenlow::Hotel::Replay(text);
    record = hotel.Record();
    parties = hotel.Arrivals().size();
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const brenlow::Hotel again = brenlow::Hotel::Replay(record);
  if (again.Record() != record) {
    broken("a record that does not replay to itself", record);
  }
  if (again.Arrivals().size() != parties) {
    broken("a record that replays to another number of parties", record);
  }
  return 0;
}
