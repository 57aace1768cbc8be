#pragma once

#include <cstdint>

// Replaces the global operator new and delete of the test program that links it, so that a
// test can make one chosen allocation fail with std::bad_alloc. Unarmed, every allocation
// simply goes to malloc. For single-threaded use: the counter is shared by all threads.
namespace testing_support::failing_allocator {

// From now on, allocation number `n` (0 for the very next one) throws std::bad_alloc (or returns
// null, for the nothrow forms); the others succeed.
void failAllocationNumber(std::uint64_t n) noexcept;
// Stops failing and counting.
void disarm() noexcept;
// Whether the armed allocation was reached (and failed) since the last call to
// failAllocationNumber.
bool failed() noexcept;
// Allocations asked for since the program started, failed ones included.
std::uint64_t allocations() noexcept;

}  // namespace testing_support::failing_allocator
