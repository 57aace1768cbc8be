#pragma once

#include <cstdint>
#include <string>

#include "brenlow/export.hpp"

namespace brenlow {

// A request for a slot, as a caller files it. Only ID is consulted (it names the guest); the
// sizing fields travel with the request and are not used by the allocator.
struct Request {
  std::string ID;
  std::string Kind;
  std::int64_t VCPU = 0;
  std::int64_t MemMB = 0;
};

// Base-10 text of v: no sign, no leading zeros, no separators.
BRENLOW_EXPORT std::string u64(std::uint64_t v);

}  // namespace brenlow
