/*
 * Checks a hotel's answers against two references and reports the first disagreement. One
 * reference walks the hotel's public lists a renumbering at a time and lets arithmetic wrap; the
 * other replays the script of admissions in exact arithmetic and gives nullopt once a value leaves
 * 64 bits. Admissions go to the hotel and the script together, so one party number indexes script,
 * arrivals and transforms alike. A member must agree with the walk even when its room wrapped, but
 * has to be found again from its room only where the exact model has an answer.
 */
#include "ledger_model.hpp"

#include <limits>
#include <string>
#include <vector>

#include "brenlow/pairing.hpp"

namespace brenlow::model {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Exact 64-bit arithmetic: each result, or nullopt when the true value does not fit. Written
// with comparisons alone, so the model is the same on every target (no 128-bit type needed).
std::optional<std::uint64_t> exactAdd(std::uint64_t a, std::uint64_t b) {
  // kMax - b cannot go below zero, so the test itself never wraps: for a = kMax and b = 1 it
  // compares kMax with kMax - 1 and refuses.
  if (a > kMax - b) {
    return std::nullopt;
  }
  return a + b;
}
std::optional<std::uint64_t> exactMul(std::uint64_t a, std::uint64_t b) {
  // The zero test guards the division. Rounding down loses nothing: for a = 2 the limit is 2^63 -
  // 1, so b = 2^63 is the first factor refused.
  if (a != 0 && b > kMax / a) {
    return std::nullopt;
  }
  return a * b;
}

std::string describe(const Occupant& o) {
  return std::string(o.Arrival) + "#" + std::to_string(o.Member);
}

}  // namespace

// Starts at party + 1 because a party's own renumbering moves only those who came before it.
// Member 2 of an infinite bus starts in room 5; a later guest moves it to 6 and a later fleet to
// 12.
std::uint64_t walkRoomOf(const Hotel& h, std::size_t party, std::uint64_t member) {
  const auto transforms = h.Transforms();
  std::uint64_t room = h.Arrivals()[party].placer().Room(member);
  for (std::size_t later = party + 1; later < transforms.size(); ++later) {
    room = transforms[later]->Apply(room);
  }
  return room;
}

Occupant walkWhoIsInRoom(const Hotel& h, std::uint64_t room) {
  const auto transforms = h.Transforms();
  // Entry 0 belongs to the founders and is never inverted. Stopping at 1 also keeps the unsigned
  // index from passing below zero; the list must hold at least that first entry, or size() - 1
  // would wrap.
  for (std::size_t i = transforms.size() - 1; i >= 1; --i) {
    const auto previous = transforms[i]->Invert(room);
    // A refusal means that no earlier occupant can have been moved into this room, so renumbering
    // i freed it for arrival i. A bus of 3 refuses room 2, which is therefore its own member 2.
    if (!previous) {
      const Arrival& freedBy = h.Arrivals()[i];
      return {freedBy.Label(), freedBy.placer().Member(room), i};
    }
    room = *previous;
  }
  // No later party claimed the room, so what is left after undoing every renumbering is the
  // founder's own number.
  return {h.Arrivals().front().Label(), room, 0};
}

std::optional<std::uint64_t> exactCantor(std::uint64_t bus, std::uint64_t seat) {
  // The ledger forms the sum, then the product, then halves and adds the seat, each in 64 bits:
  // the fold is exact only if none of those values leaves the 64-bit range.
  const auto s = exactAdd(bus, seat);
  if (!s) {
    return std::nullopt;
  }
  const auto next = exactAdd(*s, 1);
  // An empty next (s was kMax) has to carry through as an empty product, since it must not be
  // dereferenced.
  const auto product = next ? exactMul(*s, *next) : std::nullopt;
  if (!product) {
    return std::nullopt;
  }
  // One of s and s + 1 is even, so halving is exact: (2, 3) gives 5 * 6 = 30, then 15 + 3 = 18.
  return exactAdd(*product / 2, seat);
}

void ScriptedHotel::admit(Kind kind, std::uint64_t k) {
  // The founders already fill slot 0 of the script, so the first admitted party is p1 and the
  // number in a name is the party's index.
  const std::string name = "p" + std::to_string(script_.size());
  const Arrival* arrival = nullptr;
  switch (kind) {
    case Kind::Guest:
      arrival = &hotel_.AddGuest(Request{name, "vm", 1, 1});
      break;
    case Kind::Bus:
      arrival = &hotel_.AddBus(name, k);
      break;
    case Kind::InfiniteBus:
      arrival = &hotel_.AddInfiniteBus(name);
      break;
    case Kind::Fleet:
      arrival = &hotel_.AddInfiniteBuses(name).arr();
      break;
    case Kind::Founders:
      return;  // present from the start, never admitted
  }
  // Recorded only after the hotel has taken the party, and exactly once per admission; a skipped
  // or doubled entry would shift every later party number against hotel_.Arrivals().
  script_.push_back({kind, kind == Kind::Bus ? k : 0});
  // Keyed by the label the hotel itself reports, because checkRoom looks up what WhoIsInRoom
  // returns. The index is right only after the push above.
  partyOf_.emplace(arrival->Label(), script_.size() - 1);
}

std::optional<std::uint64_t> ScriptedHotel::members(std::size_t party) const {
  switch (script_[party].kind) {
    case Kind::Guest:
      return 1;
    case Kind::Bus:
      return script_[party].k;
    case Kind::Founders:
    case Kind::InfiniteBus:
    case Kind::Fleet:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ScriptedHotel::exactRoom(std::size_t party,
                                                      std::uint64_t member) const {
  // Where the member sits right after its own admission: the founders and the blocks on room
  // m, the unbounded parties on the odd room 2m + 1. Every later admission then moves it up by
  // one (guest), by k (bus) or to twice the room (infinite bus, fleet).
  const Kind own = script_[party].kind;
  const bool odd = own == Kind::InfiniteBus || own == Kind::Fleet;
  auto room = odd ? exactMul(member, 2) : member;
  if (odd && room) {
    room = exactAdd(*room, 1);
  }
  // Stops at the first overflow, which is final: no later step makes a room smaller. Member 2 of
  // an infinite bus, followed by a bus of 3 and a fleet, goes 5, 8, 16.
  for (std::size_t later = party + 1; later < script_.size() && room; ++later) {
    const Step& step = script_[later];
    const bool doubles = step.kind == Kind::InfiniteBus || step.kind == Kind::Fleet;
    room = doubles ? exactMul(*room, 2) : exactAdd(*room, step.kind == Kind::Guest ? 1 : step.k);
  }
  return room;
}

namespace {

// What the ledger says of a member's way to its room (Where, Holds, Trace) against the model's
// verdict: empty when it agrees, else what is wrong.
std::string checkWrapReport(const Hotel& hotel, const Arrival& arrival, std::uint64_t member,
                            std::uint64_t room, bool wrapped) {
  const Placement where = arrival.Where(member);
  if (where != Placement{room, wrapped}) {
    return "Where = {" + std::to_string(where.Room) + ", " + std::to_string(where.Wrapped) +
           "}, the model says wrapped " + std::to_string(wrapped);
  }
  const auto members = arrival.Members();
  // A bounded party holds members 0 to size - 1 only. Member 5 of a bus of 3 still gets a room
  // from the arithmetic, yet must not count as held.
  const bool holds = !wrapped && (!members || member < *members);
  if (arrival.Holds(member) != holds) {
    return "Holds = " + std::to_string(!holds) + ", the model says " + std::to_string(holds);
  }
  const std::vector<Move> trace = arrival.Trace(member);
  // One entry for the seating and one for each later arrival. The size is compared first so that
  // front() is not reached on an empty trace. The expected move borrows the trace's own Wrapped
  // flag, which leaves that flag to be judged with the others at the end.
  if (trace.size() != hotel.Arrivals().size() - arrival.idx() ||
      trace.front() !=
          Move{arrival.idx(), member, arrival.placer().Room(member), trace[0].Wrapped}) {
    return "Trace does not start with the seating of the member";
  }
  const auto transforms = hotel.Transforms();
  bool anyWrapped = false;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Move& m = trace[i];
    anyWrapped = anyWrapped || m.Wrapped;
    // The index is compared before it is used to look up a transform, so a wrong one is reported
    // and not followed.
    if (i > 0 && (m.Index != arrival.idx() + i || m.Before != trace[i - 1].After ||
                  m.After != transforms[m.Index]->Apply(m.Before))) {
      return "Trace's move " + std::to_string(i) + " is not renumbering " +
             std::to_string(arrival.idx() + i) + " applied to the room before it";
    }
  }
  // A single wrapped step makes the whole way wrapped, hence the flags are combined before they
  // meet the model's verdict.
  if (trace.back().After != room || anyWrapped != wrapped) {
    return "Trace ends on " + std::to_string(trace.back().After) + ", wrapped " +
           std::to_string(anyWrapped) + "; RoomOf is " + std::to_string(room) +
           ", the model says wrapped " + std::to_string(wrapped);
  }
  return {};
}

}  // namespace

// Goes from room to occupant and back to the room, and answers Held or Broken, never Wrapped;
// checkMember covers the opposite direction.
Verdict ScriptedHotel::checkRoom(std::uint64_t room, std::string& why) const {
  const Occupant occ = hotel_.WhoIsInRoom(room);
  if (const Occupant walked = walkWhoIsInRoom(hotel_, room); occ != walked) {
    why = "WhoIsInRoom(" + std::to_string(room) + ") = " + describe(occ) + ", the walk says " +
          describe(walked);
    return Verdict::Broken;
  }
  const auto party = partyOf_.find(std::string(occ.Arrival));
  if (party == partyOf_.end()) {
    why = "WhoIsInRoom(" + std::to_string(room) + ") names unknown party " + describe(occ);
    return Verdict::Broken;
  }
  const std::uint64_t back = hotel_.Arrivals()[party->second].RoomOf(occ.Member);
  if (back != room) {
    why = "WhoIsInRoom(" + std::to_string(room) + ") = " + describe(occ) + " but its RoomOf is " +
          std::to_string(back);
    return Verdict::Broken;
  }
  return Verdict::Held;
}

// The member must be below the party's size. Member 5 of a newly admitted bus of 3 computes to
// room 5, but that room belongs to founder 2, so the last comparison would report Broken.
Verdict ScriptedHotel::checkMember(std::size_t party, std::uint64_t member,
                                   std::string& why) const {
  const Arrival& arrival = hotel_.Arrivals()[party];
  const std::uint64_t room = arrival.RoomOf(member);
  const auto who = [&] { return std::string(arrival.Label()) + "#" + std::to_string(member); };
  if (const std::uint64_t walked = walkRoomOf(hotel_, party, member); room != walked) {
    why = "RoomOf(" + who() + ") = " + std::to_string(room) + ", the walk says " +
          std::to_string(walked);
    return Verdict::Broken;
  }
  const auto exact = exactRoom(party, member);
  if (const std::string wrong = checkWrapReport(hotel_, arrival, member, room, !exact);
      !wrong.empty()) {
    why = who() + ": " + wrong;
    return Verdict::Broken;
  }
  // A wrapped room can be shared, so the way back is not tested: member 2^63 of an infinite bus
  // wraps to room 1, where member 0 already sits.
  if (!exact) {
    return Verdict::Wrapped;
  }
  if (room != *exact) {
    why = "RoomOf(" + who() + ") = " + std::to_string(room) + ", exact " + std::to_string(*exact);
    return Verdict::Broken;
  }
  const Occupant occ = hotel_.WhoIsInRoom(room);
  if (occ.Arrival != arrival.Label() || occ.Member != member) {
    why = "WhoIsInRoom(RoomOf(" + who() + ") = " + std::to_string(room) + ") = " + describe(occ);
    return Verdict::Broken;
  }
  return Verdict::Held;
}

// The party must be a fleet. SeatRoom and RoomOf have to agree even when the fold wraps, so they
// are compared before the exact model is asked.
Verdict ScriptedHotel::checkSeat(std::size_t party, std::uint64_t bus, std::uint64_t seat,
                                 std::string& why) const {
  const InfiniteBuses fleet(hotel_.Arrivals()[party]);
  const std::uint64_t seatRoom = fleet.SeatRoom(bus, seat);
  const std::uint64_t viaMember = fleet.arr().RoomOf(cantor(bus, seat));
  if (seatRoom != viaMember) {
    why = "SeatRoom(" + std::to_string(bus) + ", " + std::to_string(seat) +
          ") = " + std::to_string(seatRoom) + " but RoomOf(cantor) = " + std::to_string(viaMember);
    return Verdict::Broken;
  }
  const auto member = exactCantor(bus, seat);
  const Placement where = fleet.SeatWhere(bus, seat);
  // Either stage can overflow, the fold or the way to the room; without a member there is nothing
  // to pass to exactRoom. cantorWraps answers for the fold alone and is compared separately.
  const bool wrapped = !member || !exactRoom(party, *member);
  if (cantorWraps(bus, seat) != !member || where != Placement{seatRoom, wrapped}) {
    why = "SeatWhere(" + std::to_string(bus) + ", " + std::to_string(seat) + ") = {" +
          std::to_string(where.Room) + ", " + std::to_string(where.Wrapped) +
          "}, the model says wrapped " + std::to_string(wrapped) + ", the fold " +
          std::to_string(!member);
    return Verdict::Broken;
  }
  // A wrapped fold lands on a member that belongs to another pair, so it cannot lead back to this
  // one.
  if (!member) {
    return Verdict::Wrapped;
  }
  return checkMember(party, *member, why);
}

}  // namespace brenlow::model
