#include "brenlow/hotel.hpp"

#include <typeinfo>
#include <utility>

#include "brenlow/pairing.hpp"
#include "room_for_one_more.hpp"

namespace brenlow {

namespace {

// The hotel's own placers are final, so their exact type tells how they seat members.
template <class P>
bool is(const Placer& placer) noexcept {
  return typeid(placer) == typeid(P);
}

}  // namespace

Arrival::Arrival(const Hotel& hotel, std::string label, std::int64_t size, std::size_t idx,
                 std::unique_ptr<const Placer> placer)
    : label_(std::move(label)),
      size_(size),
      idx_(idx),
      hotel_(&hotel),
      placer_(std::move(placer)),
      seating_(is<originalPlacer>(*placer_) || is<contiguousPlacer>(*placer_) ? Seating::InOrder
               : is<oddPlacer>(*placer_)                                      ? Seating::Odd
                                                                              : Seating::Other) {}

std::uint64_t InfiniteBuses::SeatRoom(std::uint64_t bus, std::uint64_t seat) const {
  return arr_->RoomOf(cantor(bus, seat));
}

Hotel Hotel::New() {
  return Hotel();
}

Hotel::Hotel() {
  admit("founding-residents", -1, std::make_unique<identity>(), Renumbering{0, 0},
        std::make_unique<originalPlacer>());
}

const Arrival& Hotel::admit(std::string label, std::int64_t size,
                            std::unique_ptr<const Transformer> t, Renumbering step,
                            std::unique_ptr<const Placer> p) {
  // Strong guarantee: each step either completes or throws having changed nothing, and a step
  // that throws undoes the ones before it (pop_back does not throw), so a refused allocation
  // leaves both lists and the index exactly as they were. byIndex_ makes room first, so that
  // its push_back below cannot throw.
  roomForOneMore(byIndex_);
  transforms_.push_back(std::move(t));
  try {
    arrivals_.emplace_back(*this, std::move(label), size, arrivals_.size(), std::move(p));
  } catch (...) {
    transforms_.pop_back();
    throw;
  }
  try {
    index_.push(step);
  } catch (...) {
    arrivals_.pop_back();
    transforms_.pop_back();
    throw;
  }
  byIndex_.push_back(&arrivals_.back());
  return arrivals_.back();
}

const Arrival& Hotel::AddGuest(const Request& req) {
  return admit("guest:" + req.ID, 1, std::make_unique<shift>(1), Renumbering{0, 1},
               std::make_unique<contiguousPlacer>(1));
}

const Arrival& Hotel::AddBus(std::string_view label, std::uint64_t k) {
  return admit("bus:" + std::string(label), static_cast<std::int64_t>(k),
               std::make_unique<shift>(k), Renumbering{0, k},
               std::make_unique<contiguousPlacer>(k));
}

const Arrival& Hotel::AddInfiniteBus(std::string_view label) {
  return admit("inf-bus:" + std::string(label), -1, std::make_unique<doubling>(), Renumbering{1, 0},
               std::make_unique<oddPlacer>());
}

InfiniteBuses Hotel::AddInfiniteBuses(std::string_view label) {
  return InfiniteBuses(admit("inf-buses:" + std::string(label), -1, std::make_unique<doubling>(),
                             Renumbering{1, 0}, std::make_unique<oddPlacer>()));
}

bool Hotel::IsOccupied(std::uint64_t room) const {
  static_cast<void>(WhoIsInRoom(room));
  return true;
}

}  // namespace brenlow
