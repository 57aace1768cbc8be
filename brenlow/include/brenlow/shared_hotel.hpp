#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "brenlow/hotel.hpp"

namespace brenlow {

// A reader-writer lock that prefers writers: once a writer waits, new readers wait behind it.
// Meets the standard's SharedMutex requirements, for std::shared_lock and std::unique_lock.
class WriterFirstLock {
 public:
  void lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    ++writersWaiting_;
    changed_.wait(guard, [this] { return !writing_ && readers_ == 0; });
    --writersWaiting_;
    writing_ = true;
  }
  void unlock() {
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      writing_ = false;
    }
    changed_.notify_all();
  }
  bool try_lock() {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (writing_ || readers_ != 0) {
      return false;
    }
    writing_ = true;
    return true;
  }
  void lock_shared() {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [this] { return !writing_ && writersWaiting_ == 0; });
    ++readers_;
  }
  bool try_lock_shared() {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (writing_ || writersWaiting_ != 0) {
      return false;
    }
    ++readers_;
    return true;
  }
  void unlock_shared() {
    bool last = false;
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      last = --readers_ == 0;
    }
    if (last) {
      changed_.notify_all();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t readers_ = 0;
  std::size_t writersWaiting_ = 0;
  bool writing_ = false;
};

// A hotel that threads share: any number of them ask at once, and one at a time admits. Every
// call on the hotel, an Arrival's RoomOf and every reference it handed out included, goes
// through read() or write(): an admission reallocates what the queries read, so a query outside
// read() may crash beside it. Waiting admissions go before new readers (WriterFirstLock), so
// readers that keep overlapping cannot hold an admission off; a plain reader-writer lock need
// not (glibc's, behind std::shared_mutex, lets readers in while a writer waits). Owns its hotel;
// neither copyable nor movable (threads refer to it).
//
// Neither call nests: read() or write() from inside f, on the same SharedHotel, may deadlock
// (an inner read() waits behind a writer that waits for the outer one; an inner write() waits
// for itself). Inside write(), admissions keep every arrival and label where it is, so what
// earlier reads handed out stays valid; replacing the hotel (assigning Hotel::Load's, say) ends
// the old hotel's contents, and with them every reference, label and Occupant read from it.
class SharedHotel {
 public:
  // Shares `hotel` (by default a new one).
  explicit SharedHotel(Hotel hotel = Hotel::New()) noexcept : hotel_(std::move(hotel)) {}
  SharedHotel(const SharedHotel&) = delete;
  SharedHotel& operator=(const SharedHotel&) = delete;

  // f(const Hotel&) beside other readers; returns what f returns. What it hands back stays
  // valid (arrivals and labels never move), but asking anything of it, an Arrival's RoomOf
  // say, is a call on the hotel: make it inside read() too.
  template <class F>
  decltype(auto) read(F&& f) const {
    const std::shared_lock<WriterFirstLock> lock(lock_);
    return std::forward<F>(f)(hotel_);
  }
  // f(Hotel&) alone; returns what f returns. An exception from f (std::bad_alloc from an
  // admission, which leaves the hotel as it was) passes through and releases the lock.
  template <class F>
  decltype(auto) write(F&& f) {
    const std::unique_lock<WriterFirstLock> lock(lock_);
    return std::forward<F>(f)(hotel_);
  }

 private:
  mutable WriterFirstLock lock_;
  Hotel hotel_;
};

}  // namespace brenlow
