// The ledger's hotel in JavaScript's conventions, over the WebAssembly module built from the
// C++ sources (ledger_api.cpp). Every argument is checked here, before anything reaches the
// module, so bad input throws (TypeError, RangeError or Error, naming the argument) and leaves
// the hotel as it was. Rooms, members and bus sizes are BigInts from 0n to 2n ** 64n - 1n.

const LIMIT = 1n << 64n; // also the member count of an infinite party: it has every member
const MIN_I64 = -(1n << 63n);
const MAX_I64 = (1n << 63n) - 1n;

/**
 * An admission was refused for want of memory; the hotel is unchanged. Hotels not yet disposed
 * hold their memory until they are collected, and a finalizer frees one only once the event loop
 * turns: a loop that makes hotels without disposing them can run out first.
 */
export class OutOfMemoryError extends Error {
  constructor(what) {
    super(
      `out of memory: ${what} was refused, and the hotel is unchanged. Hotels not disposed still hold memory until they are collected: call dispose() (or declare them with using) on those no longer needed`,
    );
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
    throw new TypeError(
      `${name} must be a BigInt from 0n to 2n ** 64n - 1n, not ${describe(value)}`,
    );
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
    throw new TypeError(
      `${name} must be an integer (a Number or a BigInt), not ${describe(value)}`,
    );
  }
  if (value < MIN_I64 || value > MAX_I64) {
    throw new RangeError(`${name} must fit in 64 signed bits, not ${value}n`);
  }
  return value;
}

// An admission's answer for a string that came as a null pointer (never read). (The module
// answers -3 for a label longer than it takes, which the checks here never let through.)
const NULL_TEXT = -2;

// The module returns 64-bit answers signed: those of 2^63 and above come back negative.
const unsigned = (x) => BigInt.asUintN(64, x);

const encoder = new TextEncoder();

// The key Node.js's util.inspect looks for; other runtimes ignore it.
const INSPECT = Symbol.for('nodejs.util.inspect.custom');
// The key a `using` declaration calls on leaving its block, where the runtime has one.
const DISPOSE = Symbol.dispose ?? Symbol.for('Symbol.dispose');

// The prefixes labels take from their kinds ('bus:'; the founding residents' is empty), as
// the ledger's own table of kinds gives them, for the hint when a label is asked for without one.
function prefixesOf(core) {
  const prefixes = [];
  for (let kind = 0, p; (p = core._brenlow_kind_prefix(kind)) !== 0; ++kind)
    prefixes.push(core.UTF8ToString(p));
  return prefixes;
}

/** Who holds a room, as occupant() answers: the party and the member within it. */
class Occupant {
  constructor(arrival, member) {
    this.arrival = arrival;
    this.member = member;
  }

  /** As brenlow prints an occupant: its party's label, '#', the member ('bus:blue#1'). */
  toString() {
    return `${this.arrival}#${this.member}`;
  }
}

// Strings longer than this are encoded whole before memory is reserved for them, so that they
// take exactly their size; shorter ones are copied straight into at most 3 bytes a unit.
const LONG = 64;
const encodeLong = (s) => (s.length > LONG ? encoder.encode(s) : null);
// The most bytes `s` takes in UTF-8: exactly, when it was encoded whole.
const bound = (s, long) => (long === null ? 3 * s.length : long.length);

// Scratch memory beyond this is given back after the admission that needed it.
const KEEP_SCRATCH = 64 << 10;

// What a hotel holds in the module: its session and the block that carries strings in. Kept
// apart from the hotel so that a FinalizationRegistry can free it once the hotel is unreachable
// (nothing here refers back to the hotel).
class Resources {
  constructor(core, session) {
    this.core = core;
    this.session = session;
    this.scratch = 0;
    this.scratchSize = 0;
  }

  // Frees the session and the block: called once, by dispose() (which then unregisters the
  // hotel) or by the finalizer (which runs only for a hotel never disposed).
  free() {
    this.core._free(this.scratch); // free(0) does nothing
    this.core._brenlow_hotel_free(this.session);
    this.scratch = 0;
    this.scratchSize = 0;
    this.session = 0;
  }
}

// Hotels their callers let go of without dispose() are freed when they are collected. Where a
// runtime has no FinalizationRegistry, dispose() is the only way.
const finalizer =
  typeof FinalizationRegistry === 'function'
    ? new FinalizationRegistry((held) => held.free())
    : null;

// What every handle of one hotel shares: the module, the session, the arrivals by index, the
// answer's place in the module's memory and the calls admissions and queries make.
class State {
  constructor(core, session) {
    this.core = core;
    this.session = session;
    this.resources = new Resources(core, session);
    this.hotel = null;
    this.arrivals = [];
    this.second = 0;
    // A query's 64-bit answer, read unsigned from where the module writes it. The view is made
    // again when the memory grows (the old one then reads as empty).
    this.answerAt = core._brenlow_answer(session) / 8;
    this.view = new BigUint64Array(core.HEAPU8.buffer);
    // The calls admissions and queries make, looked up once: the module object keeps its
    // properties in a dictionary, slower to search on every call.
    this.addGuest = core._brenlow_add_guest;
    this.addBus = core._brenlow_add_bus;
    this.addInfiniteBus = core._brenlow_add_infinite_bus;
    this.addInfiniteBuses = core._brenlow_add_infinite_buses;
    this.roomOf = core._brenlow_room_of;
    this.seatRoom = core._brenlow_seat_room;
    this.who = core._brenlow_who;
    this.roomsOf = core._brenlow_rooms_of;
    this.whoMany = core._brenlow_who_many;
    // The longest label the module admits, in UTF-8 bytes: what a saved hotel carries back.
    this.maxLabel = core._brenlow_max_label_bytes();
  }

  live() {
    if (this.session === 0) {
      throw new Error('this hotel was disposed: create another with createHotel()');
    }
    return this.session;
  }

  // The answer the last query wrote, unsigned.
  answer() {
    return this.word(this.answerAt);
  }

  // The unsigned 64-bit word at index `at` of the module's memory.
  word(at) {
    const view =
      this.view.length !== 0
        ? this.view
        : (this.view = new BigUint64Array(this.core.HEAPU8.buffer));
    return view[at];
  }

  // At least `bytes` of scratch memory, or an OutOfMemoryError naming `what`.
  reserve(bytes, what) {
    const r = this.resources;
    if (bytes <= r.scratchSize) return r.scratch;
    const size = Math.max(bytes, 2 * r.scratchSize);
    const p = this.core._malloc(size);
    if (p === 0) throw new OutOfMemoryError(what);
    this.release();
    r.scratch = p;
    r.scratchSize = size;
    return p;
  }

  // Gives the scratch memory back when a call needed much of it.
  shrink() {
    if (this.resources.scratchSize > KEEP_SCRATCH) this.release();
  }

  release() {
    const r = this.resources;
    this.core._free(r.scratch); // free(0) does nothing
    r.scratch = 0;
    r.scratchSize = 0;
  }

  // Frees everything the hotel holds in the module, now rather than when it is collected.
  dispose() {
    if (this.session === 0) return;
    finalizer?.unregister(this.resources);
    this.resources.free();
    this.session = 0;
  }

  // Writes the short string `s` and its NUL at `p`, in at most 3 * s.length + 1 bytes; returns
  // the address after them. ASCII, the common case, is copied in one pass; anything else is
  // encoded.
  static write(heap, s, p) {
    const n = s.length;
    let i = 0;
    for (; i < n; ++i) {
      const c = s.charCodeAt(i);
      if (c >= 0x80) break;
      heap[p + i] = c;
    }
    const end =
      i === n
        ? p + n
        : p + i + encoder.encodeInto(s.slice(i), heap.subarray(p + i, p + 3 * n)).written;
    heap[end] = 0;
    return end + 1;
  }

  // Writes `s` (its UTF-8 `long` when it was encoded whole) and its NUL at `p`; returns the
  // address after them.
  place(s, long, p) {
    const heap = this.core.HEAPU8; // looked up on every use: growing the memory replaces it
    if (long === null) return State.write(heap, s, p);
    heap.set(long, p);
    heap[p + long.length] = 0;
    return p + long.length + 1;
  }

  // RangeError naming `name` when `s` (its UTF-8 `long`, when it was encoded whole) is longer
  // than a label may be. A short string is never: 64 UTF-16 units take at most 192 bytes.
  checkLength(name, long) {
    if (long !== null && long.length > this.maxLabel) {
      throw new RangeError(
        `${name} must be at most ${this.maxLabel} bytes in UTF-8 (the longest label a saved hotel carries back), not ${long.length}`,
      );
    }
  }

  // `s` (the argument `name`) copied into the module's memory; its address, valid until the next
  // call that copies. RangeError when it is too long to be a label.
  put1(what, name, s) {
    const long = encodeLong(s);
    this.checkLength(name, long);
    const p = this.reserve(bound(s, long) + 1, what);
    this.place(s, long, p);
    return p;
  }

  // The same with two strings: the address of the first; the second's is then `this.second`.
  put2(what, nameA, a, nameB, b) {
    const longA = encodeLong(a);
    const longB = encodeLong(b);
    this.checkLength(nameA, longA);
    this.checkLength(nameB, longB);
    const p = this.reserve(bound(a, longA) + bound(b, longB) + 2, what);
    this.second = this.place(a, longA, p);
    this.place(b, longB, this.second);
    return p;
  }

  // The handle of the arrival an admission answered `index` for (an OutOfMemoryError naming
  // `what` when it was refused): a party of `members` members (LIMIT when infinite), a fleet or
  // not. Its label is read from the module when first asked for, so that an admission keeps one
  // small object.
  adopt(what, index, members, fleet) {
    this.shrink();
    if (index < 0) {
      if (index === NULL_TEXT)
        throw new Error(
          `${what} reached the module with a string at address 0, and was not admitted`,
        );
      throw new OutOfMemoryError(what);
    }
    const arrival = fleet
      ? new InfiniteBuses(this, index, members)
      : new Arrival(this, index, members);
    this.arrivals.push(arrival);
    return arrival;
  }

  // Arrival i's label, as the hotel holds it.
  label(i) {
    return this.core.UTF8ToString(this.core._brenlow_label(this.live(), i));
  }

  // The name of admission i's renumbering: the program's own, without the padding that aligns
  // its listing ('shift (n -> n+3)', not 'shift     (n -> n+3)').
  transformName(i) {
    const p = this.core._brenlow_transform_name(this.session, i);
    if (p === 0) throw new OutOfMemoryError('naming the renumberings');
    return this.core.UTF8ToString(p).replace(/ {2,}/, ' ');
  }
}

// The state behind an arrival, for this module's own use only: set by Arrival's static block,
// so that nothing reachable from a handle hands out the module.
let stateOf;

/**
 * One admitted party: a read-only handle. A finite party (a guest, a bus) has members 0 to
 * size - 1; an infinite one (the founding residents, an infinite bus, a fleet) has every member.
 */
export class Arrival {
  #state;
  #index;
  #members; // the first member it does not have: its size, or 2^64 for an infinite party
  #label; // read from the module when first asked for
  static {
    stateOf = (arrival) => arrival.#state;
  }

  /** @internal */
  constructor(state, index, members) {
    this.#state = state;
    this.#index = index;
    this.#members = members;
  }

  /** Its hotel. */
  get hotel() {
    return this.#state.hotel;
  }

  /** Its place in the hotel's list: 0 is the founding residents. */
  get index() {
    return this.#index;
  }

  /**
   * 'founding-residents', 'guest:<id>', 'bus:<label>', 'inf-bus:<label>' or
   * 'inf-buses:<label>'.
   */
  get label() {
    this.#label ??= this.#state.label(this.#index);
    return this.#label;
  }

  /** Its members: 1n for a guest, k (0n to 2n ** 64n - 1n) for a bus, -1n for an infinite party. */
  get size() {
    return this.infinite ? -1n : this.#members;
  }

  /** Whether it has infinitely many members (then size is -1n). */
  get infinite() {
    return this.#members === LIMIT;
  }

  /** The room `member` holds now. A finite party's member must be below its size (RangeError). */
  roomOf(member) {
    u64(member, 'member');
    const state = this.#state;
    const session = state.live();
    // One comparison: every member of an infinite party lies below 2^64.
    if (member >= this.#members) this.refuse(member);
    state.roomOf(session, this.#index, member);
    return state.answer();
  }

  /**
   * roomOf, only when the room is the member's own: a RangeError when its arithmetic passed 2^64
   * and wrapped onto another's room (as Arrival::CheckedRoomOf in C++), or for a member a finite
   * party lacks.
   */
  checkedRoomOf(member) {
    u64(member, 'member');
    const state = this.#state;
    const session = state.live();
    if (member >= this.#members) this.refuse(member);
    const wrapped = state.core._brenlow_where(session, this.#index, member);
    const room = state.answer();
    if (wrapped !== 0) {
      throw new RangeError(
        `${this.label}: the room of member ${member}n passed 2n ** 64n and wrapped to ${room}n, which is not this member's`,
      );
    }
    return room;
  }

  /** @internal RangeError unless `member` is one of this party's. */
  checkMember(member) {
    if (member >= this.#members) this.refuse(member);
  }

  /** @internal The RangeError for a member this finite party does not have. */
  refuse(member) {
    const size = this.#members;
    throw new RangeError(
      size === 0n
        ? `member ${member}n does not exist: ${this.label} has no members`
        : `member must be below ${this.label}'s size, ${size}n (members 0n to ${size - 1n}n), not ${member}n`,
    );
  }

  /** For JSON.stringify: its index, label and size (a decimal string: JSON has no BigInt). */
  toJSON() {
    return {
      index: this.#index,
      label: this.label,
      size: String(this.size),
      infinite: this.infinite,
    };
  }

  /** Its label, as String(arrival) and template strings show it. */
  toString() {
    return this.label;
  }

  /** For Node.js's util.inspect and console.log: its index, label and size. */
  [INSPECT](depth, options, inspect) {
    let label;
    try {
      label = this.label;
    } catch {
      label = undefined; // never read, and its hotel disposed
    }
    const fields = {
      index: this.#index,
      label,
      size: this.size,
      ...(this.infinite ? { infinite: true } : {}),
    };
    return `${this.constructor.name} ${inspect(fields, options)}`;
  }
}

/** A fleet of infinitely many infinite buses, admitted as one party. */
export class InfiniteBuses extends Arrival {
  /** The member the fleet seats `seat` of bus `bus` as (the fold roomOf then places). */
  seatMember(bus, seat) {
    u64(bus, 'bus');
    u64(seat, 'seat');
    const state = stateOf(this);
    state.live();
    return unsigned(state.core._brenlow_seat_member(bus, seat));
  }

  /**
   * The bus and seat that fold into `member`: { bus, seat }, with seatMember(bus, seat) ===
   * member wherever the fold does not wrap.
   */
  memberSeat(member) {
    u64(member, 'member');
    const state = stateOf(this);
    state.live();
    const at = state.core._brenlow_member_seat(member) / 8;
    return { bus: state.word(at), seat: state.word(at + 1) };
  }

  /**
   * seatRoom, only when the room is the seat's own: a RangeError when folding (bus, seat) into a
   * member, or the member's room, passed 2^64 and wrapped (as CheckedSeatRoom in C++).
   */
  checkedSeatRoom(bus, seat) {
    const member = this.seatMember(bus, seat);
    if (stateOf(this).core._brenlow_fold_wraps(bus, seat) === 1) {
      throw new RangeError(
        `${this.label}: bus ${bus}n, seat ${seat}n: the fold of (bus, seat) into one member passed 2n ** 64n and wrapped`,
      );
    }
    try {
      return this.checkedRoomOf(member);
    } catch {
      // A fleet has every member: only a room that wrapped is refused here.
      throw new RangeError(
        `${this.label}: bus ${bus}n, seat ${seat}n (member ${member}n): the room passed 2n ** 64n and wrapped, which is not this seat's`,
      );
    }
  }

  /** The room of `seat` on bus `bus`. */
  seatRoom(bus, seat) {
    u64(bus, 'bus');
    u64(seat, 'seat');
    const state = stateOf(this);
    state.seatRoom(state.live(), this.index, bus, seat);
    return state.answer();
  }
}

export class Hotel {
  #state;

  /** @internal */
  constructor(core, session) {
    const state = new State(core, session);
    state.hotel = this;
    state.arrivals.push(new Arrival(state, 0, LIMIT)); // the founding residents
    // A replayed hotel holds admissions already: a handle for each, as its admission made it.
    const n = core._brenlow_arrivals(session);
    for (let i = 1; i < n; ++i) {
      const members =
        core._brenlow_infinite(session, i) === 1 ? LIMIT : unsigned(core._brenlow_size(session, i));
      state.arrivals.push(
        core._brenlow_fleet(session, i) === 1
          ? new InfiniteBuses(state, i, members)
          : new Arrival(state, i, members),
      );
    }
    this.#state = state;
    finalizer?.register(this, state.resources, state.resources);
    Object.freeze(this);
  }

  /** Admits one guest into room 0: label "guest:" + id. */
  addGuest(request) {
    if (request === null || typeof request !== 'object') {
      throw new TypeError(
        `request must be an object like { id: 'alice', kind: 'vm', vcpu: 2, memMB: 4096 }, not ${describe(request)}`,
      );
    }
    const id = text(request.id, 'request.id');
    const kind = text(request.kind ?? '', 'request.kind');
    const vcpu = i64(request.vcpu ?? 0, 'request.vcpu');
    const memMB = i64(request.memMB ?? 0, 'request.memMB');
    const state = this.#state;
    const session = state.live();
    const p = state.put2('the guest', 'request.id', id, 'request.kind', kind);
    return state.adopt(
      'the guest',
      state.addGuest(session, p, state.second, vcpu, memMB),
      1n,
      false,
    );
  }

  /** Admits a bus of k members into rooms 0 .. k-1: label "bus:" + label. */
  addBus(label, k) {
    text(label, 'label');
    u64(k, 'k');
    const state = this.#state;
    const session = state.live();
    const p = state.put1('the bus', 'label', label);
    return state.adopt('the bus', state.addBus(session, p, k), k, false);
  }

  /** Admits an infinite bus, member m into room 2m + 1: label "inf-bus:" + label. */
  addInfiniteBus(label) {
    text(label, 'label');
    const state = this.#state;
    const session = state.live();
    const p = state.put1('the infinite bus', 'label', label);
    return state.adopt('the infinite bus', state.addInfiniteBus(session, p), LIMIT, false);
  }

  /** Admits infinitely many infinite buses: label "inf-buses:" + label. */
  addInfiniteBuses(label) {
    text(label, 'label');
    const state = this.#state;
    const session = state.live();
    const p = state.put1('the fleet', 'label', label);
    return state.adopt('the fleet', state.addInfiniteBuses(session, p), LIMIT, true);
  }

  /** Who holds `room`: the party's label and the member within it. */
  whoIsInRoom(room) {
    u64(room, 'room');
    const state = this.#state;
    const index = state.who(state.live(), room);
    return { arrival: state.arrivals[index].label, member: state.answer() };
  }

  /** Who holds `room`: the party itself (labels need not be unique) and the member within it. */
  occupant(room) {
    u64(room, 'room');
    const state = this.#state;
    const index = state.who(state.live(), room);
    return new Occupant(state.arrivals[index], state.answer());
  }

  /**
   * The rooms of many members at once: rooms[i] is arrivals()[parties[i]].roomOf(members[i]),
   * in one call into the module. RangeError, naming the first, for a party the hotel lacks or a
   * member a finite party lacks, and when the arrays differ in length.
   */
  roomsOf(parties, members) {
    if (!(parties instanceof Uint32Array)) {
      throw new TypeError(
        `parties must be a Uint32Array of arrival indexes, not ${describe(parties)}`,
      );
    }
    if (!(members instanceof BigUint64Array)) {
      throw new TypeError(`members must be a BigUint64Array, not ${describe(members)}`);
    }
    const n = parties.length;
    if (members.length !== n) {
      throw new RangeError(
        `parties and members must be as long as each other, not ${n} and ${members.length}`,
      );
    }
    const state = this.#state;
    const session = state.live();
    // members, then the rooms, then the parties: each at an address its type aligns.
    const p = state.reserve(20 * n, 'the rooms asked for');
    const buffer = state.core.HEAPU8.buffer;
    new BigUint64Array(buffer, p, n).set(members);
    new Uint32Array(buffer, p + 16 * n, n).set(parties);
    const answered = state.roomsOf(session, p + 16 * n, p, p + 8 * n, n);
    const rooms = new BigUint64Array(buffer, p + 8 * n, answered).slice();
    state.shrink();
    if (answered !== n) {
      const party = state.arrivals[parties[answered]];
      if (party === undefined) {
        throw new RangeError(
          `parties[${answered}] must be below the hotel's ${state.arrivals.length} arrivals, not ${parties[answered]}`,
        );
      }
      party.refuse(members[answered]);
    }
    return rooms;
  }

  /**
   * Who holds each of many rooms, in one call into the module: the index of each room's party
   * (into arrivals()) and the member within it, as whoIsInRoom answers one at a time.
   */
  whoIsInRooms(rooms) {
    if (!(rooms instanceof BigUint64Array)) {
      throw new TypeError(`rooms must be a BigUint64Array, not ${describe(rooms)}`);
    }
    const n = rooms.length;
    const state = this.#state;
    const session = state.live();
    // rooms, then the members, then the parties.
    const p = state.reserve(20 * n, 'the rooms asked about');
    const buffer = state.core.HEAPU8.buffer;
    new BigUint64Array(buffer, p, n).set(rooms);
    state.whoMany(session, p, p + 16 * n, p + 8 * n, n);
    const answer = {
      parties: new Uint32Array(buffer, p + 16 * n, n).slice(),
      members: new BigUint64Array(buffer, p + 8 * n, n).slice(),
    };
    state.shrink();
    return answer;
  }

  /** Every arrival in admission order; [0] is the founding residents. A copy: see arrivalAt. */
  arrivals() {
    this.#state.live();
    return [...this.#state.arrivals];
  }

  /** The number of arrivals, the founding residents included: one more than the admissions. */
  get arrivalCount() {
    this.#state.live();
    return this.#state.arrivals.length;
  }

  /**
   * Arrival `index` (0 is the founding residents; a negative index counts from the newest, as
   * Array.prototype.at reads it), without copying the list. RangeError past either end.
   */
  arrivalAt(index) {
    const arrivals = this.#state.arrivals;
    this.#state.live();
    if (!Number.isInteger(index))
      throw new TypeError(`index must be an integer, not ${describe(index)}`);
    const found = arrivals.at(index);
    if (found === undefined) {
      throw new RangeError(
        `index must be from ${-arrivals.length} to ${arrivals.length - 1} (the hotel's ${arrivals.length} arrivals), not ${index}`,
      );
    }
    return found;
  }

  /** The newest arrival labelled `label` (for example 'bus:blue'), searched in the module. */
  arrival(label) {
    text(label, 'label');
    const state = this.#state;
    const session = state.live();
    const arrivals = state.arrivals;
    // Searched from the newest down in the module, where the labels are.
    const find = (full) =>
      state.core._brenlow_find(session, state.put1('the label', 'label', full));
    const index = find(label);
    if (index >= 0) return arrivals[index];
    // A label asked for without its kind's prefix: name the ones that exist.
    const meant = prefixesOf(state.core)
      .map((prefix) => prefix + label)
      .filter((full) => find(full) >= 0);
    const hint =
      meant.length === 0 ? '' : `; did you mean ${meant.map((full) => `'${full}'`).join(' or ')}?`;
    throw new Error(`no arrival labelled ${JSON.stringify(label)} in this hotel${hint}`);
  }

  /**
   * The renumberings' names, one per admission, as the program lists them; with `start` and
   * `end`, those of arrivals start to end - 1 only, read as Array.prototype.slice reads them (a
   * negative index counts from the end), so that a page of a long stack costs only its entries.
   */
  transforms(start = 0, end = undefined) {
    const state = this.#state;
    state.live();
    const n = state.arrivals.length;
    const at = (value, name) => {
      if (!Number.isInteger(value))
        throw new TypeError(`${name} must be an integer index, not ${describe(value)}`);
      return value < 0 ? Math.max(0, n + value) : Math.min(n, value);
    };
    const from = at(start, 'start');
    const to = end === undefined ? n : at(end, 'end');
    const names = [];
    for (let i = from; i < to; ++i) names.push(state.transformName(i));
    return names;
  }

  /**
   * The admissions in order as one line of text, the explorer's link's a= part: replayHotel(text)
   * builds this hotel again.
   */
  record() {
    const state = this.#state;
    const p = state.core._brenlow_record(state.live());
    if (p === 0) throw new OutOfMemoryError('the record');
    return state.core.UTF8ToString(p);
  }

  /**
   * The hotel as a file that cannot load wrong: a header line ('brenlow-record 1 <admissions>
   * <checksum>'), the record and a line end, as Hotel::Save writes it in C++. loadHotel(text)
   * builds this hotel again, and so does Hotel::Load.
   */
  save() {
    const state = this.#state;
    const p = state.core._brenlow_save(state.live());
    if (p === 0) throw new OutOfMemoryError('the saved hotel');
    return state.core.UTF8ToString(p);
  }

  /**
   * How whoIsInRoom(room) is answered, one renumbering at a time, newest first: each step's
   * room before and after undoing it, until one refuses (the party that holds the room).
   */
  explainWhoIsInRoom(room, options = {}) {
    u64(room, 'room');
    const limit = limitOf(options);
    const state = this.#state;
    const session = state.live();
    // The ledger undoes the steps in one call: each step's rooms, and whether it refused.
    const p = state.core._brenlow_undo_trace(session, room, limit);
    if (p === 0) throw new OutOfMemoryError('explaining the room');
    const count = Number(state.answer());
    const undone = Array.from(new BigUint64Array(state.core.HEAPU8.buffer, p, 3 * count));
    const steps = [];
    for (let k = 0; k < count; ++k) {
      const i = state.arrivals.length - 1 - k;
      const refused = undone[3 * k + 2] === 1n;
      steps.push({
        index: i,
        transform: state.transformName(i),
        room: undone[3 * k],
        before: refused ? null : undone[3 * k + 1],
        refusedBy: refused ? state.arrivals[i].label : null,
      });
    }
    return steps;
  }

  /**
   * How arrival.roomOf(member) is answered: the room its admission gave the member, then each
   * later renumbering applied in turn. A step is `wrapped` when its arithmetic passed 2^64 and
   * the room it gives is the true one modulo 2^64.
   */
  explainRoomOf(arrival, member, options = {}) {
    const state = this.#state;
    const session = state.live();
    this.#own(arrival, Arrival, 'arrival');
    u64(member, 'member');
    const limit = limitOf(options);
    arrival.checkMember(member);
    // The ledger's own trace: each step's rooms, and whether it wrapped, decided in one place.
    const p = state.core._brenlow_trace(session, arrival.index, member, limit);
    if (p === 0) throw new OutOfMemoryError('explaining the room');
    const count = Math.min(state.arrivals.length - arrival.index, limit);
    const moves = Array.from(new BigUint64Array(state.core.HEAPU8.buffer, p, 3 * count));
    const steps = [];
    for (let k = 0; k < count; ++k) {
      const i = arrival.index + k;
      steps.push({
        index: i,
        transform: k === 0 ? 'seated' : state.transformName(i),
        room: k === 0 ? null : moves[3 * k],
        after: moves[3 * k + 1],
        wrapped: moves[3 * k + 2] === 1n,
      });
    }
    return steps;
  }

  /**
   * How fleet.seatRoom(bus, seat) is answered: the fold of (bus, seat) into a member (`wrapped`
   * when it passed 2^64), then explainRoomOf(fleet, member, options).
   */
  explainSeatRoom(fleet, bus, seat, options = {}) {
    this.#state.live();
    this.#own(fleet, InfiniteBuses, 'fleet');
    const member = fleet.seatMember(bus, seat);
    // The fold always comes first; the limit counts the steps of the member's room after it.
    return [
      {
        index: fleet.index,
        transform: 'folded',
        bus,
        seat,
        member,
        wrapped: this.#state.core._brenlow_fold_wraps(bus, seat) === 1,
      },
      ...this.explainRoomOf(fleet, member, options),
    ];
  }

  #own(arrival, type, name) {
    if (!(arrival instanceof type) || stateOf(arrival) !== this.#state) {
      throw new Error(
        `${name} must be ${type === InfiniteBuses ? 'a fleet' : 'an arrival'} of this hotel`,
      );
    }
  }

  /**
   * Frees the hotel's memory in the module now; every later call on it, or its arrivals, throws.
   * A hotel never disposed is freed once it is collected; disposing frees at once, and may be
   * called any number of times.
   */
  dispose() {
    this.#state.dispose();
  }

  /** dispose(), for a `using` declaration: the hotel is freed when its block ends. */
  [DISPOSE]() {
    this.#state.dispose();
  }

  /** For JSON.stringify: the hotel as its record, which replayHotel() reads. */
  toJSON() {
    return { arrivals: this.#state.arrivals.length, record: this.record() };
  }

  /** For Node.js's util.inspect and console.log. */
  [INSPECT](depth, options, inspect) {
    const state = this.#state;
    return `Hotel ${inspect(state.session === 0 ? { disposed: true } : { arrivals: state.arrivals.length }, options)}`;
  }
}

// The most steps an explanation may be limited to: the module counts them in 32 bits.
const ALL_STEPS = 0xffffffff;

// The `limit` of an explanation's options: the most steps it lists (all, by default).
function limitOf(options) {
  if (options === null || typeof options !== 'object') {
    throw new TypeError(`options must be an object like { limit: 100 }, not ${describe(options)}`);
  }
  const { limit = ALL_STEPS } = options;
  if (limit === Infinity) return ALL_STEPS;
  if (!Number.isSafeInteger(limit) || limit < 0) {
    throw new RangeError(
      `options.limit must be a whole number of steps, 0 or more, not ${typeof limit === 'number' ? limit : describe(limit)}`,
    );
  }
  return Math.min(limit, ALL_STEPS);
}

// A loader that loads its module once and shares it, unless the load fails: then the next call
// tries again, rather than handing every later caller the same failure.
function once(loadCore) {
  let loading;
  return () => {
    loading ??= loadCore().catch((e) => {
      loading = undefined;
      throw e;
    });
    return loading;
  };
}

/** createHotel for a module loader: one module per loader, shared by its hotels. */
export function makeCreateHotel(loadCore) {
  const core = once(loadCore);
  return async function createHotel() {
    const loaded = await core();
    const session = loaded._brenlow_hotel_new();
    if (session === 0) throw new OutOfMemoryError('a new hotel');
    return new Hotel(loaded, session);
  };
}

// A hotel read from text by the module's `read` export (a record, or a saved file): a SyntaxError
// starting with `what` when the text is refused, saying where and why; `doing` names the reading
// when memory is refused ('replay': "the record to replay", "the replay").
function readHotel(core, read, text, what, doing) {
  // Records and saved files are ASCII, one byte a character: encoded straight into the module's
  // memory. Text that is not (a file that is not a hotel's) is encoded whole first.
  let size = text.length;
  let p = core._malloc(size + 1);
  if (p === 0) throw new OutOfMemoryError(`the ${what} to ${doing}`);
  if (encoder.encodeInto(text, core.HEAPU8.subarray(p, p + size)).read !== text.length) {
    core._free(p);
    const bytes = encoder.encode(text);
    size = bytes.length;
    p = core._malloc(size + 1);
    if (p === 0) throw new OutOfMemoryError(`the ${what} to ${doing}`);
    core.HEAPU8.set(bytes, p);
  }
  core.HEAPU8[p + size] = 0;
  const session = read(p);
  core._free(p);
  if (session === 0) {
    const why = core._brenlow_replay_error();
    if (why === 0) throw new OutOfMemoryError(`the ${doing}`);
    throw new SyntaxError(`${what} ${core.UTF8ToString(why)}`);
  }
  return new Hotel(core, session);
}

// A reader of hotels from text for a module loader, sharing the loader's module with
// createHotel: the text must be a string named `name`, and the module's export `read` builds it.
function makeReader(loadCore, name, read, what, doing) {
  const loading = once(loadCore);
  return async (source) => {
    text(source, name);
    const core = await loading();
    return readHotel(core, core[read], source, what, doing);
  };
}

/** replayHotel for a module loader: the hotel a record describes. */
export function makeReplayHotel(loadCore) {
  return makeReader(loadCore, 'record', '_brenlow_replay', 'record', 'replay');
}

/** loadHotel for a module loader: the hotel a saved file (hotel.save(), Hotel::Save) describes. */
export function makeLoadHotel(loadCore) {
  return makeReader(loadCore, 'file', '_brenlow_load', 'saved hotel', 'load');
}

/**
 * The package's entry points over one module loader: createHotel, replayHotel, loadHotel and
 * walkthrough, sharing the one module the loader gives (loaded again only after a failure).
 */
export function entryPoints(loadCore) {
  const core = once(loadCore);
  return {
    createHotel: makeCreateHotel(core),
    replayHotel: makeReplayHotel(core),
    loadHotel: makeLoadHotel(core),
    walkthrough: async () => walkthroughOf(await core()),
    walkthroughScript: async () => walkthroughScriptOf(await core()),
  };
}

// The admission call of each record code.
const SCRIPT_CALLS = { g: 'addGuest', b: 'addBus', i: 'addInfiniteBus', f: 'addInfiniteBuses' };

/** The walkthrough's script, as the program plays it, read from the given module. */
export function walkthroughScriptOf(core) {
  const p = core._brenlow_walkthrough_script();
  if (p === 0) throw new OutOfMemoryError("the walkthrough's script");
  const read = JSON.parse(core.UTF8ToString(p));
  return {
    admissions: read.admissions.map((a) => ({
      admit: SCRIPT_CALLS[a.code],
      label: a.label,
      ...(a.code === 'g'
        ? {
            guest: { id: a.label, kind: a.guestKind, vcpu: BigInt(a.vcpu), memMB: BigInt(a.memMB) },
          }
        : {}),
      ...(a.code === 'b' ? { k: BigInt(a.k) } : {}),
      title: a.title,
      watched: a.watched.map((w) => ({ name: w.name, member: BigInt(w.member) })),
    })),
    listedSeats: read.listedSeats.map(([bus, seat]) => ({ bus: BigInt(bus), seat: BigInt(seat) })),
    sampledRooms: read.sampledRooms.map(BigInt),
    closing: read.closing,
  };
}

/** The walkthrough `brenlow` prints, computed by the same code, in the given module. */
export function walkthroughOf(core) {
  const p = core._brenlow_walkthrough();
  if (p === 0) throw new OutOfMemoryError('the walkthrough');
  return core.UTF8ToString(p);
}
