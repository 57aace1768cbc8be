// The WebAssembly side of the web benchmark: on the hotel and the queries of
// web/bench/query_bench.cpp (the same seeded draws), times whoIsInRoom and roomOf through the
// module's own exports (the ledger in WebAssembly, BigInt in and out) and through the package's
// API (arguments checked, the answer built as an object), and the cost of one call from
// JavaScript into the module (an export that only reads a count). Prints one JSON line.
// Usage: node query-bench.mjs BUILD_DIR [ADMISSIONS]
import { readFile } from 'node:fs/promises';

import { Draw } from '../tests/scenario.mjs';

const build = process.argv[2];
const admissions = Number(process.argv[3] ?? 100000);
const SEED = 20261215n;
const QUERIES = 1 << 16;
const { default: createCore } = await import(`${build}/package/brenlow-core.js`);
const { createHotel } = await import(`${build}/package/index.js`);
const core = await createCore({ wasmBinary: await readFile(`${build}/package/brenlow-core.wasm`) });

// admit(kind, label, k) on either side, with the C++ side's draws.
function admitAll(admit) {
  const draw = new Draw(SEED);
  for (let i = 0; i < admissions; ++i) {
    const roll = draw.below(8);
    if (roll === 0n) admit('infinite', String(i));
    else if (roll === 1n) admit('fleet', String(i));
    else if (roll <= 4n) admit('guest', String(i));
    else admit('bus', String(i), draw.below(1000));
  }
  return draw;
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
const draw = admitAll((k, label, size) => withLabel(label, (p) => {
  if (k === 'infinite') return core._brenlow_add_infinite_bus(session, p);
  if (k === 'fleet') return core._brenlow_add_infinite_buses(session, p);
  if (k === 'guest') return core._brenlow_add_guest(session, p, kind, 1n, 1n);
  return core._brenlow_add_bus(session, p, size);
}));
const count = core._brenlow_arrivals(session);
const rooms = [];
const members = [];
for (let q = 0; q < QUERIES; ++q) {
  rooms.push(draw.room());
  members.push([Number(draw.below(count)), draw.below(1000)]);
}

// The package: the same hotel through its API.
const hotel = await createHotel();
admitAll((k, label, size) => {
  if (k === 'infinite') return hotel.addInfiniteBus(label);
  if (k === 'fleet') return hotel.addInfiniteBuses(label);
  if (k === 'guest') return hotel.addGuest({ id: label, kind: 'vm', vcpu: 1, memMB: 1 });
  return hotel.addBus(label, size);
});
const arrivals = hotel.arrivals();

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

const result = {
  side: 'js',
  admissions,
  whoIsInRoom_ns: time((q) => core._brenlow_who(session, rooms[q])),
  roomOf_ns: time((q) => core._brenlow_room_of(session, members[q][0], members[q][1])),
  package_whoIsInRoom_ns: time((q) => hotel.whoIsInRoom(rooms[q]).member),
  package_roomOf_ns: time((q) => arrivals[members[q][0]].roomOf(members[q][1])),
  call_ns: time(() => core._brenlow_arrivals(session)),
};
// Both sides must have built the same hotel.
if (arrivals.length !== count) throw new Error(`the package holds ${arrivals.length} arrivals, the module ${count}`);
for (const n of ['whoIsInRoom_ns', 'roomOf_ns', 'package_whoIsInRoom_ns', 'package_roomOf_ns', 'call_ns']) {
  result[n] = Number(result[n].toFixed(2));
}
console.log(JSON.stringify(result), last === undefined ? '' : '');
hotel.dispose();
