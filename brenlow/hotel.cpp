#include "brenlow/hotel.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "brenlow/pairing.hpp"
#include "party_labels.hpp"
#include "room_for_one_more.hpp"

namespace brenlow {

namespace {

// Whether undoing `step` on `before`'s image would not give `before` back: 2^d * before + c
// passes 2^64.
bool wraps(detail::Renumbering step, std::uint64_t before) noexcept {
  if (step.d > 0 && (before >> (64 - step.d)) != 0) {
    return true;
  }
  const std::uint64_t moved = before << step.d;
  return moved + step.c < moved;
}

// Refuses a label (or a guest's kind) that no saved file could carry back with Load's default
// limits, before anything changes.
void checkLength(const char* call, const char* what, std::string_view text) {
  if (text.size() > kMaxLabelBytes) {
    throw std::length_error(std::string("brenlow::Hotel::") + call + ": " + what + " of " +
                            std::to_string(text.size()) + " bytes is longer than kMaxLabelBytes, " +
                            std::to_string(kMaxLabelBytes) +
                            " bytes, which ReplayLimits::" + "MaxLabelBytes reads back");
  }
}

}  // namespace

Arrival::Arrival(detail::ArrivalKey /*key*/, const detail::Ledger& ledger, PartyKind kind,
                 std::string_view label, std::int64_t size, std::size_t idx)
    : label_(label.data()),
      labelSize_(label.size()),
      size_(size),
      idx_(idx),
      ledger_(&ledger),
      kind_(kind) {
  // Nothing below throws: the members' constructors only store a number.
  switch (kind) {
    case PartyKind::FoundingResidents:
      std::construct_at(&renumbering_.founders);
      std::construct_at(&seating_.founders);
      return;
    case PartyKind::Guest:
    case PartyKind::Bus:
      std::construct_at(&renumbering_.by, static_cast<std::uint64_t>(size));
      std::construct_at(&seating_.block, static_cast<std::uint64_t>(size));
      return;
    case PartyKind::InfiniteBus:
    case PartyKind::InfiniteBuses:
      break;
  }
  std::construct_at(&renumbering_.twice);
  std::construct_at(&seating_.odd);
}

Arrival::~Arrival() {
  std::destroy_at(&transformer());
  std::destroy_at(&placer());
}

const Transformer& Arrival::transformer() const noexcept {
  switch (kind_) {
    case PartyKind::FoundingResidents:
      return renumbering_.founders;
    case PartyKind::Guest:
    case PartyKind::Bus:
      return renumbering_.by;
    case PartyKind::InfiniteBus:
    case PartyKind::InfiniteBuses:
      break;
  }
  return renumbering_.twice;
}

const Placer& Arrival::placer() const noexcept {
  switch (kind_) {
    case PartyKind::FoundingResidents:
      return seating_.founders;
    case PartyKind::Guest:
    case PartyKind::Bus:
      return seating_.block;
    case PartyKind::InfiniteBus:
    case PartyKind::InfiniteBuses:
      break;
  }
  return seating_.odd;
}

bool Arrival::seatingWraps(std::uint64_t member) const noexcept {
  return seatingBits() != 0 && (member >> 63U) != 0;
}

std::optional<Request> Arrival::GuestRequest() const {
  if (kind_ != PartyKind::Guest) {
    return std::nullopt;
  }
  Request req{std::string(Label().substr(labelPrefix(kind_).size())), {}, 0, 0};
  const auto& filed = ledger_->filed;
  const auto found =
      std::lower_bound(filed.begin(), filed.end(), idx_,
                       [](const detail::Ledger::Filed& f, std::size_t idx) { return f.idx < idx; });
  if (found != filed.end() && found->idx == idx_) {
    req.Kind = found->kind;
    req.VCPU = found->vcpu;
    req.MemMB = found->memMB;
  }
  return req;
}

std::uint64_t Arrival::CheckedRoomOf(std::uint64_t member) const {
  const std::optional<std::uint64_t> members = Members();
  if (members && member >= *members) {
    throw std::out_of_range(
        *members == 0 ? std::string(Label()) + " has no members, so no member " + u64(member)
                      : std::string(Label()) + " has " + u64(*members) + " members (0 to " +
                            u64(*members - 1) + "), so no member " + u64(member));
  }
  const Placement where = Where(member);
  if (where.Wrapped) {
    throw std::overflow_error(std::string(Label()) + ": the room of member " + u64(member) +
                              " passed 2^64 and wrapped to " + u64(where.Room) +
                              ", which is not this member's");
  }
  return where.Room;
}

Placement Arrival::Where(std::uint64_t member) const noexcept {
  // Every renumbering maps the exact integers into themselves, n -> 2^d n + c, so the room
  // wrapped exactly when undoing the later entries exactly (which never wraps) does not lead
  // back to where the member was seated.
  const std::uint64_t seat = roomOfMember(member);
  const std::uint64_t room = RoomOf(member);
  const std::optional<std::uint64_t> back = ledger_->index.run(idx_ + 1).of(room);
  return {room, seatingWraps(member) || back != seat};
}

bool Arrival::Holds(std::uint64_t member) const noexcept {
  const std::optional<std::uint64_t> members = Members();
  return (!members || member < *members) && !Where(member).Wrapped;
}

std::vector<Move> Arrival::Trace(std::uint64_t member) const {
  return Trace(member, ledger_->index.size() - idx_);
}

std::vector<Move> Arrival::Trace(std::uint64_t member, std::size_t limit) const {
  const detail::StackIndex& index = ledger_->index;
  std::vector<Move> moves;
  if (limit == 0) {
    return moves;
  }
  const std::size_t end = index.size() - idx_ <= limit ? index.size() : idx_ + limit;
  moves.reserve(end - idx_);
  std::uint64_t room = roomOfMember(member);
  moves.push_back({idx_, member, room, seatingWraps(member)});
  for (std::size_t i = idx_ + 1; i < end; ++i) {
    const detail::Renumbering step = index.entry(i);
    const std::uint64_t after = (room << step.d) + step.c;
    moves.push_back({i, room, after, wraps(step, room)});
    room = after;
  }
  return moves;
}

std::uint64_t InfiniteBuses::CheckedSeatRoom(std::uint64_t bus, std::uint64_t seat) const {
  if (arr_->Kind() != PartyKind::InfiniteBuses) {
    throw std::invalid_argument(std::string(arr_->Label()) +
                                " is not a fleet: no (bus, seat) names one of its members");
  }
  const std::string seated =
      std::string(arr_->Label()) + ": bus " + u64(bus) + ", seat " + u64(seat);
  if (cantorWraps(bus, seat)) {
    throw std::overflow_error(seated +
                              ": the fold of (bus, seat) into one member passed 2^64 and wrapped");
  }
  const Placement where = arr_->Where(cantor(bus, seat));
  if (where.Wrapped) {
    throw std::overflow_error(seated + " (member " + u64(cantor(bus, seat)) +
                              "): the room passed 2^64 and wrapped to " + u64(where.Room) +
                              ", which is not this seat's");
  }
  return where.Room;
}

Placement InfiniteBuses::SeatWhere(std::uint64_t bus, std::uint64_t seat) const noexcept {
  Placement where = arr_->Where(cantor(bus, seat));
  where.Wrapped = where.Wrapped || cantorWraps(bus, seat);
  return where;
}

Hotel Hotel::New() {
  return Hotel();
}

Hotel::Hotel() : Hotel(Founders{}) {
  static_cast<void>(emptyLedger());  // so that this hotel, moved from, can share it
}

Hotel::Hotel(Founders) : owned_(std::make_unique<detail::Ledger>()), ledger_(owned_.get()) {
  static_cast<void>(
      admit(PartyKind::FoundingResidents, "founding-residents", -1, detail::Renumbering{0, 0}));
}

Hotel::Hotel(std::unique_ptr<detail::Ledger> owned) noexcept
    : owned_(std::move(owned)), ledger_(owned_.get()) {
  refresh();
}

Hotel::Hotel(Hotel&& other) noexcept
    : owned_(std::move(other.owned_)),
      ledger_(other.ledger_),
      top_(other.top_),
      parties_(other.parties_) {
  other.becomeEmpty();
}

Hotel& Hotel::operator=(Hotel&& other) noexcept {
  if (this != &other) {
    owned_ = std::move(other.owned_);
    ledger_ = other.ledger_;
    top_ = other.top_;
    parties_ = other.parties_;
    other.becomeEmpty();
  }
  return *this;
}

const detail::Ledger& Hotel::emptyLedger() {
  static const Hotel empty{Founders{}};
  return *empty.ledger_;
}

void Hotel::becomeEmpty() noexcept {
  ledger_ = &emptyLedger();
  refresh();
}

detail::Ledger& Hotel::own() {
  if (!owned_) {
    Hotel fresh{Founders{}};
    owned_ = std::move(fresh.owned_);
    ledger_ = owned_.get();
    refresh();
  }
  return *owned_;
}

Hotel Hotel::Clone() const {
  static_cast<void>(emptyLedger());
  const detail::Ledger& from = *ledger_;
  auto to = std::make_unique<detail::Ledger>();
  to->index = from.index;
  to->filed = from.filed;
  to->parties.reserve(from.parties.size());
  to->parties.prefaultFor(from.parties.size());
  to->arrivals.reserve(from.arrivals.size());
  for (const Arrival& a : from.arrivals) {
    to->labels.reserveFor(a.Label().size());
    const Arrival& copy = to->arrivals.emplace_back(
        detail::ArrivalKey{}, *to, a.Kind(), to->labels.add({}, a.Label()), a.Size(), a.idx());
    addParty(*to, copy);
  }
  return Hotel(std::move(to));
}

detail::Ledger::Party Hotel::partyOf(const Arrival& a) noexcept {
  const std::uint64_t length = a.Label().size();
  return {a.Label().data(), (length << 1U) | a.seatingBits()};
}

void Hotel::addParty(detail::Ledger& ledger, const Arrival& a) noexcept {
  if (ledger.parties.empty()) {
    ledger.parties.push_back(partyOf(a));  // the founding residents' at 0 as well
  }
  ledger.parties.push_back(partyOf(a));
}

void Hotel::refresh() noexcept {
  top_ = ledger_->index.top();
  parties_ = ledger_->parties.data();
}

const Arrival& Hotel::admit(PartyKind kind, std::string_view name, std::int64_t size,
                            detail::Renumbering step) {
  // Strong guarantee: each step either completes or throws having changed nothing, and a step
  // that throws undoes the ones before it (pop_back does not throw), so a refused allocation
  // leaves the lists and the index exactly as they were. parties makes room first (for both of
  // the founding residents' places when it is empty), so that addParty cannot throw.
  detail::Ledger& ledger = own();
  const std::string_view prefix = labelPrefix(kind);
  ledger.labels.reserveFor(prefix.size() + name.size());
  // Making room may move the arrays the queries read, also when a later step throws: the copy
  // of where they are is refreshed on every way out.
  class Refresh {
   public:
    explicit Refresh(Hotel& hotel) noexcept : hotel_(hotel) {}
    Refresh(const Refresh&) = delete;
    Refresh& operator=(const Refresh&) = delete;
    ~Refresh() { hotel_.refresh(); }

   private:
    Hotel& hotel_;
  } refreshOnExit(*this);
  roomForOneMore(ledger.parties);
  ledger.arrivals.reserveOne();
  // Nothing above changed what the hotel holds, only its room; the label and the arrival
  // below are taken back if the index cannot follow.
  const std::string_view label = ledger.labels.add(prefix, name);
  const Arrival& admitted = ledger.arrivals.emplace_back(detail::ArrivalKey{}, ledger, kind, label,
                                                         size, ledger.arrivals.size());
  try {
    ledger.index.push(step);
  } catch (...) {
    ledger.arrivals.pop_back();
    ledger.labels.removeLast(label.size());
    throw;
  }
  addParty(ledger, admitted);
  // Find's index, when built, follows; one it cannot follow is dropped, to be built again.
  if (ledger.labelsIndexed.load(std::memory_order_relaxed)) {
    try {
      ledger.byLabel.insert_or_assign(std::string_view(admitted.Label()), admitted.idx());
    } catch (...) {
      ledger.labelsIndexed.store(false, std::memory_order_relaxed);
      ledger.byLabel.clear();
    }
  }
  return admitted;
}

const Arrival& Hotel::AddGuest(const Request& req) {
  // What the guest filed beside its ID is kept aside, and only when there is any: most guests
  // cost nothing for it. Made before anything changes, and handed over without allocating.
  checkLength("AddGuest", "a guest's ID", req.ID);
  checkLength("AddGuest", "a guest's kind", req.Kind);
  detail::Ledger& ledger = own();
  const bool files = !req.Kind.empty() || req.VCPU != 0 || req.MemMB != 0;
  detail::Ledger::Filed filed;
  if (files) {
    ledger.filed.reserveOne();
    filed = {ledger.arrivals.size(), req.Kind, req.VCPU, req.MemMB};
  }
  const Arrival& guest = admit(PartyKind::Guest, req.ID, 1, detail::Renumbering{0, 1});
  if (files) {
    ledger.filed.push_back(std::move(filed));
  }
  return guest;
}

const Arrival& Hotel::AddBus(std::string_view label, std::uint64_t k) {
  checkLength("AddBus", "a label", label);
  return admit(PartyKind::Bus, label, static_cast<std::int64_t>(k), detail::Renumbering{0, k});
}

const Arrival& Hotel::AddInfiniteBus(std::string_view label) {
  checkLength("AddInfiniteBus", "a label", label);
  return admit(PartyKind::InfiniteBus, label, -1, detail::Renumbering{1, 0});
}

InfiniteBuses Hotel::AddInfiniteBuses(std::string_view label) {
  checkLength("AddInfiniteBuses", "a label", label);
  return InfiniteBuses(admit(PartyKind::InfiniteBuses, label, -1, detail::Renumbering{1, 0}));
}

void Hotel::reserve(std::size_t more) {
  detail::Ledger& ledger = own();
  const std::size_t total = ledger.arrivals.size() + more;
  // Making room moves the arrays the queries read, also when a later step throws: the copy of
  // where they are follows on every way out.
  try {
    ledger.arrivals.reserve(total);
    ledger.index.reserve(total);
    ledger.parties.reserve(total + 1);
    ledger.parties.prefaultFor(total + 1);
  } catch (...) {
    refresh();
    throw;
  }
  refresh();
}

bool Hotel::IsOccupied(std::uint64_t room) const noexcept {
  static_cast<void>(WhoIsInRoom(room));
  return true;
}

const Arrival* Hotel::Find(std::string_view label) const noexcept {
  const detail::Ledger& ledger = *ledger_;
  if (!ledger.labelsIndexed.load(std::memory_order_acquire)) {
    try {
      const std::lock_guard<std::mutex> lock(ledger.findMutex);
      if (!ledger.labelsIndexed.load(std::memory_order_relaxed)) {
        ledger.byLabel.reserve(ledger.arrivals.size());
        for (const Arrival& a : ledger.arrivals) {
          ledger.byLabel.insert_or_assign(std::string_view(a.Label()), a.idx());
        }
        ledger.labelsIndexed.store(true, std::memory_order_release);
      }
    } catch (...) {
      // No memory (or no lock) for the index: search every admission, newest first.
      const auto found = std::find_if(ledger.arrivals.rbegin(), ledger.arrivals.rend(),
                                      [label](const Arrival& a) { return a.Label() == label; });
      return found == ledger.arrivals.rend() ? nullptr : &*found;
    }
  }
  const auto found = ledger.byLabel.find(label);
  return found == ledger.byLabel.end() ? nullptr : &ledger.arrivals[found->second];
}

}  // namespace brenlow
