#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenlow/arrival.hpp"
#include "brenlow/detail/ledger.hpp"
#include "brenlow/detail/stack_index.hpp"
#include "brenlow/export.hpp"
#include "brenlow/party_kind.hpp"
#include "brenlow/request.hpp"
#include "brenlow/stable_list.hpp"
#include "brenlow/transform.hpp"

// The ledger's API: the hotel, its admissions, its queries and its files (the arrivals and the
// answers about them: <brenlow/arrival.hpp>). What the hotel holds and how its queries run are
// in brenlow/detail/, not API.
namespace brenlow {

// The hotel's renumberings in admission order, entry i pushed by arrival i: a read-only view whose
// elements are `const Transformer*`, owned by the hotel. Valid while the hotel's contents live;
// its size is fixed when it is made.
class TransformList {
 public:
  using value_type = const Transformer*;
  using const_iterator = IndexIterator<TransformList>;
  using iterator = const_iterator;

  explicit TransformList(const StableList<Arrival>& arrivals) noexcept
      : arrivals_(&arrivals), size_(arrivals.size()) {}

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // The renumbering of arrival i, for i < size().
  const Transformer* operator[](std::size_t i) const noexcept {
    return &(*arrivals_)[i].transformer();
  }
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, size_); }

 private:
  const StableList<Arrival>* arrivals_;  // never null
  std::size_t size_;
};

// The longest label an admission accepts, in bytes, the kind's prefix not counted; a guest's
// kind too. A longer one is refused (std::length_error) so that every hotel that exists saves
// to a file that Load reads back with its default limits.
inline constexpr std::uint64_t kMaxLabelBytes = 65'536;

// Bounds on what Replay and Load build from text that anyone may have written: an admission
// beyond MaxAdmissions, or a label (a guest's kind too) of more than MaxLabelBytes bytes once
// its %XX are decoded (the kind's prefix not counted), throws std::length_error naming the
// limit, before anything beyond it is allocated. The defaults read back every hotel Save can
// write: any number of admissions (memory grows with the bytes the text delivers, never with
// what a header promises) and labels of up to kMaxLabelBytes. A caller reading untrusted files
// sets MaxAdmissions to what it is prepared to hold; a larger MaxLabelBytes than the default
// reads nothing more, since no admission accepts a longer label.
struct ReplayLimits {
  std::uint64_t MaxAdmissions = ~std::uint64_t{0};
  std::uint64_t MaxLabelBytes = kMaxLabelBytes;
};

// The allocator: rooms 0, 1, 2, ... all occupied from the start, yet any party is admitted by
// pushing one renumbering of everyone before it. It keeps one entry per admission in each of its
// lists (the arrivals, each holding its renumbering and placer; the index; the parties' labels
// for WhoIsInRoom; a guest's filed request in a fourth) and no table of rooms; both queries
// compose the stack of renumberings, through an index over it (O(1) forwards; backwards O(log t), t
// the admissions back to the party that holds the room) that gives exactly the answers of applying
// the renumberings one by one, wrap-around modulo 2^64 included.
//
// Ownership: the hotel owns every arrival, transformer and placer and never removes one. They
// live at a stable address of their own: moving the hotel (construction or assignment) moves
// only a pointer, and the references the admissions returned, and the labels an Occupant views,
// stay valid and now belong to the hotel moved to. They end with the hotel that holds them (its
// destruction, or another hotel assigned to it). A moved-from hotel is an empty hotel, the
// founding residents alone, that answers and admits; until its first admission it shares one
// read-only hotel of founders with every other such hotel, so that a move never allocates.
// Not copyable implicitly: Clone() makes a copy.
//
// Memory: under two hundred bytes per admission for a mix of every kind with short labels
// (measured in docs/performance.md); a label adds its bytes and a NUL, in blocks the hotel
// keeps for them, and a guest's filed request its text. Nothing an admission grows is copied
// as it grows: the arrivals and the labels never move, and the index's arrays and the parties'
// records grow in address space reserved ahead of them (detail/grow_array.hpp), so that no
// admission waits for a copy of all before it.
//
// Thread safety: the const queries read only and may run from any number of threads at once, as
// long as no admission runs. An admission needs exclusive access: nothing else may touch the
// hotel meanwhile (<brenlow/shared_hotel.hpp> holds a hotel behind a lock for both together).
//
// Failure: the queries never throw and accept any 64-bit value (CheckedRoomOf and
// CheckedSeatRoom refuse members a party lacks and rooms that wrapped). An admission allocates;
// when an allocation fails it throws std::bad_alloc and leaves the hotel exactly as it was (every
// list, the index and every answer): the strong guarantee.
class BRENLOW_EXPORT Hotel {
 public:
  // A hotel of founding residents alone (as New()). Allocates (std::bad_alloc).
  Hotel();
  static Hotel New();

  Hotel(const Hotel&) = delete;
  Hotel& operator=(const Hotel&) = delete;
  // Moves the contents, a pointer; `other` becomes an empty hotel. Never allocates.
  Hotel(Hotel&& other) noexcept;
  Hotel& operator=(Hotel&& other) noexcept;
  ~Hotel() = default;

  // A hotel with the same admissions, answering every query as this one, with contents of its
  // own. O(admissions), without reading or writing text; allocates (std::bad_alloc, leaving
  // this hotel untouched).
  Hotel Clone() const;

  // Admissions, each O(1) time (amortised: now and then one makes room for the many after it,
  // copying nothing) and one entry in each list. Everyone admitted before moves (n -> n+1, n -> n+k
  // or n -> 2n) and the newcomers take exactly the rooms that frees. The returned reference is
  // owned by the hotel. Labels are not checked for uniqueness; a label (a guest's ID) or a guest's
  // kind longer than kMaxLabelBytes throws std::length_error, naming the limit, and admits nothing.
  //   AddGuest: "guest:" + req.ID, in room 0.
  //   AddBus: "bus:" + label, members 0 .. k-1 in rooms 0 .. k-1 (k = 0 admits nobody).
  //   AddInfiniteBus: "inf-bus:" + label, member m in room 2m + 1.
  //   AddInfiniteBuses: "inf-buses:" + label, a fleet: seat s of bus b is member cantor(b, s).
  const Arrival& AddGuest(const Request& req);
  const Arrival& AddBus(std::string_view label, std::uint64_t k);
  const Arrival& AddInfiniteBus(std::string_view label);
  InfiniteBuses AddInfiniteBuses(std::string_view label);

  // Who holds the room: the renumberings undone from the newest down until one refuses the
  // room, whose party holds it; a room none refuses belongs to the founding residents.
  // O(log t), t the admissions back to the party that holds the room: O(1) for rooms held by a
  // recent party, O(log admissions) at most. Any room.
  Occupant WhoIsInRoom(std::uint64_t room) const noexcept;
  // Always true: every room has exactly one occupant. Asks WhoIsInRoom all the same.
  bool IsOccupied(std::uint64_t room) const noexcept;
  // Arrivals()[arrival].RoomOf(member) without reading the
  // Arrival: two loads that do not wait on each other (the party's seating and the stack's
  // prefix), where going through the Arrival waits for it first. For callers that number
  // parties by index, as the JavaScript binding does. O(1). Precondition: arrival <
  // Arrivals().size(), unchecked (a debug build asserts it): a caller that takes the index from
  // outside checks it first.
  std::uint64_t RoomOf(std::size_t arrival, std::uint64_t member) const noexcept;
  // The newest party whose label is `label` ("bus:blue", say), or nullptr. The first call
  // builds an index of the labels (O(admissions) time, and a hash table entry per admission,
  // which every later admission keeps current, an admission that outgrows it rehashing it
  // whole: the one stall left to an admission, for programs that call Find);
  // later calls take O(1) on average. Should the index not fit in memory, it searches every
  // admission instead.
  const Arrival* Find(std::string_view label) const noexcept;

  // Read-only views of the arrivals and their renumberings, in admission order; entry i of each
  // belongs to admission i. Both refer to the hotel's own list and stay valid while its contents
  // live (a view taken before an admission does not show it: its size was fixed).
  const StableList<Arrival>& Arrivals() const noexcept { return ledger_->arrivals; }
  TransformList Transforms() const noexcept { return TransformList(ledger_->arrivals); }

  // The admissions in order as text, one line of printable ASCII that the explorer's link
  // carries as its a= part (the format: docs/design.md, "A hotel as text"). Empty for a hotel
  // of founders alone. O(admissions); allocates.
  std::string Record() const;
  // A hotel with the admissions `record` lists, in order: every answer, and Record(), as the
  // hotel it was recorded from. Also reads what the explorer's link holds; one line end after
  // the record ("\n" or "\r\n") is not part of it. Throws std::invalid_argument naming the
  // offset (from 0) and the byte where the text goes wrong, the admission and why;
  // std::length_error past a limit; std::bad_alloc when memory is refused. Either way nothing
  // is left behind.
  static Hotel Replay(std::string_view record, const ReplayLimits& limits = {});

  // Writes the hotel as a file that cannot load wrong: the line
  // "brenlow-record 1 <admissions> <checksum>" (the checksum of the record, 16 hex digits),
  // then Record()'s text and a line end. Streams: the text is written in blocks, never held
  // whole (the checksum comes from a first pass over the admissions). The stream's state says
  // whether it was written: Save flushes `out` last, so a stream left good has taken the whole
  // file (a file stream has handed it to the system; to keep a file through a crash, SaveFile).
  // It never throws for the stream, and leaves a failed one failed. O(admissions).
  void Save(std::ostream& out) const;
  // The same file as a string: what Save(out) writes. O(admissions); allocates.
  std::string Save() const;
  // The hotel Save wrote, read from `in` as it streams. Throws std::invalid_argument, naming
  // the offset in the file (from 0) and the byte, for a header that is not one, another
  // version (naming it), a body shorter or longer than the header's count of admissions
  // (naming both), a checksum that does not match, and anything Replay refuses; a trailing
  // "\n" or "\r\n" is accepted, and nothing after it. std::length_error past a limit, checked
  // against the header's count before the body is read; std::bad_alloc when memory is refused.
  // The whole body is read, counted and checksummed before the hotel is built, so a file that
  // fails its checksum costs one pass over its bytes; a stream's body is held meanwhile (memory:
  // the file, then the hotel), each admission's bytes bounded by the limit on labels as they
  // come.
  static Hotel Load(std::istream& in, const ReplayLimits& limits = {});
  // The same from a saved file already in memory (Save()'s string, say).
  static Hotel Load(std::string_view file, const ReplayLimits& limits = {});

  // Save to the file at `path`, replacing it atomically: the file is written under a temporary
  // name beside it, flushed to the disk and renamed over `path` (then the folder is flushed,
  // where the system allows), so that `path` is always the old file or the new one whole, also
  // after a crash. On failure the temporary is removed and `path` is left as it was. Throws
  // std::filesystem::filesystem_error (a std::system_error naming the path) for the file system:
  // a folder that does not exist or cannot be written, a full disk; std::bad_alloc.
  void SaveFile(const std::filesystem::path& path) const;
  // The hotel SaveFile (or Save) wrote to the file at `path`: the whole file is read, then
  // Load(text, limits). Throws std::filesystem::filesystem_error for the file system (no such
  // file, not readable) and what Load throws for its content.
  static Hotel LoadFile(const std::filesystem::path& path, const ReplayLimits& limits = {});

 private:
  friend class Arrival;

  // The hotel a saved file's record lists, once its count and checksum held: room for
  // `admissions` made first (the body delivered them), then admitted as Replay admits; errors
  // count offsets from `base`, where the record starts in the file.
  static Hotel fromCheckedRecord(std::string_view record, std::uint64_t admissions,
                                 const ReplayLimits& limits, std::size_t base);
  // Room in every list for `more` admissions beyond those held. Allocates (std::bad_alloc, the
  // hotel's contents and answers unchanged).
  void reserve(std::size_t more);

  // Builds contents of its own, the founding residents alone, without the shared empty hotel.
  struct Founders {};
  explicit Hotel(Founders);
  // Takes over `owned`, whose founders are admitted.
  explicit Hotel(std::unique_ptr<detail::Ledger> owned) noexcept;

  // The read-only hotel of founders that empty hotels share: built by the first hotel made.
  static const detail::Ledger& emptyLedger();
  // Points this hotel at the shared empty one. Never throws: any hotel that exists was made
  // after it.
  void becomeEmpty() noexcept;
  // The hotel's own contents, made first when it still shares the empty one.
  detail::Ledger& own();

  // Appends one admission to every list (making the hotel's own contents first, if it still
  // shares the empty one), labelled with its kind's prefix and `name`; `step` is `t` in closed
  // form, for the index.
  const Arrival& admit(PartyKind kind, std::string_view name, std::int64_t size,
                       detail::Renumbering step);

  // What WhoIsInRoom reads of an arrival: its label's text, its length and its seating bits.
  static detail::Ledger::Party partyOf(const Arrival& a) noexcept;
  // Appends a's party to ledger.parties, twice for the founding residents; room for it was
  // made first (parties.reserveOne()).
  static void addParty(detail::Ledger& ledger, const Arrival& a) noexcept;
  // Refreshes top_ and parties_ after an admission. Never throws.
  void refresh() noexcept;

  // The hotel's own contents, or null while it shares the empty one.
  std::unique_ptr<detail::Ledger> owned_;
  // What every query reads: owned_, or the shared empty hotel's. Never null.
  const detail::Ledger* ledger_ = nullptr;
  // What WhoIsInRoom reads first, copied beside the pointer to the contents (they stay where
  // they are when the hotel moves, so the copy moves with it): one dependent load less.
  detail::StackIndex::Top top_;
  const detail::Ledger::Party* parties_ = nullptr;
};

}  // namespace brenlow

#include "brenlow/detail/hotel_inline.hpp"
