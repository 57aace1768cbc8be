// The ledger's hotel in JavaScript's conventions, over the WebAssembly module built from the
// C++ sources (ledger_api.cpp). Every argument is checked here, before anything reaches the
// module, so bad input throws (TypeError, RangeError or Error, naming the argument) and leaves
// the hotel as it was. Rooms, members and bus sizes are BigInts from 0n to 2n ** 64n - 1n.

const LIMIT = 1n << 64n;

/** An admission was refused for want of memory; the hotel is unchanged. */
export class OutOfMemoryError extends Error {
  constructor(what) {
    super(`out of memory: ${what} was refused, and the hotel is unchanged`);
    this.name = 'OutOfMemoryError';
  }
}

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'number') return `the Number ${value}`;
  if (typeof value === 'string') return `the string ${JSON.stringify(value)}`;
  return typeof value;
}

function u64(value, name) {
  if (typeof value !== 'bigint') {
    throw new TypeError(`${name} must be a BigInt from 0n to 2n ** 64n - 1n, not ${describe(value)}`);
  }
  if (value < 0n || value >= LIMIT) {
    throw new RangeError(`${name} must be from 0n to 2n ** 64n - 1n, not ${value}n`);
  }
  return value;
}

function text(value, name) {
  if (typeof value !== 'string') {
    throw new TypeError(`${name} must be a string, not ${describe(value)}`);
  }
  if (value.includes('\0')) {
    throw new RangeError(`${name} must not contain a NUL character`);
  }
  return value;
}

// A signed 64-bit count given as a Number (a safe integer) or a BigInt.
function i64(value, name) {
  if (typeof value === 'number') {
    if (!Number.isSafeInteger(value)) {
      throw new RangeError(`${name} must be an integer, not ${value}`);
    }
    return BigInt(value);
  }
  if (typeof value !== 'bigint') {
    throw new TypeError(`${name} must be an integer (a Number or a BigInt), not ${describe(value)}`);
  }
  if (value < -(1n << 63n) || value >= 1n << 63n) {
    throw new RangeError(`${name} must fit in 64 signed bits, not ${value}n`);
  }
  return value;
}

// The module returns 64-bit answers signed: those of 2^63 and above come back negative.
const unsigned = (x) => BigInt.asUintN(64, x);

// What every handle of one hotel shares: the module, the session, and the arrivals by index
// and by the address of their label in the module's memory.
class State {
  constructor(core, session) {
    this.core = core;
    this.session = session;
    this.arrivals = [];
    this.byLabelAddress = new Map();
  }

  live() {
    if (this.session === 0) {
      throw new Error('this hotel was disposed: create another with createHotel()');
    }
    return this.session;
  }

  // Calls fn with each string copied into the module's memory, then frees them.
  withStrings(strings, what, fn) {
    const { core } = this;
    const pointers = [];
    try {
      for (const s of strings) {
        const size = core.lengthBytesUTF8(s) + 1;
        const p = core._malloc(size);
        if (p === 0) throw new OutOfMemoryError(what);
        pointers.push(p);
        core.stringToUTF8(s, p, size);
      }
      return fn(...pointers);
    } finally {
      for (const p of pointers) core._free(p);
    }
  }

  // The name of admission i's renumbering, as the program lists it.
  transformName(i) {
    const p = this.core._brenlow_transform_name(this.session, i);
    if (p === 0) throw new OutOfMemoryError('naming the renumberings');
    return this.core.UTF8ToString(p);
  }

  // Records the arrivals the hotel holds beyond those already known.
  sync(hotel) {
    const { core, session } = this;
    const count = core._brenlow_arrivals(session);
    for (let i = this.arrivals.length; i < count; ++i) {
      const address = core._brenlow_label(session, i);
      const label = core.UTF8ToString(address);
      const size = core._brenlow_size(session, i);
      const fleet = label.startsWith('inf-buses:');
      const arrival = new (fleet ? InfiniteBuses : Arrival)(this, hotel, i, label, size);
      this.arrivals.push(arrival);
      this.byLabelAddress.set(address, arrival);
    }
  }
}

/** One admitted party. */
export class Arrival {
  #state;
  /** @internal */
  constructor(state, hotel, index, label, size) {
    this.#state = state;
    this.hotel = hotel;
    this.index = index;
    this.label = label;
    this.size = size;
    Object.freeze(this);
  }

  /** The room member `member` holds now. */
  roomOf(member) {
    u64(member, 'member');
    const state = this.#state;
    return unsigned(state.core._brenlow_room_of(state.live(), this.index, member));
  }

  /** @internal */
  get state() {
    return this.#state;
  }
}

/** A fleet of infinitely many infinite buses, admitted as one party. */
export class InfiniteBuses extends Arrival {
  /** The member the fleet seats `seat` of bus `bus` as (the fold roomOf then places). */
  seatMember(bus, seat) {
    u64(bus, 'bus');
    u64(seat, 'seat');
    const { state } = this;
    state.live();
    return unsigned(state.core._brenlow_seat_member(bus, seat));
  }

  /** The room of `seat` on bus `bus`. */
  seatRoom(bus, seat) {
    u64(bus, 'bus');
    u64(seat, 'seat');
    const { state } = this;
    return unsigned(state.core._brenlow_seat_room(state.live(), this.index, bus, seat));
  }
}

export class Hotel {
  #state;

  /** @internal */
  constructor(core, session) {
    this.#state = new State(core, session);
    this.#state.sync(this);
    Object.freeze(this);
  }

  #admit(what, strings, call) {
    const state = this.#state;
    const session = state.live();
    const index = state.withStrings(strings, what, (...pointers) => call(session, ...pointers));
    if (index < 0) throw new OutOfMemoryError(what);
    state.sync(this);
    return state.arrivals[index];
  }

  /** Admits one guest into room 0: label "guest:" + id. */
  addGuest(request) {
    if (request === null || typeof request !== 'object') {
      throw new TypeError(`request must be an object like { id: 'alice', kind: 'vm', vcpu: 2, memMB: 4096 }, not ${describe(request)}`);
    }
    const id = text(request.id, 'request.id');
    const kind = text(request.kind ?? '', 'request.kind');
    const vcpu = i64(request.vcpu ?? 0, 'request.vcpu');
    const memMB = i64(request.memMB ?? 0, 'request.memMB');
    const { core } = this.#state;
    return this.#admit('the guest', [id, kind], (s, pid, pkind) =>
      core._brenlow_add_guest(s, pid, pkind, vcpu, memMB));
  }

  /** Admits a bus of k members into rooms 0 .. k-1: label "bus:" + label. */
  addBus(label, k) {
    text(label, 'label');
    u64(k, 'k');
    const { core } = this.#state;
    return this.#admit('the bus', [label], (s, p) => core._brenlow_add_bus(s, p, k));
  }

  /** Admits an infinite bus, member m into room 2m + 1: label "inf-bus:" + label. */
  addInfiniteBus(label) {
    text(label, 'label');
    const { core } = this.#state;
    return this.#admit('the infinite bus', [label], (s, p) => core._brenlow_add_infinite_bus(s, p));
  }

  /** Admits infinitely many infinite buses: label "inf-buses:" + label. */
  addInfiniteBuses(label) {
    text(label, 'label');
    const { core } = this.#state;
    return this.#admit('the fleet', [label], (s, p) => core._brenlow_add_infinite_buses(s, p));
  }

  /** Who holds `room`: the party's label and the member within it. */
  whoIsInRoom(room) {
    const { arrival, member } = this.occupant(room);
    return { arrival: arrival.label, member };
  }

  /** Who holds `room`: the party itself (labels need not be unique) and the member within it. */
  occupant(room) {
    u64(room, 'room');
    const state = this.#state;
    const { core } = state;
    const member = unsigned(core._brenlow_who(state.live(), room));
    return { arrival: state.byLabelAddress.get(core._brenlow_who_label(state.session)), member };
  }

  /** Every arrival in admission order; [0] is the founding residents. */
  arrivals() {
    this.#state.live();
    return [...this.#state.arrivals];
  }

  /** The newest arrival labelled `label` (for example 'bus:blue'). */
  arrival(label) {
    text(label, 'label');
    this.#state.live();
    const found = this.#state.arrivals.findLast((a) => a.label === label);
    if (!found) throw new Error(`no arrival labelled ${JSON.stringify(label)} in this hotel`);
    return found;
  }

  /** The renumberings' names, one per admission, as the program lists them. */
  transforms() {
    const state = this.#state;
    state.live();
    return state.arrivals.map((_, i) => state.transformName(i));
  }

  /**
   * How whoIsInRoom(room) is answered, one renumbering at a time, newest first: each step's
   * room before and after undoing it, until one refuses (the party that holds the room).
   */
  explainWhoIsInRoom(room) {
    u64(room, 'room');
    const state = this.#state;
    const session = state.live();
    const steps = [];
    let x = room;
    for (let i = state.arrivals.length - 1; i >= 0; --i) {
      const before = unsigned(state.core._brenlow_transform_invert(session, i, x));
      const refused = state.core._brenlow_refused(session) === 1;
      steps.push({ index: i, transform: state.transformName(i), room: x, before: refused ? null : before, refusedBy: refused ? state.arrivals[i].label : null });
      if (refused || i === 0) break;
      x = before;
    }
    return steps;
  }

  /**
   * How arrival.roomOf(member) is answered: the room its admission gave the member, then each
   * later renumbering applied in turn.
   */
  explainRoomOf(arrival, member) {
    const state = this.#state;
    const session = state.live();
    if (!(arrival instanceof Arrival) || arrival.state !== state) {
      throw new Error('arrival must be an arrival of this hotel');
    }
    u64(member, 'member');
    let room = unsigned(state.core._brenlow_placer_room(session, arrival.index, member));
    const steps = [{ index: arrival.index, transform: 'seated', room: null, after: room }];
    for (let i = arrival.index + 1; i < state.arrivals.length; ++i) {
      const after = unsigned(state.core._brenlow_transform_apply(session, i, room));
      steps.push({ index: i, transform: state.transformName(i), room, after });
      room = after;
    }
    return steps;
  }

  /** Frees the hotel's memory in the module; every later call on it, or its arrivals, throws. */
  dispose() {
    const state = this.#state;
    if (state.session !== 0) {
      state.core._brenlow_hotel_free(state.session);
      state.session = 0;
    }
  }
}

/** createHotel for a module loader: one module per loader, shared by its hotels. */
export function makeCreateHotel(loadCore) {
  let core;
  return async function createHotel() {
    core ??= loadCore();
    const loaded = await core;
    const session = loaded._brenlow_hotel_new();
    if (session === 0) throw new OutOfMemoryError('a new hotel');
    return new Hotel(loaded, session);
  };
}

/** The walkthrough `brenlow` prints, computed by the same code, in the given module. */
export function walkthroughOf(core) {
  const p = core._brenlow_walkthrough();
  if (p === 0) throw new OutOfMemoryError('the walkthrough');
  return core.UTF8ToString(p);
}
