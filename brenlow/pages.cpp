// Address space for the arrays that grow without copying (detail/grow_array.hpp): reserved
// without access, committed as the arrays grow, faulted in ahead of use, and moved by remapping.
#include <atomic>
#include <cstddef>

#include "brenlow/detail/grow_array.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brenlow::detail::pages {

namespace {
std::atomic<std::size_t> committed{0};
}  // namespace

std::size_t committedBytes() noexcept {
  return committed.load(std::memory_order_relaxed);
}

#if defined(__linux__)

void* reserve(std::size_t bytes) noexcept {
  if constexpr (!kAvailable) {
    return nullptr;
  }
  // No access and no commitment: only address space, until commit.
  void* const region =
      ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) {
    return nullptr;
  }
#if defined(MADV_NOHUGEPAGE)
  // Small pages, also where the system would back a large mapping with large ones unasked: a
  // large page is allocated and cleared whole on its first touch (milliseconds here), and the
  // hotel's arrays, growing in step, would cross such a boundary in the same admission.
  // Faulted in a granule at a time ahead of use, small pages cost each admission microseconds.
  static_cast<void>(::madvise(region, bytes, MADV_NOHUGEPAGE));
#endif
  return region;
}

bool commit(void* region, std::size_t from, std::size_t to) noexcept {
  if (from >= to) {
    return true;
  }
  if (::mprotect(static_cast<char*>(region) + from, to - from, PROT_READ | PROT_WRITE) != 0) {
    return false;
  }
  committed.fetch_add(to - from, std::memory_order_relaxed);
  return true;
}

void prefault(void* region, std::size_t from, std::size_t to) noexcept {
#if defined(MADV_POPULATE_WRITE)
  static_cast<void>(::madvise(static_cast<char*>(region) + from, to - from, MADV_POPULATE_WRITE));
#else
  static_cast<void>(region);
  static_cast<void>(from);
  static_cast<void>(to);
#endif
}

void* enlarge(void* region, std::size_t bytes, std::size_t committed, std::size_t larger) noexcept {
  // A new reservation first, then the committed part moved onto its start (the system moves
  // the page tables; the bytes stay where they are in memory), then the old tail given back.
  // Either refusal leaves the old region as it was.
  void* const fresh = reserve(larger);
  if (fresh == nullptr) {
    return nullptr;
  }
  if (::mremap(region, committed, committed, MREMAP_MAYMOVE | MREMAP_FIXED, fresh) == MAP_FAILED) {
    static_cast<void>(::munmap(fresh, larger));
    return nullptr;
  }
  if (bytes > committed) {
    static_cast<void>(::munmap(static_cast<char*>(region) + committed, bytes - committed));
  }
  return fresh;
}

void release(void* region, std::size_t bytes, std::size_t used) noexcept {
  static_cast<void>(::munmap(region, bytes));
  committed.fetch_sub(used, std::memory_order_relaxed);
}

#else

void* reserve(std::size_t /*bytes*/) noexcept {
  return nullptr;
}
bool commit(void* /*region*/, std::size_t /*from*/, std::size_t /*to*/) noexcept {
  return false;
}
void prefault(void* /*region*/, std::size_t /*from*/, std::size_t /*to*/) noexcept {}
void* enlarge(void* /*region*/, std::size_t /*bytes*/, std::size_t /*committed*/,
              std::size_t /*larger*/) noexcept {
  return nullptr;
}
void release(void* /*region*/, std::size_t /*bytes*/, std::size_t /*used*/) noexcept {}

#endif

}  // namespace brenlow::detail::pages
