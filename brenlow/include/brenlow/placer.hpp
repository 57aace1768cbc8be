#pragma once

#include <cstdint>
#include <string>

#include "brenlow/export.hpp"

namespace brenlow {

// Seats the members of one party (0, 1, 2, ...) on exactly the rooms its own admission freed,
// counted in the numbering that holds right after that admission. Room and Member are inverse
// on those rooms. Implementations are immutable values: every call is O(1), never throws
// (Describe may throw std::bad_alloc) and may run from any number of threads at once.
class BRENLOW_EXPORT Placer {
 public:
  virtual ~Placer() = default;

  virtual std::string Describe() const = 0;
  virtual std::uint64_t Member(std::uint64_t room) const = 0;
  virtual std::uint64_t Room(std::uint64_t member) const = 0;

 protected:
  Placer() = default;
  Placer(const Placer&) = default;
  Placer& operator=(const Placer&) = default;
};

// The founding residents: member m has always held room m.
class BRENLOW_EXPORT originalPlacer final : public Placer {
 public:
  std::string Describe() const override;
  std::uint64_t Member(std::uint64_t room) const override;
  std::uint64_t Room(std::uint64_t member) const override;
};

// A block of k members in rooms 0 .. k-1. k is carried for Describe only: Room(m) is m and
// Member(r) is r for any value, within the block or not. (The hotel answers from its index and
// never calls a placer; these are for callers who seat members by hand.)
class BRENLOW_EXPORT contiguousPlacer final : public Placer {
 public:
  explicit contiguousPlacer(std::uint64_t k) noexcept : k_(k) {}

  std::string Describe() const override;
  std::uint64_t Member(std::uint64_t room) const override;
  std::uint64_t Room(std::uint64_t member) const override;

 private:
  std::uint64_t k_;
};

// Member m in odd room 2m + 1 (wrapping). Member(r) answers for odd rooms; an even room r > 0
// is answered as r - 1, and room 0 wraps to 2^63 - 1.
class BRENLOW_EXPORT oddPlacer final : public Placer {
 public:
  std::string Describe() const override;
  std::uint64_t Member(std::uint64_t room) const override;
  std::uint64_t Room(std::uint64_t member) const override;
};

}  // namespace brenlow
