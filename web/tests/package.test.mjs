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
const { createHotel, OutOfMemoryError } = await import(`${build}/package/index.js`);
const MAX = (1n << 64n) - 1n;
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
  const { stdout } = await promisify(execFile)(`${build}/test/native-scenario`, [String(seed), String(operations)], { maxBuffer: 64 << 20 });
  const native = stdout.trimEnd().split('\n');
  const hotel = await createHotel();
  const wasm = runScenario(hotel, seed, operations);
  hotel.dispose();
  assert.equal(wasm.length, native.length);
  const admissions = wasm.filter((line) => line.startsWith('admit ')).length;
  assert.ok(admissions > 1000, `${admissions} admissions`);
  const first = wasm.findIndex((line, i) => line !== native[i]);
  assert.equal(first, -1, first < 0 ? '' : `operation ${first}: JavaScript "${wasm[first]}", native "${native[first]}"`);
});

test("the README's calls give the program's answers", async () => {
  const { hotel, alice, bus, ghosts, fleet } = await readmeHotel();
  assert.equal(alice.roomOf(0n), 12n);
  assert.equal(bus.roomOf(2n), 8n);
  assert.equal(ghosts.roomOf(5n), 22n);
  assert.equal(fleet.seatRoom(2n, 3n), 37n);
  assert.equal(fleet.seatMember(2n, 3n), 18n);
  assert.deepEqual(hotel.whoIsInRoom(0n), { arrival: 'bus:blue', member: 0n });
  assert.deepEqual(hotel.whoIsInRoom(3n), { arrival: 'inf-buses:fleet', member: 1n });
  const arrivals = hotel.arrivals();
  assert.deepEqual(arrivals.map((a) => [a.label, a.size]), [
    ['founding-residents', -1n], ['guest:alice', 1n], ['bus:blue', 3n], ['inf-bus:ghost', -1n], ['inf-buses:fleet', -1n]]);
  assert.equal(arrivals[1], alice, 'arrivals() hands back the same handles');
  assert.equal(hotel.arrival('bus:blue'), bus);
  // The stack as the program lists it: "  [i] <name>  ...".
  const expected = await readFile(`${source}/brenlow/tests/brenlow.expected`, 'utf8');
  const listed = [...expected.matchAll(/^ {2}\[(\d)\] (.{22}) {2}/gm)].map((m) => m[2].trimEnd());
  assert.deepEqual(hotel.transforms(), listed);
  hotel.dispose();
});

test('the answers trace back through the renumberings', async () => {
  const { hotel, alice } = await readmeHotel();
  const undo = hotel.explainWhoIsInRoom(12n);
  assert.deepEqual(undo.map((s) => [s.index, s.room, s.before, s.refusedBy]), [
    [4, 12n, 6n, null], [3, 6n, 3n, null], [2, 3n, 0n, null], [1, 0n, null, 'guest:alice']]);
  const apply = hotel.explainRoomOf(alice, 0n);
  assert.deepEqual(apply.map((s) => s.after), [0n, 3n, 6n, 12n]);
  hotel.dispose();
});

test('values of 2^63 and above come back positive, wrapping modulo 2^64', async () => {
  const hotel = await createHotel();
  const founders = hotel.arrivals()[0];
  assert.equal(founders.roomOf(MAX), MAX);
  assert.deepEqual(hotel.whoIsInRoom(MAX), { arrival: 'founding-residents', member: MAX });
  const huge = hotel.addBus('huge', MAX);
  assert.equal(huge.size, -1n, 'the size is recorded as the signed 64-bit value');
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
  [(h) => h.addBus('blue', 3), TypeError, 'k'],
  [(h) => h.addBus('blue', -1n), RangeError, 'k'],
  [(h) => h.addBus('blue', 1n << 64n), RangeError, 'k'],
  [(h) => h.addBus(7, 3n), TypeError, 'label'],
  [(h) => h.addBus('a\0b', 3n), RangeError, 'label'],
  [(h) => h.addInfiniteBus(undefined), TypeError, 'label'],
  [(h) => h.addInfiniteBuses(null), TypeError, 'label'],
  [(h) => h.addGuest('alice'), TypeError, 'request'],
  [(h) => h.addGuest({ id: 5 }), TypeError, 'request.id'],
  [(h) => h.addGuest({ id: 'x', vcpu: 1.5 }), RangeError, 'request.vcpu'],
  [(h) => h.addGuest({ id: 'x', memMB: '4096' }), TypeError, 'request.memMB'],
  [(h) => h.arrivals()[1].roomOf(0), TypeError, 'member'],
  [(h) => h.arrivals()[1].roomOf(-5n), RangeError, 'member'],
  [(h) => h.arrivals()[4].seatRoom(2n, 3), TypeError, 'seat'],
  [(h) => h.arrivals()[4].seatRoom(1n << 64n, 3n), RangeError, 'bus'],
  [(h) => h.arrival('bus:nobody'), Error, 'bus:nobody'],
];

test('bad input is refused before it reaches the ledger, and the hotel is unchanged', async () => {
  const { hotel } = await readmeHotel();
  const before = [hotel.transforms(), [0n, 1n, 12n, MAX].map((r) => hotel.whoIsInRoom(r))];
  for (const [call, kind, names] of badInputs) {
    assert.throws(() => call(hotel), (e) => e.constructor === kind && e.message.includes(names), `${call}`);
  }
  const other = await createHotel();
  assert.throws(() => hotel.explainRoomOf(other.arrivals()[0], 0n), /arrival of this hotel/);
  other.dispose();
  assert.deepEqual([hotel.transforms(), [0n, 1n, 12n, MAX].map((r) => hotel.whoIsInRoom(r))], before);
  hotel.dispose();
});

test('a disposed hotel and its arrivals throw a clear Error', async () => {
  const { hotel, alice, fleet } = await readmeHotel();
  hotel.dispose();
  hotel.dispose();
  for (const call of [() => hotel.whoIsInRoom(0n), () => hotel.addGuest({ id: 'x' }), () => hotel.arrivals(),
    () => hotel.transforms(), () => alice.roomOf(0n), () => fleet.seatRoom(0n, 0n)]) {
    assert.throws(call, { constructor: Error, message: /disposed/ });
  }
  const again = await createHotel();
  assert.equal(again.arrivals().length, 1, 'a new hotel after a disposed one starts afresh');
  again.dispose();
});

test('an admission refused for want of memory throws and leaves the hotel as it was', async () => {
  const { makeCreateHotel } = await import(`${build}/package/hotel.js`);
  const { default: createCore } = await import(`${build}/test/small/brenlow-core.js`);
  const wasmBinary = await readFile(`${build}/test/small/brenlow-core.wasm`);
  const createSmallHotel = makeCreateHotel(() => createCore({ wasmBinary }));
  const hotel = await createSmallHotel();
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
  assert.ok(refused instanceof OutOfMemoryError || refused?.name === 'OutOfMemoryError', `refused: ${refused}`);
  assert.match(refused.message, /unchanged/);
  // Still usable: queries answer, and the hotel can be freed.
  assert.equal(typeof hotel.whoIsInRoom(0n).member, 'bigint');
  hotel.dispose();
});
