// How an occupant, a kind of party and a placement print. Apart from the hotel, so that a
// program that never prints them links none of the streams they need.
#include <ostream>
#include <string_view>

#include "brenlow/hotel.hpp"
#include "party_labels.hpp"

namespace brenlow {

std::ostream& operator<<(std::ostream& out, PartyKind kind) {
  const std::string_view prefix = labelPrefix(kind);
  return out << (prefix.empty() ? std::string_view("founding-residents")
                                : prefix.substr(0, prefix.size() - 1));
}

std::ostream& operator<<(std::ostream& out, const Placement& where) {
  out << where.Room;
  return where.Wrapped ? out << " (wrapped)" : out;
}

std::ostream& operator<<(std::ostream& out, const Occupant& who) {
  return out << who.Arrival << '#' << who.Member;
}

}  // namespace brenlow
