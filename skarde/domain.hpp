#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "skarde/process.hpp"

namespace skarde {

// How many times the strongest victim's budget the flood is.
inline constexpr std::int64_t FloodMultiplier = 1000;

// The attack model: while open, every victim perceives a flood far above what it can attend
// to. The flood is fixed at creation. Caster and victims are non-owning references to processes
// that outlive the domain. Only the driver opens and closes it, never during a step; tick tasks
// only read it. Not copyable: it is one shared piece of state, referred to in place.
class Domain {
 public:
  Domain(Process& caster, std::vector<std::reference_wrapper<Process>> victims,
         std::int64_t floodPerTick);
  Domain(const Domain&) = delete;
  Domain& operator=(const Domain&) = delete;

  const Process& Caster() const noexcept { return caster_; }
  std::span<const std::reference_wrapper<Process>> Victims() const noexcept { return victims_; }
  std::int64_t FloodPerTick() const noexcept { return floodPerTick_; }
  bool Open() const noexcept { return open_; }

  // Opens the domain and announces it. Does not check the current state.
  void Expand(std::FILE* out);
  // Closes the domain, wipes every victim's backlog (their counters stay) and announces it.
  void Close(std::FILE* out);

  // The budget the flood was derived from, recovered from the flood itself.
  std::int64_t strongestVictimBudget() const noexcept;
  // Whether p is one of the victims, by ID.
  bool isVictim(const Process& p) const noexcept;

 private:
  Process& caster_;
  std::vector<std::reference_wrapper<Process>> victims_;
  std::int64_t floodPerTick_;
  bool open_ = false;
};

// A closed domain whose flood is FloodMultiplier times the strongest victim's budget, and
// never less than FloodMultiplier.
Domain NewDomain(Process& caster, std::vector<std::reference_wrapper<Process>> victims);

}  // namespace skarde
