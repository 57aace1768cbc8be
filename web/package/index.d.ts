// Types of the brenlow package. Rooms, members and bus sizes are BigInts from 0n to 2n ** 64n - 1n;
// a Number there is a TypeError, a value outside that range a RangeError. BigInt literals (3n)
// need "target": "ES2020" or later in tsconfig.json.

declare global {
  // The key a `using` declaration calls (lib esnext.disposable declares it too, the same way):
  // Hotel has it whatever the settings.
  interface SymbolConstructor {
    readonly dispose: unique symbol;
  }
}

/**
 * An admission was refused for want of memory; the hotel is unchanged. Its message adds that
 * hotels not disposed still hold memory: a finalizer frees one only after it is collected, once
 * the event loop turns, so a loop that makes hotels without disposing them can run out first.
 */
export class OutOfMemoryError extends Error {
  name: 'OutOfMemoryError';
}

/**
 * One admitted party: a read-only handle, the same object however it is reached. Valid while
 * its hotel is not disposed.
 */
export class Arrival {
  protected constructor();
  readonly hotel: Hotel;
  /** Its place in the hotel's list: 0 is the founding residents. */
  readonly index: number;
  /**
   * 'founding-residents', 'guest:<id>', 'bus:<label>', 'inf-bus:<label>' or 'inf-buses:<label>',
   * as the hotel holds it (UTF-8: a lone surrogate reads back as U+FFFD). Read from the hotel
   * when first asked for: after dispose(), a label never read throws.
   */
  readonly label: string;
  /** Members: 1n for a guest, k (0n to 2n ** 64n - 1n) for a bus, -1n for an infinite party. */
  readonly size: bigint;
  /** Whether the party is infinite (the founding residents, an infinite bus, a fleet). */
  readonly infinite: boolean;
  /**
   * The room `member` holds now, modulo 2^64. A finite party's member must be below its size:
   * a RangeError otherwise.
   */
  roomOf(member: bigint): bigint;
  /**
   * roomOf, only when the room is the member's own: a RangeError when its arithmetic passed 2^64
   * and wrapped onto another's room, and for a member a finite party lacks.
   */
  checkedRoomOf(member: bigint): bigint;
  /** For JSON.stringify: its index, label and size (a decimal string, -1 for an infinite party). */
  toJSON(): { index: number; label: string; size: string; infinite: boolean };
  /** Its label: String(arrival) and template strings show it. */
  toString(): string;
}

/** A fleet of infinitely many infinite buses. */
export class InfiniteBuses extends Arrival {
  /** The member `seat` of bus `bus` is, which roomOf places: roomOf(seatMember(b, s)) === seatRoom(b, s). */
  seatMember(bus: bigint, seat: bigint): bigint;
  /** The bus and seat that fold into `member`, by exact arithmetic: seatMember(bus, seat) === member wherever the fold does not wrap. */
  memberSeat(member: bigint): { bus: bigint; seat: bigint };
  /** The room of `seat` on bus `bus`. */
  seatRoom(bus: bigint, seat: bigint): bigint;
  /** seatRoom, only when it is the seat's own: a RangeError when the fold or the room wrapped. */
  checkedSeatRoom(bus: bigint, seat: bigint): bigint;
}

/** How many steps an explanation lists at most: the first `limit` (all, by default). */
export interface ExplainOptions {
  limit?: number;
}

/** What a guest files: only its id is required; kind defaults to '', vcpu and memMB to 0. */
export interface GuestRequest {
  id: string;
  kind?: string;
  vcpu?: number | bigint;
  memMB?: number | bigint;
}

export interface Occupant {
  /** The label of the party holding the room. */
  arrival: string;
  member: bigint;
}

/** One renumbering undone while answering whoIsInRoom. */
export interface UndoStep {
  index: number;
  transform: string;
  room: bigint;
  /** The room before this renumbering, or null when it refused the room. */
  before: bigint | null;
  /** The label of the party holding the room, on the step that refused it. */
  refusedBy: string | null;
}

/** One renumbering applied while answering roomOf; the first step is the seat itself. */
export interface ApplyStep {
  index: number;
  /** 'seated' on the first step, then the renumbering's name. */
  transform: string;
  room: bigint | null;
  after: bigint;
  /** Whether this step passed 2^64: `after` is then the true room modulo 2^64. */
  wrapped: boolean;
}

/** The first step of explainSeatRoom: (bus, seat) folded into a member of the fleet. */
export interface FoldStep {
  index: number;
  transform: 'folded';
  bus: bigint;
  seat: bigint;
  member: bigint;
  /**
   * Whether a step of the fold (the sum, the product, the final addition) passed 2^64: `member`
   * is then not the fold of (bus, seat) but another seat's member.
   */
  wrapped: boolean;
}

export class Hotel {
  private constructor();
  addGuest(request: GuestRequest): Arrival;
  addBus(label: string, k: bigint): Arrival;
  addInfiniteBus(label: string): Arrival;
  addInfiniteBuses(label: string): InfiniteBuses;
  whoIsInRoom(room: bigint): Occupant;
  /** Who holds `room`, with the party's handle (labels need not be unique); prints as 'bus:blue#1'. */
  occupant(room: bigint): { arrival: Arrival; member: bigint; toString(): string };
  /**
   * The rooms of many members in one call: rooms[i] = arrivals()[parties[i]].roomOf(members[i]).
   * A RangeError names the first party the hotel lacks or member a finite party lacks, and
   * arrays of unequal length.
   */
  roomsOf(parties: Uint32Array, members: BigUint64Array): BigUint64Array;
  /** Who holds each room, in one call: each party's index into arrivals(), and the member. */
  whoIsInRooms(rooms: BigUint64Array): { parties: Uint32Array; members: BigUint64Array };
  /** Every arrival in admission order; [0] is the founding residents (size -1n). A copy. */
  arrivals(): Arrival[];
  /** The number of arrivals, the founding residents included. */
  readonly arrivalCount: number;
  /** Arrival `index` (negative counts from the newest), without copying: RangeError past the ends. */
  arrivalAt(index: number): Arrival;
  /**
   * The newest arrival with this label; an Error when there is none, which names the labels
   * meant when the kind's prefix was left out ('blue' for 'bus:blue').
   */
  arrival(label: string): Arrival;
  /**
   * The renumberings' names, one per arrival, as the program lists them without its padding
   * ('shift (n -> n+3)'); with `start` and `end`, only arrivals start to end - 1, read as
   * Array.prototype.slice reads them. TypeError for an index that is not an integer.
   */
  transforms(start?: number, end?: number): string[];
  /** The renumberings undone, newest first, until one refuses the room (its first `limit`). */
  explainWhoIsInRoom(room: bigint, options?: ExplainOptions): UndoStep[];
  /** A RangeError for a member beyond a finite party's size, as roomOf. */
  explainRoomOf(arrival: Arrival, member: bigint, options?: ExplainOptions): ApplyStep[];
  /**
   * The fold of (bus, seat), then explainRoomOf(fleet, member, options): ends at
   * fleet.seatRoom(bus, seat) (the limit counts the steps after the fold).
   */
  explainSeatRoom(
    fleet: InfiniteBuses,
    bus: bigint,
    seat: bigint,
    options?: ExplainOptions,
  ): [FoldStep, ...ApplyStep[]];
  /**
   * The admissions in order as one line of text, the explorer's link's a= part and what
   * Hotel::Record() writes in C++: replayHotel(text) builds this hotel again.
   */
  record(): string;
  /**
   * The hotel as a file that cannot load wrong (a header line with the count of admissions and
   * a checksum, the record, a line end), as Hotel::Save writes it in C++: loadHotel(text) and
   * Hotel::Load read it.
   */
  save(): string;
  /**
   * Frees the hotel's memory in the module now; any later call on it or its arrivals throws an
   * Error. A hotel never disposed is freed once it is garbage-collected; dispose() frees at
   * once, and may be called again.
   */
  dispose(): void;
  /** dispose(), for `using hotel = await createHotel()`: freed when the block ends. */
  [Symbol.dispose](): void;
  /** For JSON.stringify: its arrivals counted, and its record, which replayHotel() reads. */
  toJSON(): { arrivals: number; record: string };
}

/** A new hotel: rooms 0, 1, 2, ... all taken by the founding residents. */
export function createHotel(): Promise<Hotel>;

/**
 * The hotel a record describes: hotel.record(), Hotel::Record() in C++, or the a= part of the
 * explorer's link. A malformed record is a SyntaxError naming the byte, the admission and the
 * reason; a guest's kind, vcpu and memMB come back as they were admitted.
 */
export function replayHotel(record: string): Promise<Hotel>;

/**
 * The hotel a saved file describes: hotel.save(), or Hotel::Save in C++. A file cut short,
 * changed, of another version or malformed is a SyntaxError naming the byte and the reason.
 */
export function loadHotel(file: string): Promise<Hotel>;

/** The walkthrough the `brenlow` program prints, computed by the same code. */
export function walkthrough(): Promise<string>;

/** One party of the walkthrough: the call that admits it and its arguments, its section's title and the members it tracks. */
export interface ScriptedAdmission {
  admit: 'addGuest' | 'addBus' | 'addInfiniteBus' | 'addInfiniteBuses';
  /** The label (a guest's id). */
  label: string;
  /** A guest's whole request, as addGuest takes it. */
  guest?: Required<GuestRequest>;
  /** A bus's size. */
  k?: bigint;
  title: string;
  watched: { name: string; member: bigint }[];
}

/** The script the `brenlow` program plays, as data from the same code. */
export interface WalkthroughScript {
  admissions: ScriptedAdmission[];
  /** The fleet's seats whose rooms the program lists. */
  listedSeats: { bus: bigint; seat: bigint }[];
  /** The rooms its fullness proof samples. */
  sampledRooms: bigint[];
  /** Its closing sentence. */
  closing: string;
}

/** The walkthrough's script: the parties, tracked members, sampled rooms and closing sentence. */
export function walkthroughScript(): Promise<WalkthroughScript>;

/**
 * Where brenlow-core.wasm is, when a server or bundler put it elsewhere than beside the package's
 * entry: takes effect at the next load of the module.
 */
export function setWasmLocation(url: string | URL): void;
