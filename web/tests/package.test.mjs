// The npm package as built (build/web/package): every answer equal to the native library's,
// values of 2^63 and above positive, every bad input refused before it reaches the ledger, a
// disposed hotel, and an admission refused for want of memory.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { runScenario } from './scenario.mjs';

const build = process.env.BRENLOW_WEB_BUILD;
const source = process.env.BRENLOW_SOURCE;
assert.ok(build && source, 'BRENLOW_WEB_BUILD and BRENLOW_SOURCE name the build and the sources');
// The package as built, or another copy of its sources beside the same module (mutation testing
// runs these tests on mutated copies).
const pkg = process.env.BRENLOW_PACKAGE ?? `${build}/package`;

// Every module instance the package starts, counted where WebAssembly makes it.
let instantiations = 0;
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = (...args) => {
  ++instantiations;
  return instantiate.apply(WebAssembly, args);
};

const {
  createHotel,
  replayHotel,
  loadHotel,
  walkthrough,
  walkthroughScript,
  InfiniteBuses,
  OutOfMemoryError,
} = await import(`${pkg}/index.js`);
const { makeCreateHotel, makeReplayHotel, makeLoadHotel, walkthroughOf, walkthroughScriptOf } =
  await import(`${pkg}/hotel.js`);
const { default: createCore } = await import(`${pkg}/brenlow-core.js`);
const { default: createSmallCore } = await import(`${build}/test/small/brenlow-core.js`);
const smallBinary = await readFile(`${build}/test/small/brenlow-core.wasm`);
// createHotel for a new module whose memory is capped at 2 MiB, shared by the hotels it creates.
const smallModule = () => makeCreateHotel(() => createSmallCore({ wasmBinary: smallBinary }));
const MAX = (1n << 64n) - 1n;
// What every OutOfMemoryError adds: undisposed hotels hold memory until they are collected.
const DISPOSE_HINT =
  'Hotels not disposed still hold memory until they are collected: call dispose() (or declare them with using) on those no longer needed';
const TOP = 1n << 63n;

// The README's hotel: a guest, a bus of 3, an infinite bus, a fleet.
async function readmeHotel() {
  const hotel = await createHotel();
  const alice = hotel.addGuest({ id: 'alice', kind: 'vm', vcpu: 2, memMB: 4096 });
  const bus = hotel.addBus('blue', 3n);
  const ghosts = hotel.addInfiniteBus('ghost');
  const fleet = hotel.addInfiniteBuses('fleet');
  return { hotel, alice, bus, ghosts, fleet };
}

test('a seeded scenario of thousands of admissions and queries answers as the native library', async () => {
  const seed = 20261215n;
  const operations = 20000;
  const { stdout } = await promisify(execFile)(
    `${build}/test/native-scenario`,
    [String(seed), String(operations)],
    { maxBuffer: 64 << 20 },
  );
  const native = stdout.trimEnd().split('\n');
  const hotel = await createHotel();
  const wasm = runScenario(hotel, seed, operations);
  assert.equal(wasm.length, native.length);
  const admissions = wasm.filter((line) => line.startsWith('admit ')).length;
  assert.ok(admissions > 1000, `${admissions} admissions`);
  const first = wasm.findIndex((line, i) => line !== native[i]);
  assert.equal(
    first,
    -1,
    first < 0 ? '' : `operation ${first}: JavaScript "${wasm[first]}", native "${native[first]}"`,
  );
  // The native hotel's record (its last line) replays here into the hotel built call by call.
  const copy = await replayHotel(native.at(-1).replace(/^record /, ''));
  assert.equal(`record ${copy.record()}`, native.at(-1));
  for (let room = 0n; room < 5000n; room += 7n) {
    const asked = [room, MAX - room, room << 40n];
    for (const r of asked) assert.deepEqual(copy.whoIsInRoom(r), hotel.whoIsInRoom(r), `room ${r}`);
  }
  hotel.dispose();
  copy.dispose();
});

test('batch queries give the answers of one query at a time, in one call each', async () => {
  const hotel = await createHotel();
  runScenario(hotel, 20261217n, 3000);
  const arrivals = hotel.arrivals();
  // Seeded picks: every party, members at the edges of each one's range, rooms at the edges of
  // 64 bits and small.
  let x = 0x2545f4914f6cdd1dn;
  const next = () => (x = (x * 6364136223846793005n + 1442695040888963407n) & MAX);
  const n = 5000;
  const parties = new Uint32Array(n);
  const members = new BigUint64Array(n);
  const rooms = new BigUint64Array(n);
  for (let i = 0; i < n; ++i) {
    const party = arrivals[i % arrivals.length];
    parties[i] = party.index;
    const span = party.infinite ? 1n << 64n : party.size;
    members[i] = span === 0n ? 0n : [0n, span - 1n, next() % span][i % 3];
    rooms[i] = [next(), next() & 4095n, MAX - (next() & 255n)][i % 3];
  }
  // A bus of no members has none to ask about: leave those out.
  const asked = [...parties.keys()].filter((i) => arrivals[parties[i]].size !== 0n);
  const someParties = Uint32Array.from(asked, (i) => parties[i]);
  const someMembers = BigUint64Array.from(asked, (i) => members[i]);
  const answered = hotel.roomsOf(someParties, someMembers);
  assert.ok(answered instanceof BigUint64Array);
  assert.deepEqual(
    [...answered],
    asked.map((i) => arrivals[parties[i]].roomOf(members[i])),
  );
  const who = hotel.whoIsInRooms(rooms);
  assert.ok(who.parties instanceof Uint32Array && who.members instanceof BigUint64Array);
  for (let i = 0; i < n; ++i) {
    const one = hotel.occupant(rooms[i]);
    assert.equal(who.parties[i], one.arrival.index, `room ${rooms[i]}`);
    assert.equal(who.members[i], one.member, `room ${rooms[i]}`);
  }
  assert.deepEqual([...hotel.roomsOf(new Uint32Array(0), new BigUint64Array(0))], []);
  hotel.dispose();
});

test('a batch query names the first query it cannot answer, and its arrays', async () => {
  const { hotel } = await readmeHotel();
  const bad = [
    [
      () => hotel.roomsOf([1], new BigUint64Array(1)),
      TypeError,
      /^parties must be a Uint32Array of arrival indexes, not object$/,
    ],
    [
      () => hotel.roomsOf(new Uint32Array(1), [0n]),
      TypeError,
      /^members must be a BigUint64Array, not object$/,
    ],
    [
      () => hotel.roomsOf(new Uint32Array(2), new BigUint64Array(1)),
      RangeError,
      /as long as each other, not 2 and 1/,
    ],
    [
      () => hotel.roomsOf(Uint32Array.of(0, 9), BigUint64Array.of(0n, 0n)),
      RangeError,
      /parties\[1\] must be below the hotel's 5 arrivals, not 9/,
    ],
    [
      () => hotel.roomsOf(Uint32Array.of(2, 2, 2), BigUint64Array.of(0n, 3n, 9n)),
      RangeError,
      /below bus:blue's size, 3n .* not 3n/,
    ],
    [
      () => hotel.whoIsInRooms('0'),
      TypeError,
      /^rooms must be a BigUint64Array, not the string "0"$/,
    ],
  ];
  for (const [call, type, message] of bad) assert.throws(call, { name: type.name, message });
  // Infinite parties have every member, 2^64 - 1 included.
  assert.deepEqual(
    [...hotel.roomsOf(Uint32Array.of(0, 3, 4), BigUint64Array.of(MAX, MAX, MAX))],
    [
      hotel.arrivals()[0].roomOf(MAX),
      hotel.arrivals()[3].roomOf(MAX),
      hotel.arrivals()[4].roomOf(MAX),
    ],
  );
  hotel.dispose();
  assert.throws(() => hotel.whoIsInRooms(new BigUint64Array(1)), /disposed/);
});

test('parties and occupants read as the program prints them; a label without its prefix is pointed to', async () => {
  const { hotel, bus } = await readmeHotel();
  assert.equal(String(bus), 'bus:blue');
  assert.equal(`${hotel.arrivals()[0]}`, 'founding-residents');
  assert.equal(String(hotel.occupant(4n)), 'bus:blue#1');
  assert.equal(`${hotel.occupant(1n)}`, 'inf-buses:fleet#0');
  assert.throws(() => hotel.arrival('blue'), {
    message: `no arrival labelled "blue" in this hotel; did you mean 'bus:blue'?`,
  });
  assert.throws(() => hotel.arrival('nobody'), {
    message: 'no arrival labelled "nobody" in this hotel',
  });
  hotel.addInfiniteBus('blue');
  assert.throws(() => hotel.arrival('blue'), {
    message: /did you mean 'bus:blue' or 'inf-bus:blue'\?$/,
  });
  hotel.dispose();
});

test('a saved hotel loads back here and in C++, and a file cut short or changed is refused', async () => {
  const { hotel } = await readmeHotel();
  // The file C++ saved for the same hotel (Hotel::Save): the same bytes, so Hotel::Load reads
  // this one, and this package reads that one.
  const native = await readFile(`${source}/brenlow/fuzz/records/saved-walkthrough`, 'utf8');
  const saved = hotel.save();
  assert.equal(saved, native);
  for (const text of [saved, native.replace(/\n/g, '\r\n'), native.trimEnd()]) {
    const back = await loadHotel(text);
    assert.equal(back.record(), hotel.record());
    assert.equal(back.arrivals()[4].seatRoom(2n, 3n), hotel.arrivals()[4].seatRoom(2n, 3n));
    back.dispose();
  }
  const refused = [
    [saved.slice(0, -5), /^saved hotel at byte \d+ .*: /],
    [saved.replace('b:blue:3', 'b:blue:4'), /checksum/],
    [saved.replace('brenlow-record 1', 'brenlow-record 2'), /version 2, and this reads version 1/],
    [native.split('\n')[1], /^saved hotel at byte 0 \('g'\)/],
  ];
  for (const [text, message] of refused) {
    await assert.rejects(loadHotel(text), { name: 'SyntaxError', message }, text);
  }
  await assert.rejects(loadHotel(3), {
    name: 'TypeError',
    message: /^file must be a string, not the Number 3$/,
  });
  hotel.dispose();
});

test('a hotel is disposed by Symbol.dispose as by dispose(), so that `using` frees it', async () => {
  const hotel = await createHotel();
  assert.equal(typeof Symbol.dispose, 'symbol');
  hotel[Symbol.dispose]();
  assert.throws(() => hotel.addBus('blue', 1n), /disposed/);
  hotel[Symbol.dispose]();
  hotel.dispose();
});

test("the README's calls give the program's answers", async () => {
  const { hotel, alice, bus, ghosts, fleet } = await readmeHotel();
  assert.equal(alice.roomOf(0n), 12n);
  assert.equal(bus.roomOf(2n), 8n);
  assert.equal(ghosts.roomOf(5n), 22n);
  assert.equal(fleet.seatRoom(2n, 3n), hotel.arrivals()[4].seatRoom(2n, 3n));
  assert.equal(fleet.seatMember(2n, 3n), 18n);
  assert.deepEqual(hotel.whoIsInRoom(0n), { arrival: 'bus:blue', member: 0n });
  assert.deepEqual(hotel.whoIsInRoom(3n), { arrival: 'inf-buses:fleet', member: 1n });
  const arrivals = hotel.arrivals();
  assert.deepEqual(
    arrivals.map((a) => [a.label, a.size]),
    [
      ['founding-residents', -1n],
      ['guest:alice', 1n],
      ['bus:blue', 3n],
      ['inf-bus:ghost', -1n],
      ['inf-buses:fleet', -1n],
    ],
  );
  assert.equal(arrivals[1], alice, 'arrivals() hands back the same handles');
  assert.deepEqual(
    arrivals.map((a) => a instanceof InfiniteBuses),
    [false, false, false, false, true],
    'only a fleet seats (bus, seat)',
  );
  assert.equal(hotel.arrival('bus:blue'), bus);
  // The stack as the program lists it, "  [i] <name>  ...", without the padding that aligns
  // its columns.
  const expected = await readFile(`${source}/brenlow/tests/brenlow.expected`, 'utf8');
  const listed = [...expected.matchAll(/^ {2}\[(\d)\] (.{22}) {2}/gm)].map((m) =>
    m[2].trimEnd().replace(/ +/, ' '),
  );
  assert.equal(listed.length, 5);
  assert.deepEqual(hotel.transforms(), listed);
  assert.deepEqual(hotel.transforms().slice(1, 4), [
    'shift (n -> n+1)',
    'shift (n -> n+3)',
    'doubling (n -> 2n)',
  ]);
  // A page of the stack reads as slice() reads it: from start to end - 1, counting back from the
  // end for a negative index, clamped to the stack, empty when end comes first.
  for (const range of [[1, 4], [3], [0, 5], [-2], [-9, 2], [2, 99], [4, 1], [5], [0, -1], [0, 0]]) {
    assert.deepEqual(hotel.transforms(...range), listed.slice(...range), `transforms(${range})`);
  }
  for (const [bad, named] of [
    [[1.5], 'start'],
    [['1'], 'start'],
    [[0, 2n], 'end'],
    [[NaN, 1], 'start'],
    [[1, 0.5], 'end'],
  ]) {
    assert.throws(
      () => hotel.transforms(...bad),
      { name: 'TypeError', message: new RegExp(`^${named} must be an integer index`) },
      String(bad),
    );
  }
  hotel.dispose();
});

test('the answers trace back through the renumberings', async () => {
  const { hotel, alice } = await readmeHotel();
  const undo = hotel.explainWhoIsInRoom(12n);
  assert.deepEqual(
    undo.map((s) => [s.index, s.room, s.before, s.refusedBy]),
    [
      [4, 12n, 6n, null],
      [3, 6n, 3n, null],
      [2, 3n, 0n, null],
      [1, 0n, null, 'guest:alice'],
    ],
  );
  const apply = hotel.explainRoomOf(alice, 0n);
  assert.deepEqual(
    apply.map((s) => s.after),
    [0n, 3n, 6n, 12n],
  );
  hotel.dispose();
});

test('values of 2^63 and above come back positive, wrapping modulo 2^64', async () => {
  const hotel = await createHotel();
  const founders = hotel.arrivals()[0];
  assert.equal(founders.roomOf(MAX), MAX);
  assert.deepEqual(hotel.whoIsInRoom(MAX), { arrival: 'founding-residents', member: MAX });
  const huge = hotel.addBus('huge', MAX);
  assert.equal(huge.size, MAX, 'the size is unsigned');
  assert.equal(huge.infinite, false);
  assert.equal(founders.roomOf(0n), MAX);
  assert.equal(founders.roomOf(1n), 0n, 'room 1 + (2^64 - 1) wraps to 0');
  assert.deepEqual(hotel.whoIsInRoom(MAX), { arrival: 'founding-residents', member: 0n });
  assert.deepEqual(hotel.whoIsInRoom(TOP), { arrival: 'bus:huge', member: TOP });
  const ghosts = hotel.addInfiniteBus('ghost');
  assert.equal(ghosts.roomOf(TOP), 1n, '2 * 2^63 + 1 wraps to 1');
  assert.equal(ghosts.roomOf(TOP - 1n), MAX);
  hotel.dispose();
});

// [call, error class, text the message must contain]
const badInputs = [
  [(h) => h.whoIsInRoom(3), TypeError, 'room'],
  [(h) => h.whoIsInRoom(-1n), RangeError, 'room'],
  [(h) => h.whoIsInRoom(1n << 64n), RangeError, 'room'],
  [(h) => h.whoIsInRoom('3'), TypeError, 'room'],
  [(h) => h.occupant(3), TypeError, 'room'],
  [(h) => h.occupant(1n << 64n), RangeError, 'room'],
  [(h) => h.addBus('blue', 3), TypeError, 'k'],
  [(h) => h.addBus('blue', -1n), RangeError, 'k'],
  [(h) => h.addBus('blue', 1n << 64n), RangeError, 'k'],
  [(h) => h.addBus(7, 3n), TypeError, 'label'],
  [(h) => h.addBus('a\0b', 3n), RangeError, 'label'],
  [(h) => h.addInfiniteBus(undefined), TypeError, 'label'],
  [(h) => h.addInfiniteBuses(null), TypeError, 'label'],
  [(h) => h.addGuest('alice'), TypeError, 'request must be an object'],
  [(h) => h.addGuest({ id: 'x', kind: 5 }), TypeError, 'request.kind'],
  [(h) => h.addGuest({ id: 5 }), TypeError, 'request.id'],
  [(h) => h.addGuest({ id: 'x', vcpu: 1.5 }), RangeError, 'request.vcpu'],
  [(h) => h.addGuest({ id: 'x', memMB: '4096' }), TypeError, 'request.memMB'],
  [(h) => h.arrivals()[1].roomOf(0), TypeError, 'member'],
  [(h) => h.arrivals()[1].roomOf(-5n), RangeError, 'member'],
  [(h) => h.arrivals()[4].seatRoom(2n, 3), TypeError, 'seat'],
  [(h) => h.arrivals()[4].seatRoom(1n << 64n, 3n), RangeError, 'bus'],
  [(h) => h.arrival('bus:nobody'), Error, 'bus:nobody'],
  [(h) => h.arrival(7), TypeError, 'label'],
  [(h) => h.addGuest(null), TypeError, 'request must be an object'],
  [(h) => h.addGuest({ id: 'x', vcpu: 1n << 63n }), RangeError, 'request.vcpu'],
  [(h) => h.addGuest({ id: 'x', vcpu: -(1n << 63n) - 1n }), RangeError, 'request.vcpu'],
  [(h) => h.addGuest({ id: 'x', memMB: 1n << 63n }), RangeError, 'request.memMB'],
  [(h) => h.addGuest({ id: 'x', memMB: -(1n << 63n) - 1n }), RangeError, 'request.memMB'],
  [(h) => h.addGuest({ id: 'x', vcpu: 2 ** 53 }), RangeError, 'request.vcpu'],
  [(h) => h.explainWhoIsInRoom(-1n), RangeError, 'room'],
  [(h) => h.explainWhoIsInRoom(1), TypeError, 'room'],
  [(h) => h.explainRoomOf(h.arrivals()[0], -1n), RangeError, 'member'],
  [(h) => h.explainRoomOf(h.arrivals()[0], 1n << 64n), RangeError, 'member'],
  [(h) => h.arrivals()[4].seatMember(-1n, 0n), RangeError, 'bus'],
  [(h) => h.arrivals()[4].seatMember(0n, 1n << 64n), RangeError, 'seat'],
  [(h) => h.arrivals()[4].seatMember(0, 0n), TypeError, 'bus'],
  [(h) => h.arrivals()[4].memberSeat(1n << 64n), RangeError, 'member'],
];

// What a message says of the value it refused: [call, text the message must contain].
const describedValues = [
  [(h) => h.whoIsInRoom(3), 'not the Number 3'],
  [(h) => h.whoIsInRoom('3'), 'not the string "3"'],
  [(h) => h.whoIsInRoom(null), 'not null'],
  [(h) => h.whoIsInRoom(undefined), 'not undefined'],
  [(h) => h.whoIsInRoom(-1n), 'not -1n'],
  [(h) => h.addBus('blue', 1n << 64n), `not ${1n << 64n}n`],
  [(h) => h.addGuest({ id: 'x', vcpu: 0.5 }), 'not 0.5'],
  [(h) => h.addGuest({ id: 'x', vcpu: 1n << 63n }), `not ${1n << 63n}n`],
  [(h) => h.addGuest({ id: 'x', memMB: true }), 'not boolean'],
];

test('bad input is refused before it reaches the ledger, and the hotel is unchanged', async () => {
  const { hotel } = await readmeHotel();
  const before = [hotel.transforms(), [0n, 1n, 12n, MAX].map((r) => hotel.whoIsInRoom(r))];
  for (const [call, kind, names] of badInputs) {
    assert.throws(
      () => call(hotel),
      (e) => e.constructor === kind && e.message.includes(names),
      `${call}`,
    );
  }
  for (const [call, text] of describedValues) {
    assert.throws(
      () => call(hotel),
      (e) => e.message.includes(text),
      `${call} says "${text}"`,
    );
  }
  const other = await createHotel();
  assert.throws(
    () => hotel.explainRoomOf(other.arrivals()[0], 0n),
    /^Error: arrival must be an arrival of this hotel$/,
  );
  other.dispose();
  assert.deepEqual(
    [hotel.transforms(), [0n, 1n, 12n, MAX].map((r) => hotel.whoIsInRoom(r))],
    before,
  );
  hotel.dispose();
});

test('a disposed hotel and its arrivals throw a clear Error', async () => {
  const { hotel, alice, fleet } = await readmeHotel();
  hotel.dispose();
  hotel.dispose();
  for (const call of [
    () => hotel.whoIsInRoom(0n),
    () => hotel.occupant(0n),
    () => hotel.addGuest({ id: 'x' }),
    () => hotel.addBus('b', 1n),
    () => hotel.addInfiniteBus('i'),
    () => hotel.addInfiniteBuses('f'),
    () => hotel.arrivals(),
    () => hotel.arrival('guest:alice'),
    () => hotel.transforms(),
    () => hotel.explainWhoIsInRoom(0n),
    () => hotel.explainRoomOf(alice, 0n),
    () => alice.roomOf(0n),
    () => fleet.seatRoom(0n, 0n),
    () => fleet.seatMember(0n, 0n),
    () => fleet.memberSeat(0n),
    () => hotel.explainSeatRoom(fleet, 0n, 0n),
    () => hotel.record(),
    () => hotel.arrivalCount,
    () => hotel.arrivalAt(0),
    () => alice.checkedRoomOf(0n),
    () => fleet.checkedSeatRoom(0n, 0n),
  ]) {
    assert.throws(call, { constructor: Error, message: /disposed/ }, `${call}`);
  }
  // Labels read before dispose() stay readable, but the hotel no longer finds parties by them.
  const { hotel: read } = await readmeHotel();
  const labels = read.arrivals().map((a) => a.label);
  read.dispose();
  assert.equal(labels[1], 'guest:alice');
  assert.throws(() => read.arrival('guest:alice'), { constructor: Error, message: /disposed/ });
  // dispose() gives the string block back too: each of these hotels leaves a 60 KiB block
  // behind otherwise, and forty of them run a 2 MiB module out of memory.
  const createSmallHotel = smallModule();
  for (let i = 0; i < 40; ++i) {
    const h = await createSmallHotel();
    h.addBus('s'.repeat(60 << 10), 1n);
    h.dispose();
  }
  const again = await createHotel();
  assert.equal(again.arrivals().length, 1, 'a new hotel after a disposed one starts afresh');
  again.dispose();
});

test('an admission refused for want of memory throws and leaves the hotel as it was', async () => {
  const hotel = await smallModule()();
  const ghosts = hotel.addInfiniteBus('ghost');
  const label = 'x'.repeat(200); // long labels, so memory runs out within a few thousand
  let refused;
  for (let i = 0; i < 100000 && !refused; ++i) {
    const arrivals = hotel.arrivals().length;
    const answers = [ghosts.roomOf(5n), hotel.whoIsInRoom(7n), hotel.whoIsInRoom(MAX)];
    try {
      hotel.addBus(`${label}${i}`, BigInt(i));
    } catch (e) {
      refused = e;
      assert.equal(hotel.arrivals().length, arrivals);
      assert.deepEqual([ghosts.roomOf(5n), hotel.whoIsInRoom(7n), hotel.whoIsInRoom(MAX)], answers);
    }
  }
  assert.ok(
    refused instanceof OutOfMemoryError || refused?.name === 'OutOfMemoryError',
    `refused: ${refused}`,
  );
  assert.match(refused.message, /unchanged/);
  // Still usable: queries answer, and the hotel can be freed.
  assert.equal(typeof hotel.whoIsInRoom(0n).member, 'bigint');
  hotel.dispose();
});

test('a replay refused for want of memory throws, and frees what it built', async () => {
  let core;
  const load = () => (core ??= createSmallCore({ wasmBinary: smallBinary }));
  const create = makeCreateHotel(load);
  const replay = makeReplayHotel(load);
  // 100 000 admissions take far more than the module's 2 MiB; their record alone does not.
  const record = Array.from({ length: 100000 }, (_, i) => `b:${i % 10}:1`).join(',');
  for (let round = 0; round < 5; ++round) {
    await assert.rejects(replay(record), {
      name: 'OutOfMemoryError',
      message: /the replay was refused/,
    });
  }
  const hotel = await create();
  for (let i = 0; i < 6; ++i) hotel.addBus('y'.repeat(64 << 10), 2n);
  assert.equal((await replay('g:alice,b:blue:3')).arrivals()[2].roomOf(2n), 2n);
  hotel.dispose();
});

test('the signed 64-bit range of vcpu and memMB is admitted to its ends', async () => {
  const hotel = await createHotel();
  for (const value of [-(1n << 63n), (1n << 63n) - 1n, 0n, -1, Number.MAX_SAFE_INTEGER]) {
    const guest = hotel.addGuest({ id: `v${value}`, vcpu: value, memMB: value });
    assert.equal(guest.label, `guest:v${value}`);
  }
  assert.equal(hotel.arrivals().length, 6);
  hotel.dispose();
});

test('handles are frozen, and labels find the newest of their parties', async () => {
  const { hotel, alice, fleet } = await readmeHotel();
  for (const [object, key] of [
    [alice, 'index'],
    [alice, 'label'],
    [alice, 'size'],
    [fleet, 'hotel'],
    [hotel, 'extra'],
  ]) {
    assert.throws(
      () => {
        object[key] = 0;
      },
      TypeError,
      `assigning ${key}`,
    );
  }
  assert.equal(alice.index, 1);
  assert.equal(alice.hotel, hotel);
  assert.equal(fleet.hotel, hotel);
  const older = hotel.arrival('bus:blue');
  const newer = hotel.addBus('blue', 7n);
  assert.notEqual(older, newer);
  assert.equal(hotel.arrival('bus:blue'), newer);
  assert.equal(hotel.arrival('bus:blue').size, 7n);
  assert.equal(hotel.occupant(0n).arrival, newer, 'occupant hands back the party itself');
  assert.equal(hotel.occupant(7n).arrival, older);
  hotel.dispose();
});

test('a fleet folds (bus, seat) into members modulo 2^64, as the program does', async () => {
  const { hotel, fleet } = await readmeHotel();
  // (b + s)(b + s + 1) / 2 + s, the product wrapping before the halving.
  const cases = [
    [0n, 0n, 0n],
    [0n, 1n, 2n],
    [1n, 0n, 1n],
    [2n, 3n, 18n],
    [0n, MAX, MAX],
    [MAX, 0n, 0n],
    [1n, MAX, MAX],
  ];
  for (const [bus, seat, member] of cases) {
    assert.equal(fleet.seatMember(bus, seat), member, `bus ${bus}, seat ${seat}`);
    assert.equal(fleet.seatRoom(bus, seat), fleet.roomOf(member), `bus ${bus}, seat ${seat}`);
  }
  // And back, by exact arithmetic: the last diagonal below 2^64 starts at (6074000999, 0).
  const pairs = [
    [0n, 0n, 0n],
    [1n, 1n, 0n],
    [2n, 0n, 1n],
    [18n, 2n, 3n],
    [18446744070963499500n, 6074000999n, 0n],
    [MAX, 6074000999n - 2746052115n, 2746052115n],
  ];
  for (const [member, bus, seat] of pairs)
    assert.deepEqual(fleet.memberSeat(member), { bus, seat }, `member ${member}`);
  hotel.dispose();
});

test("the walkthrough's script is the one the program plays", async () => {
  const script = await walkthroughScript();
  const text = await walkthrough();
  assert.deepEqual(
    script.admissions.map((a) => [a.admit, a.label, a.k]),
    [
      ['addGuest', 'alice', undefined],
      ['addBus', 'blue', 3n],
      ['addInfiniteBus', 'ghost', undefined],
      ['addInfiniteBuses', 'fleet', undefined],
    ],
  );
  assert.deepEqual(script.admissions[0].guest, { id: 'alice', kind: 'vm', vcpu: 2n, memMB: 8192n });
  for (const a of script.admissions) {
    assert.ok(text.includes(`\n${a.title}\n`), a.title);
    for (const w of a.watched)
      assert.match(text, new RegExp(`  ${w.name.replace(/[()]/g, '\\$&')} +-> room`));
  }
  assert.deepEqual(
    script.admissions.flatMap((a) => a.watched.map((w) => w.member)),
    [0n, 0n, 2n, 0n, 5n],
  );
  const hotel = await createHotel();
  for (const a of script.admissions)
    hotel[a.admit](a.guest ?? a.label, ...(a.k === undefined ? [] : [a.k]));
  const fleet = hotel.arrivalAt(-1);
  for (const { bus, seat } of script.listedSeats) {
    assert.ok(
      text.includes(
        `bus ${bus} seat ${seat} -> member ${fleet.seatMember(bus, seat)} -> room ${fleet.seatRoom(bus, seat)}\n`,
      ),
    );
  }
  assert.ok(text.includes(`sampled rooms [${script.sampledRooms.join(' ')}]`));
  assert.ok(text.replace(/\s+/g, ' ').trimEnd().endsWith(script.closing), 'the closing sentence');
  hotel.dispose();
});

test('explanations start and end where the ledger does, with every room unsigned', async () => {
  const hotel = await createHotel();
  const founders = hotel.arrivals()[0];
  assert.deepEqual(hotel.explainWhoIsInRoom(5n), [
    { index: 0, transform: 'identity (n -> n)', room: 5n, before: 5n, refusedBy: null },
  ]);
  assert.deepEqual(hotel.explainRoomOf(founders, 5n), [
    { index: 0, transform: 'seated', room: null, after: 5n, wrapped: false },
  ]);
  hotel.addGuest({ id: 'alice' });
  const undo = hotel.explainWhoIsInRoom(MAX);
  assert.deepEqual(
    undo.map((s) => [s.room, s.before]),
    [
      [MAX, MAX - 1n],
      [MAX - 1n, MAX - 1n],
    ],
  );
  const apply = hotel.explainRoomOf(founders, TOP);
  assert.deepEqual(
    apply.map((s) => [s.room, s.after]),
    [
      [null, TOP],
      [TOP, TOP + 1n],
    ],
  );
  assert.deepEqual(
    hotel.explainWhoIsInRoom(0n).map((s) => [s.before, s.refusedBy]),
    [[null, 'guest:alice']],
  );
  hotel.dispose();
});

test('a party says its size without ambiguity, and refuses members beyond a finite size', async () => {
  const hotel = await createHotel();
  // [admission, size, infinite, members it has, members it refuses]
  const parties = [
    [(h) => h.arrivals()[0], -1n, true, [0n, MAX], []],
    [(h) => h.addGuest({ id: 'alice' }), 1n, false, [0n], [1n, MAX]],
    [(h) => h.addBus('blue', 3n), 3n, false, [0n, 2n], [3n, 5n, MAX]],
    [(h) => h.addBus('empty', 0n), 0n, false, [], [0n, 1n]],
    [(h) => h.addBus('half', TOP), TOP, false, [0n, TOP - 1n], [TOP]],
    [(h) => h.addBus('huge', MAX), MAX, false, [0n, MAX - 1n], [MAX]],
    [(h) => h.addInfiniteBus('ghost'), -1n, true, [0n, MAX], []],
    [(h) => h.addInfiniteBuses('fleet'), -1n, true, [0n, MAX], []],
  ];
  const admitted = parties.map(([admit]) => admit(hotel));
  const answers = () => [0n, 1n, 5n, MAX].map((r) => hotel.whoIsInRoom(r));
  const before = answers();
  parties.forEach(([, size, infinite, has, refuses], i) => {
    const party = admitted[i];
    assert.equal(party.size, size, party.label);
    assert.equal(party.infinite, infinite, party.label);
    for (const member of has) {
      assert.equal(typeof party.roomOf(member), 'bigint');
      assert.equal(hotel.explainRoomOf(party, member).at(-1).after, party.roomOf(member));
    }
    for (const member of refuses) {
      for (const call of [() => party.roomOf(member), () => hotel.explainRoomOf(party, member)]) {
        assert.throws(
          call,
          (e) =>
            e instanceof RangeError &&
            e.message.includes('member') &&
            e.message.includes(party.label) &&
            e.message.includes(`${member}n`),
          `${party.label}, member ${member}`,
        );
      }
    }
  });
  assert.match(
    (() => {
      try {
        admitted[3].roomOf(0n);
      } catch (e) {
        return e.message;
      }
    })(),
    /bus:empty has no members/,
  );
  assert.match(
    (() => {
      try {
        admitted[2].roomOf(5n);
      } catch (e) {
        return e.message;
      }
    })(),
    /members 0n to 2n/,
  );
  assert.deepEqual(answers(), before, 'a refused member changes nothing');
  hotel.dispose();
});

test('an explanation says which steps wrapped past 2^64', async () => {
  const hotel = await createHotel();
  const founders = hotel.arrivals()[0];
  const ghosts = hotel.addInfiniteBus('ghost');
  const wrapped = (steps) => steps.map((s) => s.wrapped);
  // Seated in 2m + 1: from m = 2^63 on, past 2^64.
  assert.deepEqual(wrapped(hotel.explainRoomOf(ghosts, TOP - 1n)), [false]);
  assert.deepEqual(wrapped(hotel.explainRoomOf(ghosts, TOP)), [true]);
  // Doubled: from room 2^63 on.
  assert.deepEqual(wrapped(hotel.explainRoomOf(founders, TOP - 1n)), [false, false]);
  assert.deepEqual(wrapped(hotel.explainRoomOf(founders, TOP)), [false, true]);
  const fleet = hotel.addInfiniteBuses('fleet');
  assert.deepEqual(wrapped(hotel.explainRoomOf(founders, TOP / 2n - 1n)), [false, false, false]);
  assert.deepEqual(wrapped(hotel.explainRoomOf(founders, TOP / 2n)), [false, false, true]);
  assert.deepEqual(
    wrapped(hotel.explainRoomOf(founders, TOP)),
    [false, true, false],
    'a room wrapped to 0 doubles to 0',
  );
  // Shifted by k: rooms from 2^64 - k on.
  const bus = hotel.addBus('blue', 5n);
  assert.deepEqual(wrapped(hotel.explainRoomOf(bus, 4n)), [false]);
  assert.deepEqual(
    hotel.explainRoomOf(ghosts, 0n).map((s) => [s.transform, s.room, s.after, s.wrapped]),
    [
      ['seated', null, 1n, false],
      ['doubling (n -> 2n)', 1n, 2n, false],
      ['shift (n -> n+5)', 2n, 7n, false],
    ],
  );
  const shifted = hotel.explainRoomOf(fleet, TOP - 1n);
  assert.deepEqual(
    shifted.map((s) => [s.room, s.after, s.wrapped]),
    [
      [null, MAX, false],
      [MAX, 4n, true],
    ],
  );
  // A seat whose fold passes 2^64, and one whose does not.
  const folded = hotel.explainSeatRoom(fleet, MAX, MAX);
  assert.deepEqual(folded[0], {
    index: 2,
    transform: 'folded',
    bus: MAX,
    seat: MAX,
    member: fleet.seatMember(MAX, MAX),
    wrapped: true,
  });
  assert.equal(folded.at(-1).after, fleet.seatRoom(MAX, MAX));
  const plain = hotel.explainSeatRoom(fleet, 2n, 3n);
  assert.deepEqual(
    [plain[0].member, plain[0].wrapped, plain.at(-1).after],
    [18n, false, fleet.seatRoom(2n, 3n)],
  );
  // Bus b, seat 0 folds to b(b + 1) / 2, formed as the product b(b + 1) first: that fits in 64
  // bits up to b = 2^32 - 1. Past it the fold itself may fit (up to b = 6074000999), but the
  // member the product gives is not the fold.
  const fold = (b) => (b * (b + 1n)) / 2n;
  assert.deepEqual(hotel.explainSeatRoom(fleet, 4294967295n, 0n)[0].wrapped, false);
  assert.equal(fleet.seatMember(4294967295n, 0n), fold(4294967295n));
  for (const b of [4294967296n, 6074000999n]) {
    assert.equal(hotel.explainSeatRoom(fleet, b, 0n)[0].wrapped, true, `bus ${b}`);
    assert.ok(fold(b) < 1n << 64n && fleet.seatMember(b, 0n) !== fold(b), `bus ${b}`);
  }
  assert.equal(
    hotel.explainSeatRoom(fleet, 6074001000n, 0n)[0].wrapped,
    true,
    'the fold itself passes 2^64',
  );
  assert.equal(hotel.explainSeatRoom(fleet, 0n, MAX)[0].wrapped, true, 'right modulo 2^64 only');
  assert.throws(
    () => hotel.explainSeatRoom(ghosts, 0n, 0n),
    /^Error: fleet must be a fleet of this hotel$/,
  );
  // The fold of (3327948883, 2746052116) is 2^64 exactly; that of (0, 6074000999) passes 2^64
  // only by its seat.
  assert.equal(hotel.explainSeatRoom(fleet, 3327948883n, 2746052116n)[0].wrapped, true);
  assert.equal(hotel.explainSeatRoom(fleet, 0n, 6074000999n)[0].wrapped, true);
  // A bus seats member m in room m: never past 2^64.
  const huge = hotel.addBus('huge', MAX);
  assert.deepEqual(wrapped(hotel.explainRoomOf(huge, TOP)), [false]);
  assert.throws(() => hotel.explainSeatRoom(fleet, -1n, 0n), RangeError);
  hotel.dispose();
});

test('a hotel recorded as text replays whole: every party, its kind, size and answers', async () => {
  const { hotel } = await readmeHotel();
  const huge = hotel.addBus('a:b,c d%日', MAX);
  hotel.addGuest({ id: 'bob' });
  hotel.addGuest({ id: '', kind: 'ct', vcpu: -(1n << 63n), memMB: (1n << 63n) - 1n });
  const record = hotel.record();
  assert.equal(
    record,
    'g:alice:vm:2:4096,b:blue:3,i:ghost,f:fleet,b:a%3Ab%2Cc%20d%25%E6%97%A5:18446744073709551615,g:bob,' +
      'g::ct:-9223372036854775808:9223372036854775807',
  );
  assert.match(record, /^[A-Za-z0-9\-_.!~*'()%:,]*$/, 'a record needs no escaping in a link');
  const copy = await replayHotel(record);
  assert.equal(copy.record(), record);
  const parties = (h) =>
    h.arrivals().map((a) => [a.index, a.label, a.size, a.infinite, a instanceof InfiniteBuses]);
  assert.deepEqual(parties(copy), parties(hotel));
  assert.equal(copy.arrival('bus:a:b,c d%日').size, MAX);
  assert.equal(huge.size, MAX);
  const fleet = copy.arrivals()[4];
  assert.equal(fleet.seatRoom(2n, 3n), hotel.arrivals()[4].seatRoom(2n, 3n));
  assert.equal(copy.arrivals()[1].roomOf(0n), hotel.arrivals()[1].roomOf(0n));
  for (const room of [0n, 1n, 2n, 12n, 999999n, MAX - 1n, MAX]) {
    assert.deepEqual(copy.whoIsInRoom(room), hotel.whoIsInRoom(room), `room ${room}`);
    assert.equal(copy.occupant(room).arrival, copy.arrivals()[hotel.occupant(room).arrival.index]);
  }
  assert.throws(() => copy.arrivals()[2].roomOf(3n), RangeError, 'a replayed bus keeps its size');
  assert.deepEqual(
    (await replayHotel('')).arrivals().map((a) => a.label),
    ['founding-residents'],
  );
  // The explorer's short form, as a link holds it.
  assert.equal((await replayHotel('g:alice,b:blue:03')).record(), 'g:alice,b:blue:3');
  for (const h of [hotel, copy]) h.dispose();
});

test('a malformed record is a SyntaxError saying where and why', async () => {
  const cases = [
    ['b:blue:x', "record at byte 7 ('x') in admission 1: a bus's size must be a decimal number"],
    [
      'g:a,b:blue:18446744073709551616',
      "record at byte 30 ('6') in admission 2: a bus's size must be from 0 to 18446744073709551615",
    ],
    [
      'g:a,',
      'record at byte 4 (the end) in admission 1: the record ends with a comma, where an admission should follow',
    ],
    ['x:a', "record at byte 0 ('x') in admission 1: an admission starts with g:, b:, i: or f:"],
    [
      'i:a b',
      "record at byte 3 (0x20) in admission 1: an infinite bus's label holds a byte that a record writes as %XX",
    ],
    [
      'i:\uD800',
      "record at byte 2 (0xef) in admission 1: an infinite bus's label holds a byte that a record writes as %XX",
    ],
    [
      'f:%4',
      "record at byte 2 ('%') in admission 1: a fleet's label holds a % not followed by two hexadecimal digits",
    ],
  ];
  for (const [record, message] of cases) {
    await assert.rejects(
      replayHotel(record),
      (e) => e instanceof SyntaxError && e.message === message,
      record,
    );
  }
  await assert.rejects(replayHotel(3), {
    name: 'TypeError',
    message: 'record must be a string, not the Number 3',
  });
  await assert.rejects(replayHotel('g:a\0'), RangeError);
  // After a refusal the module replays as before.
  assert.equal((await replayHotel('i:ghost')).arrivals()[1].label, 'inf-bus:ghost');
});

test('labels reach the hotel in UTF-8, each as the hotel holds it', async () => {
  const hotel = await createHotel();
  // [label given, label the hotel holds]: a lone surrogate cannot be UTF-8, so it becomes U+FFFD.
  const cases = [
    ['plain', 'plain'],
    ['é', 'é'],
    ['日本', '日本'],
    ['😀', '😀'],
    ['a\uD800b', 'a\uFFFDb'],
    ['\uDC00', '\uFFFD'],
    ['x'.repeat(10000), 'x'.repeat(10000)],
    ['', ''],
    ['\u007f\u0080', '\u007f\u0080'],
    // Long ones are measured to the byte before they are copied.
    ['é'.repeat(5000), 'é'.repeat(5000)],
    ['😀'.repeat(3000), '😀'.repeat(3000)],
    ['a\uD800'.repeat(3000), 'a\uFFFD'.repeat(3000)],
    ['\uDC00x'.repeat(2500), '\uFFFDx'.repeat(2500)],
  ];
  for (const [given, held] of cases) {
    const bus = hotel.addBus(given, 1n);
    const guest = hotel.addGuest({ id: given, kind: given });
    assert.equal(bus.label, `bus:${held}`);
    assert.equal(guest.label, `guest:${held}`);
    assert.deepEqual(hotel.whoIsInRoom(0n), { arrival: `guest:${held}`, member: 0n });
    assert.equal(hotel.occupant(1n).arrival, bus, 'the occupant is the party itself');
    assert.equal(hotel.arrival(`bus:${held}`), bus);
  }
  const last = hotel.arrivals().at(-1);
  const label = last.label;
  hotel.dispose();
  assert.equal(last.label, label, 'a label read before dispose stays');
});

test('labels reach the hotel whole while its memory grows', async () => {
  const core = await createSmallCore({ wasmBinary: smallBinary });
  const before = core.HEAPU8.length;
  const hotel = await makeCreateHotel(async () => core)();
  const label = (i) => `${i}:${'é'.repeat(i % 3)}`;
  for (let i = 0; i < 8000; ++i) hotel.addBus(label(i), BigInt(i));
  assert.ok(core.HEAPU8.length > before, 'the memory grew');
  hotel
    .arrivals()
    .slice(1)
    .forEach((a, i) => assert.equal(a.label, `bus:${label(i)}`));
  hotel.dispose();
});

// The real module, its allocations watched: every block the package asks for is followed by
// guard bytes, checked after each call (a byte written past a block's end changes them), and the
// first bytes of memory, where a string at address 0 would land, must not change either.
async function guardedCore() {
  const real = await createCore({ wasmBinary: await readFile(`${pkg}/brenlow-core.wasm`) });
  const GUARD = 16;
  const blocks = []; // [address, size] of each block asked for
  const freed = [];
  const live = new Map();
  const low = () => Array.from(real.HEAPU8.subarray(0, 64));
  const zeroPage = low();
  const check = () => {
    for (const [p, n] of live) {
      assert.ok(
        real.HEAPU8.subarray(p + n, p + n + GUARD).every((b) => b === 0xa5),
        `a write past the end of the block of ${n} bytes`,
      );
    }
    assert.deepEqual(low(), zeroPage, 'nothing is written at address 0');
  };
  const core = new Proxy(real, {
    get: (target, key) => {
      if (key === '_malloc') {
        return (n) => {
          const p = target._malloc(n + GUARD);
          target.HEAPU8.fill(0xa5, p + n, p + n + GUARD);
          blocks.push([p, n]);
          live.set(p, n);
          return p;
        };
      }
      if (key === '_free') {
        return (p) => {
          check();
          live.delete(p);
          if (p !== 0) freed.push(p);
          target._free(p);
        };
      }
      return Reflect.get(target, key);
    },
  });
  return { real, core, blocks, freed, check };
}

test('strings travel through one block of module memory, never past its end', async () => {
  const { core, blocks, freed, check } = await guardedCore();
  const hotel = await makeCreateHotel(async () => core)();
  const utf8 = (t) => Buffer.byteLength(t);
  // Each admission either reuses the block or asks for one that holds its strings and NULs.
  const admit = (what, strings) => {
    const before = blocks.length;
    what();
    check();
    if (blocks.length > before)
      assert.ok(blocks.at(-1)[1] >= strings.reduce((n, t) => n + utf8(t) + 1, 0), `${strings}`);
    return blocks.length - before;
  };
  assert.equal(
    admit(() => hotel.addBus('x'.repeat(10), 1n), ['x'.repeat(10)]),
    1,
  );
  assert.equal(
    admit(() => hotel.addBus('y'.repeat(10), 1n), ['y'.repeat(10)]),
    0,
    'a string of the same bound reuses the block',
  );
  for (let i = 0; i < 1000; ++i) {
    const label = `${'é'.repeat(i % 5)}${i}`;
    admit(() => hotel.addGuest({ id: label, kind: '日本' }), [label, '日本']);
    admit(() => hotel.addInfiniteBus(label), [label]);
  }
  // Two strings of three bytes a character: each takes all the room it may.
  assert.equal(
    admit(
      () => hotel.addGuest({ id: '日'.repeat(64), kind: '本'.repeat(64) }),
      ['日'.repeat(64), '本'.repeat(64)],
    ),
    1,
  );
  assert.ok(
    blocks.length <= 10,
    `${blocks.length} blocks for 2000 admissions: the block grows by doubling`,
  );
  assert.deepEqual(
    freed,
    blocks.slice(0, -1).map(([p]) => p),
    'each outgrown block is freed',
  );
  // A block of 64 KiB stays for the next admission; a larger one is given back at once.
  admit(() => hotel.addBus('z'.repeat((64 << 10) - 1), 1n), ['z'.repeat((64 << 10) - 1)]);
  assert.equal(blocks.at(-1)[1], 64 << 10);
  assert.ok(!freed.includes(blocks.at(-1)[0]), 'kept');
  admit(() => hotel.addBus('w'.repeat(64 << 10), 1n), ['w'.repeat(64 << 10)]);
  assert.equal(freed.at(-1), blocks.at(-1)[0], 'given back');
  // A long label takes its own size, not three bytes a character.
  admit(() => hotel.addBus('v'.repeat(64 << 10), 1n), ['v'.repeat(64 << 10)]);
  assert.equal(blocks.at(-1)[1], (64 << 10) + 1);
  hotel.dispose();
});

test('each string reaches the module whole, NUL and all, as the first admission or after a long one', async () => {
  const { core, check } = await guardedCore();
  const create = makeCreateHotel(async () => core);
  const hex = (t) => encodeURIComponent(t);
  // [the admission on a fresh hotel, its record: what the module received]
  const cases = [
    [(h) => h.addBus('', 1n), 'b::1'],
    [(h) => h.addBus('', 0n), 'b::0'],
    [(h) => h.addInfiniteBus(''), 'i:'],
    [(h) => h.addGuest({ id: '', kind: '日'.repeat(10) }), `g::${hex('日'.repeat(10))}:0:0`],
    [
      (h) => h.addGuest({ id: '日'.repeat(64), kind: '本'.repeat(64) }),
      `g:${hex('日'.repeat(64))}:${hex('本'.repeat(64))}:0:0`,
    ],
    [
      (h) => h.addGuest({ id: 'x'.repeat(100), kind: 'y'.repeat(100), vcpu: 2, memMB: 3n }),
      `g:${'x'.repeat(100)}:${'y'.repeat(100)}:2:3`,
    ],
    [(h) => h.addGuest({ id: 'a', kind: 'vm', vcpu: -1, memMB: 0 }), 'g:a:vm:-1:0'],
  ];
  for (const [admit, record] of cases) {
    for (const before of [null, (h) => h.addBus('L'.repeat(64 << 10), 1n)]) {
      const hotel = await create();
      before?.(hotel);
      admit(hotel);
      check();
      assert.equal(hotel.record().split(',').at(-1), record);
      hotel.dispose();
    }
  }
  // The module's door refuses a string at address 0 rather than reading it.
  const { real } = await guardedCore();
  const session = real._brenlow_hotel_new();
  const p = real._malloc(1);
  real.HEAPU8[p] = 0;
  assert.deepEqual(
    [
      real._brenlow_add_bus(session, 0, 1n),
      real._brenlow_add_infinite_bus(session, 0),
      real._brenlow_add_infinite_buses(session, 0),
      real._brenlow_add_guest(session, 0, p, 0n, 0n),
      real._brenlow_add_guest(session, p, 0, 0n, 0n),
    ],
    [-2, -2, -2, -2, -2],
  );
  assert.equal(real._brenlow_arrivals(session), 1, 'nothing admitted');
  real._free(p);
  real._brenlow_hotel_free(session);
});

test('the string block doubles as labels grow', async () => {
  const { core, blocks } = await guardedCore();
  const hotel = await makeCreateHotel(async () => core)();
  // Labels of 1 to 60 characters, growing: a block that doubles is asked for about log2(180)
  // times; one that grew only to each new need would be asked for on every admission.
  for (let n = 1; n <= 60; ++n) hotel.addInfiniteBus('é'.repeat(n));
  assert.ok(blocks.length <= 9, `${blocks.length} blocks for labels of 1 to 60 characters`);
  const guests = blocks.length;
  for (let n = 1; n <= 60; ++n) hotel.addGuest({ id: 'a'.repeat(n), kind: '日'.repeat(n) });
  assert.ok(
    blocks.length - guests <= 3,
    `${blocks.length - guests} more blocks for guests of two strings`,
  );
  hotel.dispose();
});

test('hotels never disposed are freed once collected, and dispose() frees at once', async () => {
  assert.equal(typeof globalThis.gc, 'function', 'the tests run with node --expose-gc');
  const real = await createCore({ wasmBinary: await readFile(`${pkg}/brenlow-core.wasm`) });
  const sessions = new Set();
  const freedTwice = [];
  const core = new Proxy(real, {
    get: (target, key) => {
      if (key === '_brenlow_hotel_new')
        return () => {
          const s = target._brenlow_hotel_new();
          sessions.add(s);
          return s;
        };
      if (key === '_brenlow_hotel_free') {
        return (s) => {
          if (!sessions.delete(s)) freedTwice.push(s);
          target._brenlow_hotel_free(s);
        };
      }
      return Reflect.get(target, key);
    },
  });
  const create = makeCreateHotel(async () => core);
  // Collects until every hotel is freed or `tries` collections have passed.
  const collect = async (tries = 50) => {
    for (let i = 0; i < tries && sessions.size > 0; ++i) {
      globalThis.gc();
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  };
  // Batches of hotels let go of without dispose(): memory stays as the first batches left it.
  // Each batch is a function of its own, so that no variable of the test holds its last hotel.
  const batch = async () => {
    for (let i = 0; i < 40; ++i) {
      const h = await create();
      for (let j = 0; j < 100; ++j) h.addBus(`bus ${j}`, 3n);
      h.addGuest({ id: 'x'.repeat(20 << 10) }); // leaves a 60 KiB string block behind
    }
  };
  const sizes = [];
  for (let round = 0; round < 10; ++round) {
    await batch();
    await collect();
    assert.equal(sessions.size, 0, `every hotel of batch ${round} freed`);
    sizes.push(real.HEAPU8.length);
  }
  assert.equal(sizes.at(-1), sizes[2], `memory flat: ${sizes.join(', ')} bytes`);
  // Disposed, then collected: freed once. Held only through an arrival: kept.
  const disposed = await create();
  disposed.addBus('b', 1n);
  disposed.dispose();
  disposed.dispose();
  const kept = await (async () => (await create()).addBus('kept', 2n))();
  await collect(5);
  assert.deepEqual(freedTwice, []);
  assert.equal(sessions.size, 1, 'the hotel an arrival still reaches');
  assert.equal(kept.roomOf(1n), 1n);
  assert.equal(kept.hotel.whoIsInRoom(1n).arrival, 'bus:kept');
  kept.hotel.dispose();
  assert.equal(sessions.size, 0);
});

test('handles print and serialise as their index, label and size', async () => {
  const { inspect } = await import('node:util');
  const { hotel, bus, ghosts, fleet } = await readmeHotel();
  const big = hotel.addBus('big', MAX);
  assert.equal(inspect(bus), "Arrival { index: 2, label: 'bus:blue', size: 3n }");
  assert.equal(
    inspect(ghosts),
    "Arrival { index: 3, label: 'inf-bus:ghost', size: -1n, infinite: true }",
  );
  assert.equal(
    inspect(fleet),
    "InfiniteBuses { index: 4, label: 'inf-buses:fleet', size: -1n, infinite: true }",
  );
  assert.deepEqual(JSON.parse(JSON.stringify(big)), {
    index: 5,
    label: 'bus:big',
    size: '18446744073709551615',
    infinite: false,
  });
  assert.deepEqual(JSON.parse(JSON.stringify(ghosts)), {
    index: 3,
    label: 'inf-bus:ghost',
    size: '-1',
    infinite: true,
  });
  assert.equal(inspect(hotel), 'Hotel { arrivals: 6 }');
  const saved = JSON.parse(JSON.stringify(hotel));
  assert.deepEqual(saved, { arrivals: 6, record: hotel.record() });
  const copy = await replayHotel(saved.record);
  assert.equal(copy.whoIsInRoom(3n).arrival, hotel.whoIsInRoom(3n).arrival);
  const unread = hotel.addInfiniteBus('unread');
  copy.dispose();
  hotel.dispose();
  assert.equal(inspect(hotel), 'Hotel { disposed: true }');
  assert.equal(
    inspect(unread),
    'Arrival { index: 6, label: undefined, size: -1n, infinite: true }',
    'a label never read, after dispose()',
  );
  assert.equal(inspect(bus), "Arrival { index: 2, label: 'bus:blue', size: 3n }");
});

test('every hotel and walkthrough shares one module instance', async () => {
  (await createHotel()).dispose();
  const before = instantiations;
  assert.ok(before > 0, 'the count sees the module start');
  const hotels = await Promise.all([createHotel(), createHotel(), createHotel()]);
  const text = await walkthrough();
  assert.match(text, /AddBus\(3\)/);
  assert.equal(await walkthrough(), text);
  assert.equal(instantiations, before, 'no new module for later hotels or walkthroughs');
  for (const hotel of hotels) hotel.dispose();
  let loads = 0;
  const create = makeCreateHotel(() => {
    ++loads;
    return createCore({ wasmBinary: smallBinary });
  });
  for (const hotel of [await create(), await create(), await create()]) hotel.dispose();
  assert.equal(loads, 1, 'a loader is asked once, whatever the number of hotels');
});

test('memory refused to a label, and hotels freed for good', async () => {
  const createSmallHotel = smallModule();
  const hotel = await createSmallHotel();
  const bus = hotel.addBus('blue', 3n);
  // Labels of 64 KiB, the longest, until the module's 2 MiB are spent: the admission refused
  // (a bus's, then a guest's) changes nothing.
  for (const admit of [(l) => hotel.addBus(l, 1n), (l) => hotel.addGuest({ id: l })]) {
    let refused = 0;
    for (let i = 0; i < 40 && refused === 0; ++i) {
      const before = [
        hotel.transforms(),
        bus.roomOf(1n),
        hotel.whoIsInRoom(2n),
        hotel.arrivalCount,
      ];
      try {
        admit('x'.repeat(64 << 10));
      } catch (e) {
        assert.ok(e instanceof OutOfMemoryError, String(e));
        assert.deepEqual(
          [hotel.transforms(), bus.roomOf(1n), hotel.whoIsInRoom(2n), hotel.arrivalCount],
          before,
        );
        ++refused;
      }
    }
    assert.equal(refused, 1, 'memory ran out within 40 labels of 64 KiB');
  }
  hotel.dispose();
  // Each round holds 384 KiB twice (the labels passed in and the hotel's own copies) in a 2 MiB
  // module: twenty rounds fit only if every hotel and every string passed in is freed.
  for (let round = 0; round < 20; ++round) {
    const h = await createSmallHotel();
    for (let i = 0; i < 6; ++i) h.addBus('y'.repeat(64 << 10), 2n);
    h.dispose();
  }
});

test('an allocation the module refuses is an OutOfMemoryError, and the hotel is unchanged', async () => {
  const real = await createCore({ wasmBinary: await readFile(`${pkg}/brenlow-core.wasm`) });
  // The real module, with one of its allocating calls answering null (or -1 for an admission).
  const refusing = (name, answer = 0) =>
    new Proxy(real, {
      get: (target, key) => (key === name ? () => answer : Reflect.get(target, key)),
    });
  await assert.rejects(makeCreateHotel(async () => refusing('_brenlow_hotel_new'))(), {
    name: 'OutOfMemoryError',
    message: /a new hotel was refused/,
  });
  assert.throws(() => walkthroughOf(refusing('_brenlow_walkthrough')), {
    name: 'OutOfMemoryError',
    message: /the walkthrough was refused/,
  });
  assert.match(walkthroughOf(real), /AddBus\(3\)/);
  assert.throws(() => walkthroughScriptOf(refusing('_brenlow_walkthrough_script')), {
    name: 'OutOfMemoryError',
    message: /the walkthrough's script was refused/,
  });
  // [the call that refuses, the admission, what the message names]
  const admissions = [
    ['_malloc', (h) => h.addBus('blue', 3n), 'the bus'],
    ['_malloc', (h) => h.addGuest({ id: 'alice' }), 'the guest'],
    ['_malloc', (h) => h.addInfiniteBus('ghost'), 'the infinite bus'],
    ['_malloc', (h) => h.addInfiniteBuses('fleet'), 'the fleet'],
    ['_brenlow_add_guest', (h) => h.addGuest({ id: 'alice' }), 'the guest'],
    ['_brenlow_add_bus', (h) => h.addBus('blue', 3n), 'the bus'],
    ['_brenlow_add_infinite_bus', (h) => h.addInfiniteBus('ghost'), 'the infinite bus'],
    ['_brenlow_add_infinite_buses', (h) => h.addInfiniteBuses('fleet'), 'the fleet'],
  ];
  for (const [name, admit, what] of admissions) {
    const hotel = await makeCreateHotel(async () => refusing(name, name === '_malloc' ? 0 : -1))();
    assert.throws(
      () => admit(hotel),
      (e) =>
        e instanceof OutOfMemoryError &&
        e.name === 'OutOfMemoryError' &&
        e instanceof Error &&
        e.message ===
          `out of memory: ${what} was refused, and the hotel is unchanged. ${DISPOSE_HINT}`,
      name,
    );
    assert.equal(hotel.arrivals().length, 1, name);
    assert.deepEqual(hotel.whoIsInRoom(0n), { arrival: 'founding-residents', member: 0n }, name);
    hotel.dispose();
  }
  const recording = await makeCreateHotel(async () => refusing('_brenlow_record'))();
  assert.throws(() => recording.record(), {
    name: 'OutOfMemoryError',
    message: /the record was refused/,
  });
  recording.dispose();
  const tracing = await makeCreateHotel(async () => refusing('_brenlow_trace'))();
  assert.throws(() => tracing.explainRoomOf(tracing.arrivals()[0], 0n), {
    name: 'OutOfMemoryError',
    message: /explaining the room/,
  });
  tracing.dispose();
  const undoing = await makeCreateHotel(async () => refusing('_brenlow_undo_trace'))();
  assert.throws(() => undoing.explainWhoIsInRoom(0n), {
    name: 'OutOfMemoryError',
    message: /explaining the room/,
  });
  undoing.dispose();
  await assert.rejects(makeReplayHotel(async () => refusing('_brenlow_replay'))('g:a'), {
    name: 'OutOfMemoryError',
    message: /the replay was refused/,
  });
  await assert.rejects(makeReplayHotel(async () => refusing('_malloc'))('g:a'), {
    name: 'OutOfMemoryError',
    message: /the record to replay was refused/,
  });
  await assert.rejects(
    makeLoadHotel(async () => refusing('_brenlow_load'))('brenlow-record 1 0 cbf29ce484222325\n\n'),
    { name: 'OutOfMemoryError', message: /the load was refused/ },
  );
  await assert.rejects(
    makeLoadHotel(async () => refusing('_malloc'))('brenlow-record 1 0 cbf29ce484222325\n\n'),
    { name: 'OutOfMemoryError', message: /the saved hotel to load was refused/ },
  );
  const saving = await makeCreateHotel(async () => refusing('_brenlow_save'))();
  assert.throws(() => saving.save(), {
    name: 'OutOfMemoryError',
    message: /the saved hotel was refused/,
  });
  saving.dispose();
  // A batch larger than the module's memory allows is refused like an admission.
  const asking = await makeCreateHotel(async () => refusing('_malloc'))();
  assert.throws(() => asking.roomsOf(new Uint32Array(1), new BigUint64Array(1)), {
    name: 'OutOfMemoryError',
    message: /the rooms asked for was refused/,
  });
  assert.throws(() => asking.whoIsInRooms(new BigUint64Array(1)), {
    name: 'OutOfMemoryError',
    message: /the rooms asked about was refused/,
  });
  asking.dispose();
  // A string the module saw at address 0 (which the package never sends) is an Error of its
  // own, not a want of memory, and nothing is admitted.
  for (const [name, admit, what] of admissions.slice(4)) {
    const hotel = await makeCreateHotel(async () => refusing(name, -2))();
    assert.throws(
      () => admit(hotel),
      (e) =>
        e.constructor === Error &&
        e.message === `${what} reached the module with a string at address 0, and was not admitted`,
      name,
    );
    assert.equal(hotel.arrivals().length, 1, name);
    hotel.dispose();
  }
  const naming = await makeCreateHotel(async () => refusing('_brenlow_transform_name'))();
  assert.throws(() => naming.transforms(), {
    name: 'OutOfMemoryError',
    message: /naming the renumberings/,
  });
  assert.throws(() => naming.explainWhoIsInRoom(0n), OutOfMemoryError);
  naming.dispose();
  // A hotel is freed in the module once, however often it is disposed.
  let frees = 0;
  const counting = new Proxy(real, {
    get: (target, key) =>
      key === '_brenlow_hotel_free'
        ? (s) => {
            ++frees;
            target._brenlow_hotel_free(s);
          }
        : Reflect.get(target, key),
  });
  const twice = await makeCreateHotel(async () => counting)();
  twice.dispose();
  twice.dispose();
  assert.equal(frees, 1);
});

test('every label an admission takes saves and loads back; a longer one is refused, naming it', async () => {
  const hotel = await createHotel();
  const longest = 'é'.repeat(32768); // 65536 bytes in UTF-8, the most a label may take
  const cases = [
    [(label) => hotel.addBus(label, 3n), 'label'],
    [(label) => hotel.addInfiniteBus(label), 'label'],
    [(label) => hotel.addInfiniteBuses(label), 'label'],
    [(label) => hotel.addGuest({ id: label }), 'request.id'],
    [(label) => hotel.addGuest({ id: 'g', kind: label, vcpu: 1 }), 'request.kind'],
  ];
  for (const [admit, name] of cases) {
    admit(longest);
    const before = hotel.arrivalCount;
    for (const over of [`${longest}x`, 'x'.repeat(65537)]) {
      assert.throws(() => admit(over), {
        name: 'RangeError',
        message: new RegExp(
          `^${name.replace('.', '\\.')} must be at most 65536 bytes in UTF-8 .*, not 6553[78]$`,
        ),
      });
    }
    assert.equal(hotel.arrivalCount, before, `${name}: nothing admitted`);
  }
  const back = await loadHotel(hotel.save());
  assert.equal(back.record(), hotel.record());
  back.dispose();
  hotel.dispose();
});

test('checked answers refuse a room that wrapped past 2^64, as in C++', async () => {
  const { hotel, bus, ghosts, fleet } = await readmeHotel();
  assert.equal(ghosts.checkedRoomOf(5n), ghosts.roomOf(5n));
  assert.equal(fleet.checkedSeatRoom(2n, 3n), 37n);
  const refused = [
    [
      () => ghosts.checkedRoomOf(TOP),
      /^inf-bus:ghost: the room of member 9223372036854775808n passed 2n \*\* 64n and wrapped to \d+n, which is not this member's$/,
    ],
    [() => bus.checkedRoomOf(3n), /^member must be below bus:blue's size, 3n/],
    [
      () => fleet.checkedSeatRoom(1n << 32n, 0n),
      /^inf-buses:fleet: bus 4294967296n, seat 0n: the fold of \(bus, seat\) into one member passed 2n \*\* 64n and wrapped$/,
    ],
    [
      () => fleet.checkedSeatRoom((1n << 31n) - 1n, 1n << 31n),
      /^inf-buses:fleet: bus 2147483647n, seat 2147483648n \(member 9223372036854775808n\): the room passed 2n \*\* 64n and wrapped/,
    ],
  ];
  for (const [ask, message] of refused) {
    assert.throws(ask, { name: 'RangeError', message });
  }
  hotel.dispose();
});

test('nothing reachable from a hotel or its arrivals hands out the module', async () => {
  const { hotel, alice, fleet } = await readmeHotel();
  const isModule = (value) =>
    value !== null && typeof value === 'object' && ('_malloc' in value || 'HEAPU8' in value);
  for (const handle of [hotel, alice, fleet, hotel.occupant(0n)]) {
    for (let o = handle; o !== null && o !== Object.prototype; o = Object.getPrototypeOf(o)) {
      for (const key of Reflect.ownKeys(o)) {
        const got = Object.getOwnPropertyDescriptor(o, key);
        const value = got.get ? got.get.call(handle) : got.value;
        assert.ok(!isModule(value), `${String(key)} of ${handle.constructor.name}`);
        if (value && typeof value === 'object') {
          for (const inner of Object.values(value))
            assert.ok(!isModule(inner), `${String(key)}'s fields`);
        }
      }
    }
  }
  assert.equal('state' in alice, false);
  hotel.dispose();
});

test('arrivals are counted and read one at a time, without copying the list', async () => {
  const { hotel, alice, fleet } = await readmeHotel();
  assert.equal(hotel.arrivalCount, 5);
  assert.equal(hotel.arrivalAt(1), alice);
  assert.equal(hotel.arrivalAt(-1), fleet);
  assert.equal(hotel.arrivalAt(-5), hotel.arrivals()[0]);
  for (const index of [5, -6]) {
    assert.throws(() => hotel.arrivalAt(index), {
      name: 'RangeError',
      message: `index must be from -5 to 4 (the hotel's 5 arrivals), not ${index}`,
    });
  }
  assert.throws(() => hotel.arrivalAt(1.5), {
    name: 'TypeError',
    message: 'index must be an integer, not the Number 1.5',
  });
  // Finding by label searches the module, newest first.
  assert.equal(hotel.arrival('guest:alice'), alice);
  hotel.dispose();
});

test('explanations can be limited to their first steps', async () => {
  const hotel = await createHotel();
  const first = hotel.addBus('first', 1n);
  for (let i = 0; i < 200; ++i) hotel.addGuest({ id: `g${i}` });
  const whole = hotel.explainRoomOf(first, 0n);
  assert.equal(whole.length, 201);
  for (const limit of [0, 1, 7, 201, 1000, Infinity]) {
    assert.deepEqual(
      hotel.explainRoomOf(first, 0n, { limit }),
      whole.slice(0, Math.min(limit, whole.length)),
      `limit ${limit}`,
    );
  }
  const undone = hotel.explainWhoIsInRoom(200n);
  assert.equal(undone.length, 201);
  assert.deepEqual(hotel.explainWhoIsInRoom(200n, { limit: 3 }), undone.slice(0, 3));
  for (const [limit, shown] of [
    [-1, '-1'],
    [1.5, '1.5'],
    [NaN, 'NaN'],
    ['3', 'the string "3"'],
  ]) {
    assert.throws(
      () => hotel.explainWhoIsInRoom(0n, { limit }),
      {
        name: 'RangeError',
        message: `options.limit must be a whole number of steps, 0 or more, not ${shown}`,
      },
      String(limit),
    );
  }
  assert.throws(() => hotel.explainWhoIsInRoom(0n, null), {
    name: 'TypeError',
    message: 'options must be an object like { limit: 100 }, not null',
  });
  const fleet = hotel.addInfiniteBuses('fleet');
  const folded = hotel.explainSeatRoom(fleet, 2n, 3n, { limit: 1 });
  assert.deepEqual(
    folded.map((step) => step.transform),
    ['folded', 'seated'],
    'the fold, then the limit',
  );
  hotel.dispose();
});

test('a module that failed to load is loaded again at the next call', async () => {
  let attempts = 0;
  const create = makeCreateHotel(async () => {
    ++attempts;
    if (attempts === 1) throw new Error('the network went away');
    return createCore({ wasmBinary: smallBinary });
  });
  await assert.rejects(create(), /the network went away/);
  const hotel = await create();
  assert.equal(hotel.addBus('blue', 3n).roomOf(2n), 2n);
  hotel.dispose();
  (await create()).dispose();
  assert.equal(attempts, 2, 'loaded again once after the failure, then shared');
});

test('setWasmLocation says where the module is, for the next load', async () => {
  // A module instance of the package's own, so that its first load is still to come.
  const fresh = await import(`${pkg}/index.js?where`);
  fresh.setWasmLocation(`file://${build}/no-such-folder/brenlow-core.wasm`);
  await assert.rejects(fresh.createHotel(), /no-such-folder/);
  fresh.setWasmLocation(new URL(`file://${pkg}/brenlow-core.wasm`));
  const hotel = await fresh.createHotel();
  assert.equal(hotel.addBus('blue', 3n).roomOf(2n), 2n);
  hotel.dispose();
  assert.throws(() => fresh.setWasmLocation('not a url'), TypeError);
});
