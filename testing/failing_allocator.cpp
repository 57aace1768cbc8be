#include "failing_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing_support::failing_allocator {
namespace {

std::atomic<bool> armed{false};
std::atomic<bool> reached{false};
std::atomic<std::uint64_t> untilFailure{0};
std::atomic<std::uint64_t> made{0};

// True when this allocation is the one that must fail.
bool failsNow() noexcept {
  made.fetch_add(1, std::memory_order_relaxed);
  if (!armed.load(std::memory_order_relaxed)) {
    return false;
  }
  if (untilFailure.fetch_sub(1, std::memory_order_relaxed) != 0) {
    return false;
  }
  armed.store(false, std::memory_order_relaxed);
  reached.store(true, std::memory_order_relaxed);
  return true;
}

void* allocate(std::size_t size) noexcept {
  if (failsNow()) {
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (failsNow()) {
    return nullptr;
  }
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

}  // namespace

void failAllocationNumber(std::uint64_t n) noexcept {
  reached.store(false, std::memory_order_relaxed);
  untilFailure.store(n, std::memory_order_relaxed);
  armed.store(true, std::memory_order_relaxed);
}

void disarm() noexcept {
  armed.store(false, std::memory_order_relaxed);
}

bool failed() noexcept {
  return reached.load(std::memory_order_relaxed);
}

std::uint64_t allocations() noexcept {
  return made.load(std::memory_order_relaxed);
}

}  // namespace testing_support::failing_allocator

using testing_support::failing_allocator::allocate;
using testing_support::failing_allocator::allocateAligned;

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) {
    return p;
  }
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, alignment)) {
    return p;
  }
  throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete[](void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
