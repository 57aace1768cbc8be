// The WebAssembly side of the web benchmark: on the hotel and the queries of
// web/bench/query_bench.cpp (the same seeded draws), times whoIsInRoom and roomOf through the
// module's own exports (the ledger in WebAssembly, BigInt in and out) and through the package's
// API (arguments checked, the answer built as an object), and the cost of one call from
// JavaScript into the module (an export that only reads a count). Prints one JSON line.
// Usage: node query-bench.mjs BUILD_DIR [ADMISSIONS [admissions]] (with "admissions", only the
// package's admissions are timed)
import { readFile } from 'node:fs/promises';

import { Draw } from '../tests/scenario.mjs';

const build = process.argv[2];
const admissions = Number(process.argv[3] ?? 100000);
const SEED = 20261215n;
const QUERIES = 1 << 16;
const { default: createCore } = await import(`${build}/package/brenlow-core.js`);
const { createHotel } = await import(`${build}/package/index.js`);
const core = await createCore({ wasmBinary: await readFile(`${build}/package/brenlow-core.wasm`) });

// The admissions both sides make, drawn as query_bench.cpp draws them: [kind, k], kind 0 an
// infinite bus, 1 a fleet, 2 to 4 a guest, 5 to 7 a bus of k.
const draw = new Draw(SEED);
const planned = [];
for (let i = 0; i < admissions; ++i) {
  const kind = Number(draw.below(8));
  planned.push([kind, kind >= 5 ? draw.below(1000) : 0n]);
}

// admit(kind, label, k) for every planned admission, each labelled with its number, the label
// made in the loop.
function admitAll(admit) {
  for (let i = 0; i < planned.length; ++i) {
    const [kind, k] = planned[i];
    const label = String(i);
    if (kind === 0) admit('infinite', label);
    else if (kind === 1) admit('fleet', label);
    else if (kind <= 4) admit('guest', label);
    else admit('bus', label, k);
  }
}

// The package: the same hotel through its API, the planned admissions as a user writes them,
// timed first, as query_bench.cpp times them (the best of 5 hotels, each disposed of untimed);
// the last is kept for the queries.
function admitPackage(hotel) {
  for (let i = 0; i < planned.length; ++i) {
    const [kind, k] = planned[i];
    const label = String(i);
    if (kind === 0) hotel.addInfiniteBus(label);
    else if (kind === 1) hotel.addInfiniteBuses(label);
    else if (kind <= 4) hotel.addGuest({ id: label, kind: 'vm', vcpu: 1, memMB: 1 });
    else hotel.addBus(label, k);
  }
}
let hotel;
let packageAdmit = Infinity;
for (let round = 0; round < 5; ++round) {
  hotel?.dispose();
  const start = process.hrtime.bigint();
  hotel = await createHotel();
  admitPackage(hotel);
  packageAdmit = Math.min(packageAdmit, Number(process.hrtime.bigint() - start) / admissions);
}
// "admissions": the admissions alone, for runs that alternate quickly with the native ones.
if (process.argv[4] === 'admissions') {
  console.log(
    JSON.stringify({ side: 'js', admissions, package_admit_ns: Number(packageAdmit.toFixed(2)) }),
  );
  hotel.dispose();
  process.exit(0);
}

// The module's exports: a session, labels copied in by hand.
const session = core._brenlow_hotel_new();
const withLabel = (label, f) => {
  const size = core.lengthBytesUTF8(label) + 1;
  const p = core._malloc(size);
  core.stringToUTF8(label, p, size);
  const r = f(p);
  core._free(p);
  return r;
};
const kind = core._malloc(3);
core.stringToUTF8('vm', kind, 3);
admitAll((k, label, size) =>
  withLabel(label, (p) => {
    if (k === 'infinite') return core._brenlow_add_infinite_bus(session, p);
    if (k === 'fleet') return core._brenlow_add_infinite_buses(session, p);
    if (k === 'guest') return core._brenlow_add_guest(session, p, kind, 1n, 1n);
    return core._brenlow_add_bus(session, p, size);
  }),
);
const count = core._brenlow_arrivals(session);
const rooms = [];
const members = [];
for (let q = 0; q < QUERIES; ++q) {
  rooms.push(draw.room());
  // As query_bench.cpp draws them: a member below the party's size when it is finite.
  let arrival = Number(draw.below(count));
  let member = draw.below(1000);
  const size = core._brenlow_size(session, arrival);
  if (size === 0n) arrival = 0;
  else if (size > 0n) member %= size;
  members.push([arrival, member]);
}

// Seats of random fleets, drawn as query_bench.cpp draws them.
const fleets = [];
for (let i = 0; i < count; ++i) if (core._brenlow_fleet(session, i) === 1) fleets.push(i);
const seats = [];
for (let q = 0; q < QUERIES; ++q) {
  const fleet = fleets[Number(draw.below(fleets.length))];
  const bus = draw.below(1 << 20);
  const seat = draw.below(1 << 20);
  seats.push([fleet, bus, seat]);
}

const arrivals = hotel.arrivals();
// Where the module writes a query's answer, read as JavaScript reads it (unsigned).
const at = core._brenlow_answer(session) / 8;
const view = () => new BigUint64Array(core.HEAPU8.buffer);
const answers = view();

// Nanoseconds per query: the median of 7 slices of at least 50 ms (every query asked in turn,
// rounds repeated), after one slice of warming up, as web/bench/query_bench.cpp times them.
let last;
function slice(ask) {
  let asked = 0;
  const start = process.hrtime.bigint();
  let now = start;
  while (now - start < 50_000_000n) {
    for (let q = 0; q < QUERIES; ++q) last = ask(q);
    asked += QUERIES;
    now = process.hrtime.bigint();
  }
  return Number(now - start) / asked;
}
function time(ask) {
  slice(ask);
  const slices = Array.from({ length: 7 }, () => slice(ask)).sort((a, b) => a - b);
  return slices[3];
}
// The same for a batch call that asks every query at once: slice() counts each call QUERIES
// times, so the figure is nanoseconds per query.
function timeBatch(askAll) {
  return time((q) => (q === 0 ? askAll() : last));
}
const batchParties = Uint32Array.from(members, ([arrival]) => arrival);
const batchMembers = BigUint64Array.from(members, ([, member]) => member);
const batchRooms = BigUint64Array.from(rooms);

const result = {
  side: 'js',
  admissions,
  whoIsInRoom_ns: time((q) => (core._brenlow_who(session, rooms[q]), answers[at])),
  roomOf_ns: time(
    (q) => (core._brenlow_room_of(session, members[q][0], members[q][1]), answers[at]),
  ),
  package_whoIsInRoom_ns: time((q) => hotel.whoIsInRoom(rooms[q]).member),
  package_occupant_ns: time((q) => hotel.occupant(rooms[q]).member),
  package_roomOf_ns: time((q) => arrivals[members[q][0]].roomOf(members[q][1])),
  package_roomOfFew_ns: time((q) => arrivals[members[q & 15][0]].roomOf(members[q & 15][1])),
  package_seatRoom_ns: time((q) => arrivals[seats[q][0]].seatRoom(seats[q][1], seats[q][2])),
  package_roomsOf_ns: timeBatch(() => hotel.roomsOf(batchParties, batchMembers)),
  package_whoIsInRooms_ns: timeBatch(() => hotel.whoIsInRooms(batchRooms)),
  call_ns: time(() => core._brenlow_arrivals(session)),
  package_admit_ns: packageAdmit,
};
// Both sides must have built the same hotel.
if (arrivals.length !== count)
  throw new Error(`the package holds ${arrivals.length} arrivals, the module ${count}`);
if (answers.length === 0 || view().length !== answers.length)
  throw new Error('the module memory grew while the queries were timed');
for (const n of [
  'whoIsInRoom_ns',
  'roomOf_ns',
  'package_whoIsInRoom_ns',
  'package_occupant_ns',
  'package_roomOf_ns',
  'package_roomOfFew_ns',
  'package_seatRoom_ns',
  'package_roomsOf_ns',
  'package_whoIsInRooms_ns',
  'call_ns',
  'package_admit_ns',
]) {
  result[n] = Number(result[n].toFixed(2));
}
console.log(JSON.stringify(result), last === undefined ? '' : '');
hotel.dispose();
