// Address space for the arrays that grow without copying (detail/grow_array.hpp): reserved
// without access, committed as the arrays grow, faulted in ahead of use, and moved by remapping.
#include <algorithm>
#include <atomic>
#include <cstddef>

#include "brenlow/detail/grow_array.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brenlow::detail::pages {

namespace {
std::atomic<std::size_t> committedTotal{0};
}  // namespace

std::size_t committedBytes() noexcept {
  return committedTotal.load(std::memory_order_relaxed);
}

#if defined(__linux__)

namespace {

// Regions given back lately, kept with their pages (at most kKeptRegions of them, and
// kKeptBytes of pages in all), so that a hotel made after another was dropped (a copy made
// again and again, say) finds its pages there instead of faulting each one in anew.
struct Kept {
  void* region = nullptr;
  std::size_t bytes = 0;
  std::size_t used = 0;  // the bytes from its start that were committed, and may hold pages
};
constexpr std::size_t kKeptRegions = 16;
constexpr std::size_t kKeptBytes = std::size_t{256} << 20U;

class KeptRegions {
 public:
  // A kept region of exactly `bytes`, the one with most pages, or null.
  void* take(std::size_t bytes) noexcept {
    const Lock lock(busy_);
    std::size_t best = count_;
    for (std::size_t i = 0; i < count_; ++i) {
      if (kept_[i].bytes == bytes && (best == count_ || kept_[i].used > kept_[best].used)) {
        best = i;
      }
    }
    if (best == count_) {
      return nullptr;
    }
    void* const region = kept_[best].region;
    held_ -= kept_[best].used;
    std::move(kept_ + best + 1, kept_ + count_, kept_ + best);  // the rest stay oldest first
    --count_;
    return region;
  }

  // Keeps the region (true), giving back the oldest kept ones to make room; false for one
  // larger than all the room there is, which the caller gives back itself.
  bool keep(void* region, std::size_t bytes, std::size_t used) noexcept {
    if (used > kKeptBytes) {
      return false;
    }
    // Its committed pages stay writable: taking their write access away would make each of them
    // fault once more when the region is used again, the very faults the keeping saves.
    Kept evicted[kKeptRegions];
    std::size_t evictions = 0;
    {
      const Lock lock(busy_);
      while (count_ == kKeptRegions || held_ + used > kKeptBytes) {
        evicted[evictions++] = kept_[0];
        held_ -= kept_[0].used;
        std::move(kept_ + 1, kept_ + count_, kept_);
        --count_;
      }
      kept_[count_++] = {region, bytes, used};
      held_ += used;
    }
    for (std::size_t i = 0; i < evictions; ++i) {
      static_cast<void>(::munmap(evicted[i].region, evicted[i].bytes));
    }
    return true;
  }

 private:
  // A lock that is never destroyed (nor is anything here): a hotel that outlives the others at
  // the program's end may still give its regions back. Held for a few instructions at a time.
  class Lock {
   public:
    explicit Lock(std::atomic_flag& busy) noexcept : busy_(busy) {
      while (busy_.test_and_set(std::memory_order_acquire)) {
      }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { busy_.clear(std::memory_order_release); }

   private:
    std::atomic_flag& busy_;
  };

  std::atomic_flag busy_;
  Kept kept_[kKeptRegions];
  std::size_t count_ = 0;
  std::size_t held_ = 0;
};

constinit KeptRegions keptStore;  // trivially destroyed: usable until the program's very end

KeptRegions& keptRegions() noexcept {
  return keptStore;
}

}  // namespace

void* reserve(std::size_t bytes) noexcept {
  if constexpr (!kAvailable) {
    return nullptr;
  }
  if (void* const kept = keptRegions().take(bytes)) {
    return kept;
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
  committedTotal.fetch_add(to - from, std::memory_order_relaxed);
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
  committedTotal.fetch_sub(used, std::memory_order_relaxed);
  if (!keptRegions().keep(region, bytes, used)) {
    static_cast<void>(::munmap(region, bytes));
  }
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
