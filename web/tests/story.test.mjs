// The explorer's plain words and the strip's arithmetic: where a window's occupants go, each
// kind's sentence, and how far the renumberings since a state send a room, against the
// renumberings applied one at a time.
import assert from 'node:assert/strict';
import { test } from 'node:test';

const site = `${process.env.BRENLOW_WEB_BUILD}/site`;
const story = await import(`${site}/story.js`);
const { whereTheyWent, renumbering, moved, sinceStates, why, walked, walkedSteps } = story;
const { fromScript, readingMs } = story;
const { walkthroughScript } = await import(`${process.env.BRENLOW_WEB_BUILD}/package/index.js`);
const { MAX } = await import(`${site}/state.js`);

test("where a window's occupants go, for each kind of renumbering and window", () => {
  const doubling = { shift: null };
  const cases = [
    [
      { shift: 1n },
      0n,
      [0n, 62n],
      [63n, 63n],
      'Rooms 0 to 62 went to rooms 1 to 63; room 63 went to room 64, beyond this window.',
    ],
    [
      { shift: 3n },
      0n,
      [0n, 60n],
      [61n, 63n],
      'Rooms 0 to 60 went to rooms 3 to 63; rooms 61 to 63 went to rooms 64 to 66, beyond this window.',
    ],
    [
      { shift: 64n },
      0n,
      null,
      [0n, 63n],
      'Rooms 0 to 63 went to rooms 64 to 127, beyond this window.',
    ],
    [{ shift: 0n }, 64n, [64n, 127n], null, 'Nobody moved.'],
    [
      doubling,
      0n,
      [0n, 31n],
      [32n, 63n],
      'Rooms 0 to 31 went to the even rooms 0 to 62; rooms 32 to 63 went to the even rooms 64 to 126, beyond this window.',
    ],
    [
      doubling,
      64n,
      null,
      [64n, 127n],
      'Rooms 64 to 127 went to the even rooms 128 to 254, beyond this window.',
    ],
    [
      doubling,
      1n,
      [1n, 32n],
      [33n, 64n],
      'Rooms 1 to 32 went to the even rooms 2 to 64; rooms 33 to 64 went to the even rooms 66 to 128, beyond this window.',
    ],
    [
      { shift: MAX },
      0n,
      null,
      [0n, 63n],
      'Rooms 0 to 63 went to rooms 18446744073709551615 to 18446744073709551678 (past room 2^64 - 1: the 64-bit rooms wrap round to 0), beyond this window.',
    ],
  ];
  for (const [r, window, stay, leave, text] of cases) {
    assert.deepEqual(whereTheyWent(r, window), { stay, leave, text }, `${r.shift} at ${window}`);
  }
  // Every room of many windows: stays exactly when its new room is in the window.
  for (const r of [{ shift: 1n }, { shift: 5n }, { shift: 70n }, doubling]) {
    for (const window of [0n, 1n, 30n, 63n, 64n, 1000n]) {
      const { stay, leave } = whereTheyWent(r, window);
      for (let room = window; room < window + 64n; ++room) {
        const inside = moved(r, room) < window + 64n;
        const listed = stay !== null && room >= stay[0] && room <= stay[1];
        assert.equal(listed, inside, `room ${room}, window ${window}, shift ${r.shift}`);
        if (!inside) assert.ok(room >= leave[0] && room <= leave[1]);
      }
    }
  }
});

test('each kind says why it frees its rooms', () => {
  const prefix = { guest: 'guest', bus: 'bus', infinite: 'inf-bus', fleet: 'inf-buses' };
  const said = (a) =>
    why(a, `${prefix[a.kind]}:${a.label}`)
      .map((p) => (typeof p === 'object' ? p.label : p))
      .join('');
  assert.equal(
    said({ kind: 'guest', label: 'alice' }),
    'Everyone moves up one room (n to n+1): room 0 is free for guest:alice.',
  );
  assert.equal(
    said({ kind: 'bus', label: 'blue', k: 3n }),
    "Everyone moves up 3 rooms (n to n+3): rooms 0 to 2 are free for bus:blue's 3 members.",
  );
  assert.equal(
    said({ kind: 'bus', label: 'one', k: 1n }),
    'Everyone moves up 1 room (n to n+1): room 0 is free for bus:one.',
  );
  assert.equal(
    said({ kind: 'bus', label: 'none', k: 0n }),
    'Nobody moves (n to n+0): bus:none has nobody to seat.',
  );
  assert.match(
    said({ kind: 'infinite', label: 'ghost' }),
    /twice their room \(n to 2n\): every odd room is free, and member m of inf-bus:ghost takes room 2m\+1\.$/,
  );
  assert.match(
    said({ kind: 'fleet', label: 'fleet' }),
    /Seat s of bus b of inf-buses:fleet becomes member m = \(b\+s\)\(b\+s\+1\)\/2 \+ s, in room 2m\+1\.$/,
  );
});

test("the walkthrough is the program's script, and a hotel knows how far along it is", async () => {
  const walk = fromScript(await walkthroughScript());
  // The page admits the program's parties by kind and label; its tracked members are the
  // program's, named as the program names them.
  assert.deepEqual(
    walk.admissions.map((a) => [a.kind, a.label, a.k]),
    [
      ['guest', 'alice', undefined],
      ['bus', 'blue', 3n],
      ['infinite', 'ghost', undefined],
      ['fleet', 'fleet', undefined],
    ],
  );
  assert.deepEqual(walk.admissions[1].watch, [
    ['bus.blue seat0', 0n],
    ['bus.blue seat2', 2n],
  ]);
  assert.deepEqual(walk.listedSeats.at(-1), { bus: 2n, seat: 3n });
  const hotel = walk.admissions.map(({ watch: _, ...a }) => a);
  assert.deepEqual(
    hotel.map((_, i) => walked(hotel, i, hotel)),
    [true, true, true, true],
  );
  const bob = [{ kind: 'guest', label: 'bob' }, ...hotel.slice(1)];
  assert.equal(walked(bob, 1, hotel), false, 'only with the walkthrough before it');
  assert.equal(walked([...hotel, hotel[0]], 4, hotel), false);
  // How many steps along: every prefix, and -1 for a hotel that is not the walkthrough's.
  const cases = [
    [[], 0],
    [hotel.slice(0, 1), 1],
    [hotel.slice(0, 3), 3],
    [hotel, 4],
    [bob, -1],
    [[...hotel, hotel[0]], -1],
    [[{ ...hotel[1], k: 4n }], -1],
  ];
  for (const [admissions, steps] of cases) {
    assert.equal(
      walkedSteps(admissions, hotel),
      steps,
      JSON.stringify(admissions.map((a) => a.label)),
    );
  }
});

test('a step stays on show for 5 s, and longer for a long sentence', () => {
  assert.equal(readingMs(''), 5000);
  assert.equal(readingMs('x'.repeat(75)), 5000);
  assert.equal(readingMs('x'.repeat(150)), 10000);
  assert.ok(readingMs('x'.repeat(360)) >= 24000, 'the longest step sentence, 24 s');
});

// The strip's rooms: a*x + b for each state, against each renumbering applied in turn (capped at
// 2^64 as the strip caps it), on seeded random hotels with huge buses and long runs of doublings.
test('how far the renumberings since a state send a room, against applying them one by one', () => {
  const BEYOND = MAX + 1n;
  let seed = 20261217;
  const draw = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let round = 0; round < 300; ++round) {
    const admissions = [];
    const length = draw(90);
    for (let i = 0; i < length; ++i) {
      const kind = draw(4);
      const k = [0n, 1n, 2n, 7n, 1n << 40n, MAX][draw(6)];
      admissions.push(
        kind === 0
          ? { kind: 'guest', label: 'g' }
          : kind === 1
            ? { kind: 'bus', label: 'b', k }
            : { kind: kind === 2 ? 'infinite' : 'fleet', label: 'i' },
      );
    }
    const from = draw(length + 1);
    const maps = sinceStates(admissions, from, length);
    assert.equal(maps.length, length - from + 1);
    for (let s = from; s <= length; ++s) {
      for (const x of [0n, 1n, 5n, 63n, 1000n]) {
        let room = x;
        for (const a of admissions.slice(s)) room = moved(renumbering(a), room);
        const [a, b] = maps[s - from];
        const now = a * x + b;
        if (room > MAX)
          assert.ok(now > MAX, `round ${round}, state ${s}, room ${x}: beyond the last room`);
        else assert.equal(now, room, `round ${round}, state ${s}, room ${x}`);
        assert.ok(a <= BEYOND && b <= BEYOND);
      }
    }
  }
});
