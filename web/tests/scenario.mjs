// The seeded scenario on the JavaScript package, draw for draw as web/tests/scenario.cpp performs
// it on the C++ ledger: returns the same lines.
const MASK = (1n << 64n) - 1n;

export class Draw {
  #state;
  constructor(seed) {
    this.#state = BigInt.asUintN(64, seed);
  }
  next() {
    this.#state = (this.#state + 0x9e3779b97f4a7c15n) & MASK;
    let z = this.#state;
    z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & MASK;
    z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & MASK;
    return z ^ (z >> 31n);
  }
  any() {
    return this.next();
  }
  below(n) {
    return this.next() % BigInt(n);
  }
  // testing/seeded_draw.hpp's edgeRoom: small, at the very top, around the top bit, of a random
  // magnitude, or any.
  room() {
    switch (this.below(5)) {
      case 0n:
        return this.below(1000);
      case 1n:
        return MASK - this.below(1000);
      case 2n:
        return (1n << 63n) - 500n + this.below(1000);
      case 3n: {
        const shift = this.below(64);
        return this.any() >> shift;
      }
      default:
        return this.any();
    }
  }
  // Mostly small, now and then testing/seeded_draw.hpp's edgeBusSize.
  busSize() {
    if (this.below(4) !== 0n) return this.below(50);
    switch (this.below(6)) {
      case 0n:
        return 0n;
      case 1n:
        return 1n + this.below(10);
      case 2n:
        return MASK;
      case 3n:
        return MASK - this.below(4);
      case 4n:
        return 1n << this.below(64);
      default:
        return this.any();
    }
  }
}

export function runScenario(hotel, seed, operations) {
  const draw = new Draw(seed);
  const lines = [];
  const fleets = [];
  for (let op = 0; op < operations; ++op) {
    const roll = draw.below(100);
    const count = hotel.arrivals().length;
    if (roll < 10n) {
      let arrival;
      switch (draw.below(4)) {
        case 0n:
          arrival = hotel.addGuest({ id: `g${op}`, kind: 'vm', vcpu: 1, memMB: 1 });
          break;
        case 1n:
          arrival = hotel.addBus(`b${op}`, draw.busSize());
          break;
        case 2n:
          arrival = hotel.addInfiniteBus(`i${op}`);
          break;
        default:
          arrival = hotel.addInfiniteBuses(`f${op}`);
          fleets.push(arrival);
          break;
      }
      lines.push(`admit ${arrival.label}`);
    } else if (roll < 55n) {
      const room = draw.room();
      const who = hotel.whoIsInRoom(room);
      lines.push(`who ${room} ${who.arrival} ${who.member}`);
    } else if (roll < 90n) {
      const arrival = hotel.arrivals()[Number(draw.below(count))];
      let member = draw.room();
      // Of a finite party, mostly one of its members, and now and then any member at all.
      if (!arrival.infinite && arrival.size > 0n && draw.below(8) !== 0n) member %= arrival.size;
      try {
        lines.push(`room ${arrival.index} ${member} ${arrival.roomOf(member)}`);
      } catch (e) {
        if (!(e instanceof RangeError)) throw e;
        lines.push(`room ${arrival.index} ${member} refused`);
      }
    } else if (fleets.length === 0) {
      lines.push('seat none');
    } else {
      const fleet = fleets[Number(draw.below(fleets.length))];
      const bus = draw.room();
      const seat = draw.room();
      lines.push(`seat ${fleet.index} ${bus} ${seat} ${fleet.seatRoom(bus, seat)}`);
    }
  }
  lines.push(`record ${hotel.record()}`);
  return lines;
}
