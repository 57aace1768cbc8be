#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "brenlow/export.hpp"

namespace brenlow {

// The renumbering one admission applies to every room occupied before it. Apply maps an old room
// to its new room; Invert maps a new room back, or refuses (nullopt) when the room lies outside
// the image, i.e. it was freed by this admission. Implementations are immutable values: every
// call is O(1), accepts any room, never throws (Name may throw std::bad_alloc) and may run from
// any number of threads at once.
class BRENLOW_EXPORT Transformer {
 public:
  virtual ~Transformer() = default;

  virtual std::uint64_t Apply(std::uint64_t room) const = 0;
  virtual std::optional<std::uint64_t> Invert(std::uint64_t room) const = 0;
  // Display name for the stack listing; the opening parenthesis is always at column 10.
  virtual std::string Name() const = 0;

 protected:
  Transformer() = default;
  Transformer(const Transformer&) = default;
  Transformer& operator=(const Transformer&) = default;
};

// n -> n. The founding residents' renumbering; it refuses nothing.
class BRENLOW_EXPORT identity final : public Transformer {
 public:
  std::uint64_t Apply(std::uint64_t room) const override;
  std::optional<std::uint64_t> Invert(std::uint64_t room) const override;
  std::string Name() const override;
};

// n -> n + k (wrapping); frees rooms 0 .. k-1.
class BRENLOW_EXPORT shift final : public Transformer {
 public:
  explicit shift(std::uint64_t k) noexcept : k_(k) {}

  std::uint64_t Apply(std::uint64_t room) const override;
  std::optional<std::uint64_t> Invert(std::uint64_t room) const override;
  std::string Name() const override;

 private:
  std::uint64_t k_;
};

// n -> 2n (the top bit is lost); frees every odd room.
class BRENLOW_EXPORT doubling final : public Transformer {
 public:
  std::uint64_t Apply(std::uint64_t room) const override;
  std::optional<std::uint64_t> Invert(std::uint64_t room) const override;
  std::string Name() const override;
};

}  // namespace brenlow
