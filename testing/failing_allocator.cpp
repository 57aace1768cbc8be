#include "failing_allocator.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// Not under ThreadSanitizer, whose runtime maps its shadow memory through these names before
// anything of this program is ready to answer.
#if defined(__SANITIZE_THREAD__)
#define BRENLOW_COUNT_PAGES 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRENLOW_COUNT_PAGES 0
#endif
#endif
#if !defined(BRENLOW_COUNT_PAGES) && defined(__linux__) && defined(__LP64__)
#define BRENLOW_COUNT_PAGES 1
#endif

namespace testing_support::failing_allocator {
namespace {

std::atomic<bool> armed{false};
std::atomic<bool> reached{false};
std::atomic<std::uint64_t> untilFailure{0};
std::atomic<std::uint64_t> made{0};
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

// Every block carries its size in a header in front of it: one maximal alignment, or the
// block's own alignment when that is larger.
constexpr std::size_t kHeader = alignof(std::max_align_t);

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

// Records `size` in the header of `block` and returns the memory after the header.
void* track(void* block, std::size_t header, std::size_t size) noexcept {
  if (block == nullptr) {
    return nullptr;
  }
  void* p = static_cast<char*>(block) + header;
  static_cast<std::size_t*>(p)[-1] = size;
  const std::size_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t highest = peak.load(std::memory_order_relaxed);
  while (now > highest && !peak.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
  }
  return p;
}

// Forgets the block whose memory starts at `p` and returns where malloc placed it.
void* untrack(void* p, std::size_t header) noexcept {
  live.fetch_sub(static_cast<std::size_t*>(p)[-1], std::memory_order_relaxed);
  return static_cast<char*>(p) - header;
}

void* allocate(std::size_t size) noexcept {
  if (failsNow() || size > static_cast<std::size_t>(-1) - kHeader) {
    return nullptr;
  }
  return track(std::malloc(size + kHeader), kHeader, size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  const std::size_t header =
      static_cast<std::size_t>(alignment) > kHeader ? static_cast<std::size_t>(alignment) : kHeader;
  if (failsNow() || size > static_cast<std::size_t>(-1) - 2 * header) {
    return nullptr;
  }
  const std::size_t rounded = (size + 2 * header - 1) / header * header;
  return track(std::aligned_alloc(header, rounded), header, size);
}

void release(void* p) noexcept {
  if (p != nullptr) {
    std::free(untrack(p, kHeader));
  }
}

void releaseAligned(void* p, std::align_val_t alignment) noexcept {
  if (p != nullptr) {
    const auto align = static_cast<std::size_t>(alignment);
    std::free(untrack(p, align > kHeader ? align : kHeader));
  }
}

}  // namespace

bool failsNowForPages() noexcept {
  return failsNow();
}

bool countsPages() noexcept {
#if BRENLOW_COUNT_PAGES
  return true;
#else
  return false;
#endif
}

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

std::size_t liveBytes() noexcept {
  return live.load(std::memory_order_relaxed);
}

std::size_t peakBytes() noexcept {
  return peak.load(std::memory_order_relaxed);
}

void resetPeak() noexcept {
  peak.store(live.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace testing_support::failing_allocator

using testing_support::failing_allocator::allocate;
using testing_support::failing_allocator::allocateAligned;
using testing_support::failing_allocator::release;
using testing_support::failing_allocator::releaseAligned;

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

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}

void operator delete(void* p) noexcept {
  release(p);
}

void operator delete[](void* p) noexcept {
  release(p);
}

void operator delete(void* p, std::size_t) noexcept {
  release(p);
}

void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}

void operator delete(void* p, std::align_val_t alignment) noexcept {
  releaseAligned(p, alignment);
}

void operator delete[](void* p, std::align_val_t alignment) noexcept {
  releaseAligned(p, alignment);
}

void operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept {
  releaseAligned(p, alignment);
}

void operator delete[](void* p, std::size_t, std::align_val_t alignment) noexcept {
  releaseAligned(p, alignment);
}

void operator delete(void* p, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  releaseAligned(p, alignment);
}

void operator delete[](void* p, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  releaseAligned(p, alignment);
}

// The ledger's large arrays take their memory from the system in pages (mmap, mprotect,
// mremap) rather than from operator new: those calls count as allocations too, so that a test
// that fails each allocation in turn also reaches a refused mapping. The program's own
// definitions stand in front of the C library's, which they call.
#if BRENLOW_COUNT_PAGES
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstdarg>

// The C library's own entry points, which a statically linked program (the cross-built tests,
// which qemu-user runs) reaches under these names: there dlsym finds no next definition.
// Weak, so that a dynamically linked program, which cannot link them, sees null instead.
extern "C" {
void* __mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
    __attribute__((weak));
int __mprotect(void* addr, size_t length, int prot) __attribute__((weak));
void* __mremap(void* old, size_t oldLength, size_t newLength, int flags, ...) __attribute__((weak));
}

namespace {

// The definition after this program's: the shared C library's, or else its static entry point
// (null when there is neither: then the calls fail as refused).
template <class F>
F next(const char* name, F staticEntry) noexcept {
  const auto found = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  return found != nullptr ? found : staticEntry;
}

}  // namespace

extern "C" {

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  using Mmap = void* (*)(void*, size_t, int, int, int, off_t);
  static const Mmap real = next<Mmap>("mmap", __mmap);
  if (real == nullptr || testing_support::failing_allocator::failsNowForPages()) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return real(addr, length, prot, flags, fd, offset);
}

int mprotect(void* addr, size_t length, int prot) {
  using Mprotect = int (*)(void*, size_t, int);
  static const Mprotect real = next<Mprotect>("mprotect", __mprotect);
  if (real == nullptr || testing_support::failing_allocator::failsNowForPages()) {
    errno = ENOMEM;
    return -1;
  }
  return real(addr, length, prot);
}

void* mremap(void* old, size_t oldLength, size_t newLength, int flags, ...) {
  using Mremap = void* (*)(void*, size_t, size_t, int, ...);
  static const Mremap real = next<Mremap>("mremap", __mremap);
  if (real == nullptr || testing_support::failing_allocator::failsNowForPages()) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  void* target = nullptr;
  if ((flags & MREMAP_FIXED) != 0) {
    va_list rest;
    va_start(rest, flags);
    target = va_arg(rest, void*);
    va_end(rest);
    return real(old, oldLength, newLength, flags, target);
  }
  return real(old, oldLength, newLength, flags);
}

}  // extern "C"
#endif
