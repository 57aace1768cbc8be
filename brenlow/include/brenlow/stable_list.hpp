#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "brenlow/detail/grow_array.hpp"

namespace brenlow {

// A random-access iterator over anything read by index: element i is source[i], read-only.
template <class Source>
class IndexIterator {
 public:
  using reference = decltype(std::declval<const Source&>()[std::size_t{}]);
  using iterator_concept = std::random_access_iterator_tag;
  // A reference to an element is a random-access iterator of old; a value, an input iterator.
  using iterator_category =
      std::conditional_t<std::is_reference_v<reference>, std::random_access_iterator_tag,
                         std::input_iterator_tag>;
  using value_type = std::remove_cvref_t<reference>;
  using difference_type = std::ptrdiff_t;

  IndexIterator() noexcept = default;
  IndexIterator(const Source* source, std::size_t i) noexcept : source_(source), i_(i) {}

  reference operator*() const noexcept { return (*source_)[i_]; }
  auto operator->() const noexcept requires std::is_reference_v<reference> { return &**this; }
  reference operator[](difference_type n) const noexcept { return *(*this + n); }

  IndexIterator& operator++() noexcept { return *this += 1; }
  IndexIterator operator++(int) noexcept { return std::exchange(*this, *this + 1); }
  IndexIterator& operator--() noexcept { return *this -= 1; }
  IndexIterator operator--(int) noexcept { return std::exchange(*this, *this - 1); }
  IndexIterator& operator+=(difference_type n) noexcept {
    i_ += static_cast<std::size_t>(n);  // modulo 2^N, so that a negative n moves back
    return *this;
  }
  IndexIterator& operator-=(difference_type n) noexcept { return *this += -n; }
  friend IndexIterator operator+(IndexIterator it, difference_type n) noexcept { return it += n; }
  friend IndexIterator operator+(difference_type n, IndexIterator it) noexcept { return it += n; }
  friend IndexIterator operator-(IndexIterator it, difference_type n) noexcept { return it -= n; }
  friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) noexcept {
    return static_cast<difference_type>(a.i_ - b.i_);
  }
  friend bool operator==(const IndexIterator& a, const IndexIterator& b) noexcept {
    return a.i_ == b.i_;
  }
  friend std::strong_ordering operator<=>(const IndexIterator& a, const IndexIterator& b) noexcept {
    return a.i_ <=> b.i_;
  }

 private:
  const Source* source_ = nullptr;
  std::size_t i_ = 0;
};

// A list that grows at its end and never moves what it holds: an element keeps its address for
// as long as it is in the list, and growing copies no element. (A vector copies every element
// whenever its capacity runs out, so one push in a long run costs as much as all before it, and
// moves every element it holds.)
//
// The elements live in chunks of kChunk, allocated as they are needed; a vector of their
// addresses finds element i in chunk i / kChunk: two loads, as a deque's. The spare capacity is
// under one chunk, and growing copies only the addresses, one per kChunk elements.
//
// Owns its elements. Const calls may run concurrently; the others need exclusive access.
// reserveOne and emplace_back give the strong guarantee: when an allocation (or the element's
// constructor) throws, the list is as it was.
template <class T>
class StableList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;
  using const_iterator = IndexIterator<StableList>;
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  static constexpr std::size_t kChunk = 32;

  StableList() noexcept = default;
  // Copies every element, in order. Allocates (std::bad_alloc); strong.
  StableList(const StableList& other) : StableList() {
    for (const T& x : other) {
      emplace_back(x);
    }
  }
  StableList& operator=(const StableList& other) {
    if (this != &other) {
      StableList copy(other);
      swap(copy);
    }
    return *this;
  }
  // Takes the chunks over; `other` is left empty. Never allocates.
  StableList(StableList&& other) noexcept { swap(other); }
  StableList& operator=(StableList&& other) noexcept {
    if (this != &other) {
      StableList gone(std::move(other));
      swap(gone);
    }
    return *this;
  }
  ~StableList() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      while (size_ > 0) {
        pop_back();
      }
    }
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
      std::allocator<T>().deallocate(chunks_[k], kChunk);
    }
  }

  void swap(StableList& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(size_, other.size_);
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // Elements the chunks allocated so far can hold.
  std::size_t capacity() const noexcept { return kChunk * chunks_.size(); }

  // Element i, for i < size(): its chunk's address, then the element.
  const T& operator[](std::size_t i) const noexcept { return chunks_[i / kChunk][i % kChunk]; }
  T& operator[](std::size_t i) noexcept { return chunks_[i / kChunk][i % kChunk]; }
  const T& front() const noexcept { return (*this)[0]; }
  const T& back() const noexcept { return (*this)[size_ - 1]; }
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, size_); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  // Makes sure the next element fits without allocating: allocates its chunk when it would be
  // the first of one. Throws std::bad_alloc, leaving the list as it was.
  void reserveOne() {
    if (size_ < capacity()) {
      return;
    }
    if (chunks_.size() == chunks_.capacity()) {
      chunks_.reserve(chunks_.empty() ? 4 : 2 * chunks_.size());
    }
    chunks_.push_back(std::allocator<T>().allocate(kChunk));
  }

  // Makes room for the addresses of the chunks that `n` elements take, so that growing to n
  // copies no address (the chunks themselves are allocated as they are reached). Throws
  // std::bad_alloc, leaving the list as it was.
  void reserve(std::size_t n) { chunks_.reserve((n + kChunk - 1) / kChunk); }

  // Constructs a new element at the end from `args` and returns it. Strong: when the chunk or the
  // element's constructor throws, the list is unchanged (a chunk made for it stays, as capacity).
  template <class... Args>
  T& emplace_back(Args&&... args) {
    reserveOne();
    T* const slot = &(*this)[size_];
    std::construct_at(slot, std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }
  void push_back(const T& x) { emplace_back(x); }
  void push_back(T&& x) { emplace_back(std::move(x)); }

  // Destroys the newest element (size() > 0); its chunk stays, as capacity. Never throws.
  void pop_back() noexcept {
    --size_;
    std::destroy_at(&(*this)[size_]);
  }

 private:
  detail::GrowArray<T*> chunks_;  // grows without copying the addresses it holds
  std::size_t size_ = 0;
};

}  // namespace brenlow
