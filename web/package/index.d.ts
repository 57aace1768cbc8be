// Types of the brenlow package. Rooms, members and bus sizes are BigInts from 0n to 2n ** 64n - 1n;
// a Number there is a TypeError, a value outside that range a RangeError.

/** An admission was refused for want of memory; the hotel is unchanged. */
export class OutOfMemoryError extends Error {
  name: 'OutOfMemoryError';
}

/** One admitted party. Valid while its hotel is not disposed. */
export class Arrival {
  protected constructor();
  readonly hotel: Hotel;
  /** Its place in the hotel's list: 0 is the founding residents. */
  readonly index: number;
  /** 'founding-residents', 'guest:<id>', 'bus:<label>', 'inf-bus:<label>' or 'inf-buses:<label>'. */
  readonly label: string;
  /** Members: 1n for a guest, k for a bus, -1n for an infinite party. */
  readonly size: bigint;
  /** The room `member` holds now. */
  roomOf(member: bigint): bigint;
}

/** A fleet of infinitely many infinite buses. */
export class InfiniteBuses extends Arrival {
  /** The member `seat` of bus `bus` is, which roomOf places: roomOf(seatMember(b, s)) === seatRoom(b, s). */
  seatMember(bus: bigint, seat: bigint): bigint;
  /** The room of `seat` on bus `bus`. */
  seatRoom(bus: bigint, seat: bigint): bigint;
}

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
  transform: string;
  room: bigint | null;
  after: bigint;
}

export class Hotel {
  private constructor();
  addGuest(request: GuestRequest): Arrival;
  addBus(label: string, k: bigint): Arrival;
  addInfiniteBus(label: string): Arrival;
  addInfiniteBuses(label: string): InfiniteBuses;
  whoIsInRoom(room: bigint): Occupant;
  /** Who holds `room`, with the party's handle (labels need not be unique). */
  occupant(room: bigint): { arrival: Arrival; member: bigint };
  /** Every arrival in admission order; [0] is the founding residents (size -1n). */
  arrivals(): Arrival[];
  /** The newest arrival with this label; an Error when there is none. */
  arrival(label: string): Arrival;
  /** The renumberings' names, one per arrival, as the program lists them. */
  transforms(): string[];
  explainWhoIsInRoom(room: bigint): UndoStep[];
  explainRoomOf(arrival: Arrival, member: bigint): ApplyStep[];
  /** Frees the hotel; any later call on it or its arrivals throws an Error. */
  dispose(): void;
}

/** A new hotel: rooms 0, 1, 2, ... all taken by the founding residents. */
export function createHotel(): Promise<Hotel>;

/** The walkthrough the `brenlow` program prints, computed by the same code. */
export function walkthrough(): Promise<string>;
