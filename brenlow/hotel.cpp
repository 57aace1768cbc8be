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

}  // namespace

Arrival::Arrival(detail::ArrivalKey /*key*/, const detail::Ledger& ledger, PartyKind kind,
                 std::string label, std::int64_t size, std::size_t idx,
                 std::unique_ptr<const Placer> placer)
    : label_(std::move(label)),
      size_(size),
      idx_(idx),
      ledger_(&ledger),
      placer_(std::move(placer)),
      kind_(kind) {}

bool Arrival::seatingWraps(std::uint64_t member) const noexcept {
  return seatingBits() != 0 && (member >> 63U) != 0;
}

std::optional<Request> Arrival::GuestRequest() const {
  if (kind_ != PartyKind::Guest) {
    return std::nullopt;
  }
  Request req{label_.substr(labelPrefix(kind_).size()), {}, 0, 0};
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
    throw std::out_of_range(*members == 0
                                ? label_ + " has no members, so no member " + u64(member)
                                : label_ + " has " + u64(*members) + " members (0 to " +
                                      u64(*members - 1) + "), so no member " + u64(member));
  }
  return RoomOf(member);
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
  const detail::StackIndex& index = ledger_->index;
  std::vector<Move> moves;
  moves.reserve(index.size() - idx_);
  std::uint64_t room = roomOfMember(member);
  moves.push_back({idx_, member, room, seatingWraps(member)});
  for (std::size_t i = idx_ + 1; i < index.size(); ++i) {
    const detail::Renumbering step = index.entry(i);
    const std::uint64_t after = (room << step.d) + step.c;
    moves.push_back({i, room, after, wraps(step, room)});
    room = after;
  }
  return moves;
}

Placement InfiniteBuses::SeatWhere(std::uint64_t bus, std::uint64_t seat) const noexcept {
  Placement where = arr_->Where(cantor(bus, seat));
  where.Wrapped = where.Wrapped || cantorWraps(bus, seat);
  return where;
}

Hotel Hotel::New() {
  return Hotel();
}

Hotel::Hotel() : ledger_(std::make_unique<detail::Ledger>()) {
  ledger_->parties.emplace_back();  // the founding residents' second place, filled below
  admit(PartyKind::FoundingResidents, "founding-residents", -1, std::make_unique<identity>(),
        detail::Renumbering{0, 0}, std::make_unique<originalPlacer>());
  ledger_->parties.front() = ledger_->parties.back();
  refresh();
}

void Hotel::refresh() noexcept {
  top_ = ledger_->index.top();
  parties_ = ledger_->parties.data();
}

const Arrival& Hotel::admit(PartyKind kind, std::string_view name, std::int64_t size,
                            std::unique_ptr<const Transformer> t, detail::Renumbering step,
                            std::unique_ptr<const Placer> p) {
  // Strong guarantee: each step either completes or throws having changed nothing, and a step
  // that throws undoes the ones before it (pop_back does not throw), so a refused allocation
  // leaves both lists and the index exactly as they were. parties makes room first, so that
  // its push_back below cannot throw.
  detail::Ledger& ledger = *ledger_;
  std::string label(labelPrefix(kind));
  label += name;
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
  ledger.transforms.push_back(std::move(t));
  try {
    ledger.arrivals.emplace_back(detail::ArrivalKey{}, ledger, kind, std::move(label), size,
                                 ledger.arrivals.size(), std::move(p));
  } catch (...) {
    ledger.transforms.pop_back();
    throw;
  }
  try {
    ledger.index.push(step);
  } catch (...) {
    ledger.arrivals.pop_back();
    ledger.transforms.pop_back();
    throw;
  }
  const Arrival& admitted = ledger.arrivals.back();
  const std::uint64_t length = admitted.Label().size();
  ledger.parties.push_back({admitted.Label().data(), (length << 1U) | admitted.seatingBits()});
  return admitted;
}

const Arrival& Hotel::AddGuest(const Request& req) {
  // What the guest filed beside its ID is kept aside, and only when there is any: most guests
  // cost nothing for it. Made before anything changes, and handed over without allocating.
  detail::Ledger& ledger = *ledger_;
  const bool files = !req.Kind.empty() || req.VCPU != 0 || req.MemMB != 0;
  detail::Ledger::Filed filed;
  if (files) {
    roomForOneMore(ledger.filed);
    filed = {ledger.arrivals.size(), req.Kind, req.VCPU, req.MemMB};
  }
  const Arrival& guest = admit(PartyKind::Guest, req.ID, 1, std::make_unique<shift>(1),
                               detail::Renumbering{0, 1}, std::make_unique<contiguousPlacer>(1));
  if (files) {
    ledger.filed.push_back(std::move(filed));
  }
  return guest;
}

const Arrival& Hotel::AddBus(std::string_view label, std::uint64_t k) {
  return admit(PartyKind::Bus, label, static_cast<std::int64_t>(k), std::make_unique<shift>(k),
               detail::Renumbering{0, k}, std::make_unique<contiguousPlacer>(k));
}

const Arrival& Hotel::AddInfiniteBus(std::string_view label) {
  return admit(PartyKind::InfiniteBus, label, -1, std::make_unique<doubling>(),
               detail::Renumbering{1, 0}, std::make_unique<oddPlacer>());
}

InfiniteBuses Hotel::AddInfiniteBuses(std::string_view label) {
  return InfiniteBuses(admit(PartyKind::InfiniteBuses, label, -1, std::make_unique<doubling>(),
                             detail::Renumbering{1, 0}, std::make_unique<oddPlacer>()));
}

bool Hotel::IsOccupied(std::uint64_t room) const noexcept {
  static_cast<void>(WhoIsInRoom(room));
  return true;
}

const Arrival* Hotel::Find(std::string_view label) const noexcept {
  const auto& arrivals = ledger_->arrivals;
  const auto found = std::find_if(arrivals.rbegin(), arrivals.rend(),
                                  [label](const Arrival& a) { return a.Label() == label; });
  return found == arrivals.rend() ? nullptr : &*found;
}

}  // namespace brenlow
