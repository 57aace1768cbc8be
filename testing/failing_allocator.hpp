#pragma once

#include <cstddef>
#include <cstdint>

// Replaces the global operator new and delete of the program that links it (a test program or
// a benchmark), so that a test can make one chosen allocation fail with std::bad_alloc and a
// benchmark can read the bytes the program holds. Requests for pages (mmap, mprotect, mremap)
// count as allocations too, so that failing each allocation in turn reaches them. Unarmed,
// every allocation goes to malloc, behind a small header that records its size. Counters are
// atomic; arming is meant for one thread at a time.
namespace testing_support::failing_allocator {

// From now on, allocation number `n` (0 for the very next one) throws std::bad_alloc (or returns
// null, for the nothrow forms); the others succeed.
void failAllocationNumber(std::uint64_t n) noexcept;
// Counts a request for pages (mmap, mprotect, mremap, which this program's own definitions
// forward to the C library's): true when it is the one that must fail. Not for callers.
bool failsNowForPages() noexcept;
// Whether requests for pages are counted and can be made to fail: on 64-bit Linux, but not
// under ThreadSanitizer (whose runtime maps its own memory through the same calls).
bool countsPages() noexcept;
// Stops failing and counting.
void disarm() noexcept;
// Whether the armed allocation was reached (and failed) since the last call to
// failAllocationNumber.
bool failed() noexcept;
// Allocations asked for since the program started, failed ones included.
std::uint64_t allocations() noexcept;
// Bytes the program holds from operator new (the sizes it asked for, spare vector capacity
// included; not malloc's own overhead): the same on every run of one build, whatever malloc did
// before.
std::size_t liveBytes() noexcept;
// The most liveBytes() has been since the program started or the last resetPeak().
std::size_t peakBytes() noexcept;
void resetPeak() noexcept;

}  // namespace testing_support::failing_allocator
