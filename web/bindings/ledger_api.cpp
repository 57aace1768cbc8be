// The ledger for JavaScript: a C interface over one brenlow::Hotel per session, compiled with the
// ledger's own sources to WebAssembly. JavaScript holds a session pointer and numbers arrivals
// by their index in the hotel's list. Every call that allocates catches std::bad_alloc and
// reports it (null or -1), so a refused allocation reaches JavaScript as an answer, never as an
// abort, and the hotel keeps the strong guarantee it gives in C++. Queries never throw.
//
// Rooms, members and sizes cross as 64-bit integers (BigInt on the JavaScript side, which reads
// them back as unsigned). Text crosses as NUL-terminated UTF-8: arguments in memory JavaScript
// allocated with malloc and frees itself, results owned by the session (valid until the next
// call that returns text) or by the hotel (labels, valid while the session lives).
#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brenlow/hotel.hpp"
#include "brenlow/pairing.hpp"
#include "brenlow/party_labels.hpp"
#include "brenlow/walkthrough.hpp"
#include "capture.hpp"

namespace {

struct Session {
  brenlow::Hotel hotel = brenlow::Hotel::New();
  std::uint64_t answer = 0;          // a query's 64-bit answer, read by JavaScript unsigned
  std::string text;                  // the last text result
  std::vector<std::uint64_t> trace;  // the last trace, three numbers a step
  // Each arrival's member count, so that a batch of queries checks its members without reading
  // the arrivals: the size of a guest or a bus, 2^64 - 1 for an infinite party (whose member
  // 2^64 - 1 Infinite() then tells apart from a bus of 2^64 - 1).
  std::vector<std::uint64_t> members{kAll};

  static constexpr std::uint64_t kAll = ~std::uint64_t{0};
};

std::uint64_t membersOf(const brenlow::Arrival& a) {
  return a.Members().value_or(Session::kAll);
}

// Session::members for a hotel that holds admissions already. Allocates (std::bad_alloc).
void countMembers(Session& s) {
  s.members.clear();
  s.members.reserve(s.hotel.Arrivals().size());
  for (const brenlow::Arrival& a : s.hotel.Arrivals()) {
    s.members.push_back(membersOf(a));
  }
}

// Why the last replay was refused, or empty when memory was.
std::string replayError;

// The index of the newest arrival, after an admission that did not throw.
std::int32_t newest(const Session& s) {
  return static_cast<std::int32_t>(s.hotel.Arrivals().size() - 1);
}

// What an admission answers instead of an arrival's index.
constexpr std::int32_t kRefused = -1;   // an allocation was refused: the hotel is unchanged
constexpr std::int32_t kNullText = -2;  // a string came as a null pointer: nothing was admitted
constexpr std::int32_t kTooLong = -3;   // a label past kMaxLabelBytes: nothing was admitted

// Runs an admission; kRefused when an allocation was refused (the hotel is then unchanged).
template <class Admit>
std::int32_t admit(Session* s, Admit admitOne) {
  try {
    // Room for the new member count first, so that nothing can fail after the admission.
    if (s->members.size() == s->members.capacity()) {
      s->members.reserve(2 * s->members.size());
    }
    s->members.push_back(membersOf(admitOne(s->hotel)));
    return newest(*s);
  } catch (const std::bad_alloc&) {
    return kRefused;
  } catch (const std::length_error&) {
    return kTooLong;  // the package checks lengths first: only a caller of its own reaches this
  }
}

const char* keep(Session* s, std::string text) {
  s->text = std::move(text);
  return s->text.c_str();
}

}  // namespace

extern "C" {

// A new hotel, or null when memory is refused.
EMSCRIPTEN_KEEPALIVE Session* brenlow_hotel_new() {
  try {
    return std::make_unique<Session>().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // extern "C"

namespace {

// A session over the hotel `read()` builds, or null: replayError then says where and why (the
// words of `from`'s message after its name), or is empty when memory was refused.
template <class Read>
Session* readHotel(Read read, std::string_view from) {
  try {
    replayError.clear();
    auto s = std::make_unique<Session>();
    s->hotel = read();
    countMembers(*s);
    return s.release();
  } catch (const std::logic_error& e) {  // std::invalid_argument, or std::length_error
    try {
      std::string_view why = e.what();
      if (why.substr(0, from.size()) == from) {
        why.remove_prefix(from.size());
      }
      replayError = why;
    } catch (const std::bad_alloc&) {
      replayError.clear();
    }
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

// The hotel a record describes, or null: brenlow_replay_error then says where and why, or is
// null when memory was refused.
EMSCRIPTEN_KEEPALIVE Session* brenlow_replay(const char* record) {
  return readHotel([record] { return brenlow::Hotel::Replay(record); }, "brenlow::Hotel::Replay: ");
}

// The hotel a saved file describes (Hotel::Load), or null, as brenlow_replay.
EMSCRIPTEN_KEEPALIVE Session* brenlow_load(const char* file) {
  return readHotel([file] { return brenlow::Hotel::Load(std::string_view(file)); },
                   "brenlow::Hotel::Load: ");
}

EMSCRIPTEN_KEEPALIVE const char* brenlow_replay_error() {
  return replayError.empty() ? nullptr : replayError.c_str();
}

// The admissions as text (Hotel::Record), or null when memory is refused.
EMSCRIPTEN_KEEPALIVE const char* brenlow_record(Session* s) {
  try {
    return keep(s, s->hotel.Record());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The hotel as a saved file (Hotel::Save: a header line, the record, a line end), or null when
// memory is refused.
EMSCRIPTEN_KEEPALIVE const char* brenlow_save(Session* s) {
  try {
    return keep(s, s->hotel.Save());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Whether arrival `arrival` has every member (the founding residents, an infinite bus, a
// fleet): 1, or 0 for a guest or a bus, whose size brenlow_size gives.
EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_infinite(const Session* s, std::uint32_t arrival) {
  return s->hotel.Arrivals()[arrival].Infinite() ? 1 : 0;
}

// Whether arrival `arrival` is a fleet of infinite buses, whose members are (bus, seat) pairs.
EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_fleet(const Session* s, std::uint32_t arrival) {
  return s->hotel.Arrivals()[arrival].Kind() == brenlow::PartyKind::InfiniteBuses ? 1 : 0;
}

// The prefix the labels of kind `kind` (brenlow::PartyKind's value) carry ("bus:"), from the
// ledger's own table of kinds; empty for the founding residents, null past the last kind.
EMSCRIPTEN_KEEPALIVE const char* brenlow_kind_prefix(std::uint32_t kind) {
  static std::string prefixes[std::size(brenlow::kPartyKinds)];
  if (kind >= std::size(brenlow::kPartyKinds)) {
    return nullptr;
  }
  prefixes[kind] = brenlow::kPartyKinds[kind].prefix;
  return prefixes[kind].c_str();
}

// Arrival::Trace: for each move, its room before, its room after and 1 when it wrapped, in
// memory the session owns until the next trace; null when memory is refused. There is one
// move for the seating and one for each later admission, the first `limit` of them.
EMSCRIPTEN_KEEPALIVE const std::uint64_t* brenlow_trace(Session* s, std::uint32_t arrival,
                                                        std::uint64_t member, std::uint32_t limit) {
  try {
    const std::vector<brenlow::Move> moves = s->hotel.Arrivals()[arrival].Trace(member, limit);
    s->trace.resize(3 * moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
      s->trace[3 * i] = moves[i].Before;
      s->trace[3 * i + 1] = moves[i].After;
      s->trace[3 * i + 2] = moves[i].Wrapped ? 1 : 0;
    }
    return s->trace.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Whether folding (bus, seat) into a fleet's member wrapped past 2^64 (brenlow::cantorWraps).
EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_fold_wraps(std::uint64_t bus, std::uint64_t seat) {
  return brenlow::cantorWraps(bus, seat) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void brenlow_hotel_free(Session* s) {
  const std::unique_ptr<Session> owned(s);
}

// The admissions: the new arrival's index, kRefused or kNullText. A string is never read
// through a null pointer: the caller's fault is answered, not followed.
EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_add_guest(Session* s, const char* id, const char* kind,
                                                    std::int64_t vcpu, std::int64_t memMB) {
  if (id == nullptr || kind == nullptr) {
    return kNullText;
  }
  return admit(s, [&](brenlow::Hotel& h) -> const brenlow::Arrival& {
    return h.AddGuest(brenlow::Request{id, kind, vcpu, memMB});
  });
}

EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_add_bus(Session* s, const char* label, std::uint64_t k) {
  if (label == nullptr) {
    return kNullText;
  }
  return admit(s, [&](brenlow::Hotel& h) -> const brenlow::Arrival& { return h.AddBus(label, k); });
}

EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_add_infinite_bus(Session* s, const char* label) {
  if (label == nullptr) {
    return kNullText;
  }
  return admit(
      s, [&](brenlow::Hotel& h) -> const brenlow::Arrival& { return h.AddInfiniteBus(label); });
}

EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_add_infinite_buses(Session* s, const char* label) {
  if (label == nullptr) {
    return kNullText;
  }
  return admit(s, [&](brenlow::Hotel& h) -> const brenlow::Arrival& {
    return h.AddInfiniteBuses(label).arr();
  });
}

EMSCRIPTEN_KEEPALIVE std::uint32_t brenlow_arrivals(const Session* s) {
  return static_cast<std::uint32_t>(s->hotel.Arrivals().size());
}

EMSCRIPTEN_KEEPALIVE const char* brenlow_label(const Session* s, std::uint32_t arrival) {
  return s->hotel.Arrivals()[arrival].Label().data();  // followed by a NUL
}

EMSCRIPTEN_KEEPALIVE std::int64_t brenlow_size(const Session* s, std::uint32_t arrival) {
  return s->hotel.Arrivals()[arrival].Size();
}

// Where a query's 64-bit answer is written: JavaScript reads it there as unsigned, which saves
// converting a signed return value.
EMSCRIPTEN_KEEPALIVE const std::uint64_t* brenlow_answer(const Session* s) {
  return &s->answer;
}

// Writes the room of member `member` of arrival `arrival` to the answer.
EMSCRIPTEN_KEEPALIVE void brenlow_room_of(Session* s, std::uint32_t arrival, std::uint64_t member) {
  s->answer = s->hotel.RoomOf(arrival, member);
}

// Writes the room of member `member` of arrival `arrival` to the answer, and returns 1 when its
// arithmetic passed 2^64 on the way (Arrival::Where): then the room is another's.
EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_where(Session* s, std::uint32_t arrival,
                                                std::uint64_t member) {
  const brenlow::Placement where = s->hotel.Arrivals()[arrival].Where(member);
  s->answer = where.Room;
  return where.Wrapped ? 1 : 0;
}

// The longest label an admission accepts, in UTF-8 bytes (brenlow::kMaxLabelBytes).
EMSCRIPTEN_KEEPALIVE std::uint32_t brenlow_max_label_bytes() {
  return static_cast<std::uint32_t>(brenlow::kMaxLabelBytes);
}

// The newest arrival labelled `label`, or -1; -1 too for a null pointer. A search from the
// newest down, in the module (a few milliseconds at 10^6 arrivals, where reading every label
// into JavaScript took most of a second): Hotel::Find's index would keep its answers in O(1),
// but its hash table would add a tenth to the module.
EMSCRIPTEN_KEEPALIVE std::int32_t brenlow_find(const Session* s, const char* label) {
  if (label == nullptr) {
    return -1;
  }
  const std::string_view wanted(label);
  const auto& arrivals = s->hotel.Arrivals();
  for (std::size_t i = arrivals.size(); i-- > 0;) {
    if (arrivals[i].Label() == wanted) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

// Writes the room of seat `seat` of bus `bus` of fleet `arrival` to the answer.
EMSCRIPTEN_KEEPALIVE void brenlow_seat_room(Session* s, std::uint32_t arrival, std::uint64_t bus,
                                            std::uint64_t seat) {
  s->answer = s->hotel.RoomOf(arrival, brenlow::cantor(bus, seat));
}

// The member a fleet seats seat `seat` of bus `bus` as.
EMSCRIPTEN_KEEPALIVE std::uint64_t brenlow_seat_member(std::uint64_t bus, std::uint64_t seat) {
  return brenlow::cantor(bus, seat);
}

// The bus and seat that fold into `member` (exact arithmetic), as two numbers owned by the module
// until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint64_t* brenlow_member_seat(std::uint64_t member) {
  static std::uint64_t pair[2];
  const brenlow::BusSeat seat = brenlow::uncantor(member);
  pair[0] = seat.bus;
  pair[1] = seat.seat;
  return pair;
}

// Who holds `room`: the index of its party, with the member written to the answer.
EMSCRIPTEN_KEEPALIVE std::uint32_t brenlow_who(Session* s, std::uint64_t room) {
  const brenlow::Occupant who = s->hotel.WhoIsInRoom(room);
  s->answer = who.Member;
  return static_cast<std::uint32_t>(who.Index);
}

// Rooms of n members of parties by index, as brenlow_room_of one at a time: rooms[i] is the room
// of member members[i] of arrival parties[i]. Stops at the first query whose party the hotel
// lacks or whose member a finite party lacks, and returns its place; n when every one was
// answered.
EMSCRIPTEN_KEEPALIVE std::uint32_t brenlow_rooms_of(const Session* s, const std::uint32_t* parties,
                                                    const std::uint64_t* members,
                                                    std::uint64_t* rooms, std::uint32_t n) {
  const std::size_t count = s->members.size();
  const std::uint64_t* const limits = s->members.data();
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t party = parties[i];
    const std::uint64_t member = members[i];
    if (party >= count || (member >= limits[party] &&
                           !(member == Session::kAll && s->hotel.Arrivals()[party].Infinite()))) {
      return i;
    }
    rooms[i] = s->hotel.RoomOf(party, member);
  }
  return n;
}

// Who holds each of n rooms, as brenlow_who one at a time: the index of its party in parties[i]
// and the member in members[i].
EMSCRIPTEN_KEEPALIVE void brenlow_who_many(const Session* s, const std::uint64_t* rooms,
                                           std::uint32_t* parties, std::uint64_t* members,
                                           std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    const brenlow::Occupant who = s->hotel.WhoIsInRoom(rooms[i]);
    parties[i] = static_cast<std::uint32_t>(who.Index);
    members[i] = who.Member;
  }
}

// The renumbering of admission `i` as the program lists it, or null when memory is refused.
EMSCRIPTEN_KEEPALIVE const char* brenlow_transform_name(Session* s, std::uint32_t i) {
  try {
    return keep(s, s->hotel.Transforms()[i]->Name());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// How WhoIsInRoom(room) is answered: the renumberings undone from the newest down, until one
// refuses the room or entry 0 is undone. For each step, the room before undoing it, the room
// after (the room itself when refused) and 1 when it refused, in memory the session owns until
// the next trace; at most `limit` steps, their number written to the answer. Null when memory
// is refused.
EMSCRIPTEN_KEEPALIVE const std::uint64_t* brenlow_undo_trace(Session* s, std::uint64_t room,
                                                             std::uint32_t limit) {
  try {
    const auto transforms = s->hotel.Transforms();
    s->trace.clear();
    s->trace.reserve(3 * (transforms.size() < limit ? transforms.size() : limit));
    for (std::size_t i = transforms.size(); i-- > 0 && s->trace.size() < 3 * std::size_t{limit};) {
      const std::optional<std::uint64_t> before = transforms[i]->Invert(room);
      s->trace.insert(s->trace.end(), {room, before.value_or(room), before ? 0U : 1U});
      if (!before) {
        break;
      }
      room = *before;
    }
    s->answer = s->trace.size() / 3;
    return s->trace.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The program's whole walkthrough, as it prints it, or null when memory is refused. Owned by
// the module until the next call.
EMSCRIPTEN_KEEPALIVE const char* brenlow_walkthrough() {
  static std::string transcript;
  return bindings::capture(transcript, [](std::FILE* out) { brenlow::runWalkthrough(out); })
             ? transcript.c_str()
             : nullptr;
}

// The walkthrough's script as JSON, or null when memory is refused (owned by the module until the
// next call): {"admissions": [{"code", "label", "k", "guestKind", "vcpu", "memMB", "title",
// "watched": [{"name", "member"}]}], "listedSeats": [[bus, seat]], "sampledRooms": [...],
// "closing": "..."}, every number a decimal string (64-bit values reach JavaScript whole).
EMSCRIPTEN_KEEPALIVE const char* brenlow_walkthrough_script() {
  static std::string script;
  const auto write = [](std::FILE* out) {
    using bindings::jsonString;
    std::fputs("{\"admissions\":[", out);
    for (const brenlow::ScriptedAdmission& a : brenlow::kScript) {
      std::fprintf(out, "%s{\"code\":\"%c\",\"label\":", &a == brenlow::kScript.data() ? "" : ",",
                   brenlow::recordCode(a.kind));
      jsonString(out, a.label);
      std::fprintf(out, ",\"k\":\"%" PRIu64 "\",\"guestKind\":", a.k);
      jsonString(out, a.guestKind);
      std::fprintf(out, ",\"vcpu\":\"%" PRId64 "\",\"memMB\":\"%" PRId64 "\",\"title\":", a.vcpu,
                   a.memMB);
      jsonString(out, a.title);
      std::fputs(",\"watched\":[", out);
      for (const brenlow::ScriptedWatch& w : a.watched) {
        std::fputs(&w == a.watched.data() ? "{\"name\":" : ",{\"name\":", out);
        jsonString(out, w.name);
        std::fprintf(out, ",\"member\":\"%" PRIu64 "\"}", w.member);
      }
      std::fputs("]}", out);
    }
    std::fputs("],\"listedSeats\":[", out);
    for (const brenlow::BusSeat& seat : brenlow::kListedSeats) {
      std::fprintf(out, "%s[\"%" PRIu64 "\",\"%" PRIu64 "\"]",
                   &seat == brenlow::kListedSeats.data() ? "" : ",", seat.bus, seat.seat);
    }
    std::fputs("],\"sampledRooms\":[", out);
    const char* comma = "";
    for (const std::uint64_t room : brenlow::kSampledRooms) {
      std::fprintf(out, "%s\"%" PRIu64 "\"", comma, room);
      comma = ",";
    }
    std::fputs("],\"closing\":", out);
    std::string closing;
    for (const std::string_view part : brenlow::kClosingLines) {
      closing += closing.empty() ? "" : " ";
      closing += part;
    }
    jsonString(out, closing);
    std::fputs("}", out);
  };
  return bindings::capture(script, write) ? script.c_str() : nullptr;
}

}  // extern "C"
