// Fuzz target for the readers of hotel records and saved hotels, under small limits: any bytes
// either replay into a hotel or are refused with std::invalid_argument or std::length_error,
// never anything else, and the same for the same bytes read as a saved file; a hotel that
// replayed writes a record that replays into the same hotel and the same record again, and
// saves a file that loads into it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brenlow/hotel.hpp"

namespace {

[[noreturn]] void broken(const char* what, const std::string& record) {
  std::fprintf(stderr, "%s: %s\n", what, record.c_str());
  std::abort();
}

// Small enough that no input takes much memory, large enough for every kind of record.
constexpr brenlow::ReplayLimits kLimits{2000, 256};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string record;
  std::size_t parties = 0;
  try {
    std::istringstream file{std::string(text)};
    static_cast<void>(brenlow::Hotel::Load(file, kLimits));
  } catch (const std::invalid_argument&) {
  } catch (const std::length_error&) {
  }
  std::string saved;
  try {
    const brenlow::Hotel hotel = brenlow::Hotel::Replay(text, kLimits);
    record = hotel.Record();
    parties = hotel.Arrivals().size();
    std::ostringstream out;
    hotel.Save(out);
    saved = out.str();
  } catch (const std::invalid_argument&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  std::istringstream file(saved);
  if (brenlow::Hotel::Load(file, kLimits).Record() != record) {
    broken("a saved hotel that loads into another", saved);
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
