#pragma once

#include <cstddef>

// How much of their repeated work the tests do in this build. Natively, all of it; under an
// emulator (BRENLOW_SKARDE_EMULATED), where each instruction and each process start costs many
// times more, a fixed fraction set by the build (BRENLOW_SKARDE_EMULATED_WORK_DIVISOR), so that
// no test's verdict depends on how fast the emulator runs. The seeded draws stay the same; only
// their number shrinks, by the same factor on every emulated target.
namespace testing_support {

inline constexpr std::size_t kWorkDivisor = BRENLOW_SKARDE_WORK_DIVISOR;

// `work` units scaled for this build: never fewer than one.
constexpr std::size_t scaledWork(std::size_t work) noexcept {
  return work / kWorkDivisor > 0 ? work / kWorkDivisor : 1;
}

}  // namespace testing_support
