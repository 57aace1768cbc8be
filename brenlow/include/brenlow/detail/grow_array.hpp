#pragma once

// Not API: an array the hotel's lists grow in, in a header only because the queries that read it
// compile into the caller. May change in any release.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "brenlow/export.hpp"

namespace brenlow::detail {

// Address space reserved and committed in pages, for arrays that must grow without copying.
// Where the system has no such calls (32-bit targets, WebAssembly, systems without mremap),
// kAvailable is false and GrowArray stays on the heap.
namespace pages {

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__) || defined(__s390x__) || \
                           defined(__powerpc64__) || (defined(__riscv) && __riscv_xlen == 64))
inline constexpr bool kAvailable = true;
#else
inline constexpr bool kAvailable = false;
#endif

// Reserves `bytes` (a multiple of kGranule) of address space, none of it usable yet: the
// region's start, or null when the system refuses.
BRENLOW_EXPORT void* reserve(std::size_t bytes) noexcept;
// Makes bytes [from, to) of a region usable (from and to multiples of kGranule): false when the
// system refuses (the region is then as it was).
BRENLOW_EXPORT bool commit(void* region, std::size_t from, std::size_t to) noexcept;
// Faults in bytes [from, to) of a committed region ahead of their first use, so that no
// write later waits for the system to find a page. A hint: failing changes nothing.
BRENLOW_EXPORT void prefault(void* region, std::size_t from, std::size_t to) noexcept;
// Moves a region of `bytes` reserved into one of `larger`, its committed pages with it (the
// system moves the page tables; nothing is copied): the new start, or null when refused (the
// region is then as it was).
BRENLOW_EXPORT void* enlarge(void* region, std::size_t bytes, std::size_t committed,
                             std::size_t larger) noexcept;
// Gives a region of `bytes` back, `committed` of them usable.
BRENLOW_EXPORT void release(void* region, std::size_t bytes, std::size_t committed) noexcept;
// Bytes committed in every region of the process, for the benchmarks that count what a hotel
// holds beside its heap.
BRENLOW_EXPORT std::size_t committedBytes() noexcept;

// Regions are reserved, committed and prefaulted in multiples of this.
inline constexpr std::size_t kGranule = std::size_t{64} << 10U;

}  // namespace pages

// A contiguous array of trivially copyable T that grows at its end, like a vector, but never
// copies what it holds once it is large: up to kOnHeap bytes it lives on the heap and grows as a
// vector does; beyond, it lives in address space reserved well ahead of its size, committed as
// it grows and faulted in a stretch ahead of use, so that growing costs a system call, not a
// copy. An array that outgrows its reservation moves by remapping (the page tables move, the
// bytes do not). Where the system has none of this (pages::kAvailable), it stays on the heap.
//
// Owns its elements; a plain value (copying copies them). Const calls may run concurrently;
// the others need exclusive access. reserve gives the strong guarantee (std::bad_alloc, the
// array unchanged, also when the system refuses a mapping); push_back needs room made first
// (size() < capacity()) and then never fails.
template <class T>
class GrowArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  using value_type = T;
  using const_iterator = const T*;

  // Past this many bytes the array moves from the heap to a reservation of its own.
  static constexpr std::size_t kOnHeap = pages::kGranule;

  GrowArray() noexcept = default;
  // An array that reserves `firstReservation` bytes of address space when it first leaves the
  // heap (kFirstReservation by default): a small one makes it move soon, as the tests need.
  explicit GrowArray(std::size_t firstReservation) noexcept
      : firstReservation_(roundUp(std::max(firstReservation, pages::kGranule))) {}
  GrowArray(const GrowArray& other) : GrowArray() {
    reserve(other.size_);
    prefaultFor(other.size_);
    if (other.size_ != 0) {
      std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(T));
    }
    size_ = other.size_;
  }
  GrowArray& operator=(const GrowArray& other) {
    if (this != &other) {
      GrowArray copy(other);
      swap(copy);
    }
    return *this;
  }
  GrowArray(GrowArray&& other) noexcept { swap(other); }
  GrowArray& operator=(GrowArray&& other) noexcept {
    if (this != &other) {
      GrowArray gone(std::move(other));
      swap(gone);
    }
    return *this;
  }
  ~GrowArray() { free(); }

  void swap(GrowArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(reserved_, other.reserved_);
    std::swap(committed_, other.committed_);
    std::swap(faulted_, other.faulted_);
    std::swap(firstReservation_, other.firstReservation_);
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::size_t capacity() const noexcept { return capacity_; }
  const T* data() const noexcept { return data_; }
  T* data() noexcept { return data_; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& back() const noexcept { return data_[size_ - 1]; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }

  // Room for `n` elements in all. Allocates or commits (std::bad_alloc, the array unchanged).
  void reserve(std::size_t n) {
    if (n <= capacity_) {
      return;
    }
    if (n > kMaxElements) {
      throw std::bad_alloc();
    }
    if (pages::kAvailable && n * sizeof(T) > kOnHeap) {
      growMapped(n * sizeof(T));
    } else {
      growOnHeap(n);
    }
  }

  // Faults in, in one request to the system, the pages that the first `n` elements (at most
  // capacity()) take: for a caller about to fill them all at once (a copy, a file read back),
  // cheaper than faulting them in one by one as they are written. A hint: nothing else changes.
  void prefaultFor(std::size_t n) noexcept {
    const std::size_t to = std::min(committed_, roundUp(n * sizeof(T)));
    if (reserved_ != 0 && faulted_ < to) {
      pages::prefault(data_, faulted_, to);
      faulted_ = to;
    }
  }

  // Appends x; room was made first (size() < capacity()).
  void push_back(const T& x) noexcept {
    data_[size_++] = x;
    // A mapped array faults in the stretch after the one it just entered, ahead of its use.
    if (reserved_ != 0 && size_ * sizeof(T) + pages::kGranule > faulted_) {
      faultAhead();
    }
  }
  void pop_back() noexcept { --size_; }
  void clear() noexcept { size_ = 0; }

  // Bytes this array holds outside the heap (committed in its reservation), for the benchmarks
  // that count a hotel's memory.
  std::size_t mappedBytes() const noexcept { return committed_; }

 private:
  // Beyond any memory, and small enough that its size in bytes cannot overflow.
  static constexpr std::size_t kMaxElements =
      (std::numeric_limits<std::size_t>::max() >> 2U) / sizeof(T);
  // Address space an array takes when it first leaves the heap: 4 GiB, 2^28 elements of 16
  // bytes. Only arrays past kOnHeap take one, so a hotel of 10^7 admissions reserves about 15.
  // (Where pages are available, size_t has 64 bits.)
  static constexpr std::size_t kFirstReservation =
      std::size_t{1} << (std::numeric_limits<std::size_t>::digits >= 64 ? 32U : 16U);

  static std::size_t roundUp(std::size_t bytes) noexcept {
    return (bytes + pages::kGranule - 1) / pages::kGranule * pages::kGranule;
  }

  void growOnHeap(std::size_t n) {
    T* const fresh = std::allocator<T>().allocate(n);
    if (size_ != 0) {
      std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(T));
    }
    std::allocator<T>().deallocate(data_, capacity_);
    data_ = fresh;
    capacity_ = n;
  }

  // Commits room for `bytes`, in a reservation that grows geometrically, made first when the
  // array still lives on the heap. Strong: every refusal leaves the array as it was.
  void growMapped(std::size_t bytes) {
    // Commit twice what is asked (a vector's doubling, but without the copy) in whole granules.
    const std::size_t want = roundUp(std::max(bytes, 2 * capacity_ * sizeof(T)));
    if (reserved_ == 0) {
      // The first reservation: kFirstReservation of address space, so that moving (whose cost
      // grows with what is committed) waits for arrays of hundreds of millions of elements.
      // Where the system refuses that much (a limit on address space), twice what is needed;
      // where it refuses that too, the heap, as before.
      std::size_t space = std::max(firstReservation_, roundUp(2 * want));
      void* region = pages::reserve(space);
      if (region == nullptr) {
        space = roundUp(2 * want);
        region = pages::reserve(space);
      }
      if (region == nullptr) {
        growOnHeap(bytes / sizeof(T));
        return;
      }
      if (!pages::commit(region, 0, want)) {
        pages::release(region, space, 0);
        throw std::bad_alloc();
      }
      auto* const fresh = static_cast<T*>(region);
      if (size_ != 0) {
        std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(T));
      }
      std::allocator<T>().deallocate(data_, capacity_);
      data_ = fresh;
      reserved_ = space;
      committed_ = want;
      faulted_ = roundUp(size_ * sizeof(T));
      capacity_ = want / sizeof(T);
      faultAhead();
      return;
    }
    void* region = data_;
    std::size_t space = reserved_;
    if (want > reserved_) {
      space = roundUp(std::max(want, 16 * reserved_));
      region = pages::enlarge(data_, reserved_, committed_, space);
      if (region == nullptr) {
        throw std::bad_alloc();
      }
      data_ = static_cast<T*>(region);
      reserved_ = space;
    }
    // From here on the array is whole in its (perhaps larger) reservation; a refused commit
    // leaves it as it was, the larger reservation kept as spare address space.
    if (!pages::commit(region, committed_, want)) {
      throw std::bad_alloc();
    }
    committed_ = want;
    capacity_ = want / sizeof(T);
  }

  // Faults in the next granule after those faulted so far, within the committed bytes.
  void faultAhead() noexcept {
    const std::size_t to = std::min(committed_, faulted_ + pages::kGranule);
    if (faulted_ < to) {
      pages::prefault(data_, faulted_, to);
      faulted_ = to;
    }
  }

  void free() noexcept {
    if (reserved_ != 0) {
      pages::release(data_, reserved_, committed_);
    } else if (data_ != nullptr) {
      std::allocator<T>().deallocate(data_, capacity_);
    }
    data_ = nullptr;
    size_ = capacity_ = reserved_ = committed_ = faulted_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t reserved_ = 0;   // bytes of address space, when mapped; 0 on the heap
  std::size_t committed_ = 0;  // bytes from the start made usable, when mapped
  std::size_t faulted_ = 0;    // bytes from the start faulted in ahead of use, when mapped
  std::size_t firstReservation_ = kFirstReservation;
};

}  // namespace brenlow::detail
