// roomOf through the package taken apart, on the hotel and queries of query-bench.mjs (the same
// seeded draws): reading the handle of a random party alone, the module's export with random
// indices alone (the answer read, no handle), the two together, and the package's roomOf over
// random parties and over 16. Each is timed over every query in turn, in ROUNDS rounds whose
// order alternates; prints each round and the range.
// Usage: node web/bench/query-parts.mjs BUILD_DIR [ROUNDS]
import { Draw } from '../tests/scenario.mjs';

const build = process.argv[2];
const rounds = Number(process.argv[3] ?? 5);
const { createHotel } = await import(`${build}/package/index.js`);
const QUERIES = 1 << 16;

// The admissions query-bench.mjs makes, through the package.
const draw = new Draw(20261215n);
const hotel = await createHotel();
for (let i = 0; i < 100000; ++i) {
  const kind = Number(draw.below(8));
  const k = kind >= 5 ? draw.below(1000) : 0n;
  const label = String(i);
  if (kind === 0) hotel.addInfiniteBus(label);
  else if (kind === 1) hotel.addInfiniteBuses(label);
  else if (kind <= 4) hotel.addGuest({ id: label, kind: 'vm', vcpu: 1, memMB: 1 });
  else hotel.addBus(label, k);
}
const arrivals = hotel.arrivals();
const parties = new Int32Array(QUERIES);
const members = [];
for (let q = 0; q < QUERIES; ++q) {
  draw.room();
  let arrival = Number(draw.below(arrivals.length));
  let member = draw.below(1000);
  const { size } = arrivals[arrival];
  if (size === 0n) arrival = 0;
  else if (size > 0n) member %= size;
  parties[q] = arrival;
  members.push(member);
}
// The module as the package calls it.
const { state } = arrivals[0];

let sink = 0n;
let count = 0;
const parts = {
  'the handle alone': (q) => {
    count += arrivals[parties[q]].index;
  },
  'the export alone': (q) => {
    state.roomOf(state.session, parties[q], members[q]);
    sink ^= state.answer();
  },
  'the two together': (q) => {
    state.roomOf(state.session, arrivals[parties[q]].index, members[q]);
    sink ^= state.answer();
  },
  'roomOf, random parties': (q) => {
    sink ^= arrivals[parties[q]].roomOf(members[q]);
  },
  'roomOf, 16 parties': (q) => {
    sink ^= arrivals[parties[q & 15]].roomOf(members[q & 15]);
  },
};
const times = Object.fromEntries(Object.keys(parts).map((name) => [name, []]));
for (let round = 0; round < rounds; ++round) {
  const names = Object.keys(parts);
  for (const name of round % 2 ? names.reverse() : names) {
    const ask = parts[name];
    for (let q = 0; q < QUERIES; ++q) ask(q); // warm
    const start = process.hrtime.bigint();
    for (let r = 0; r < 10; ++r) for (let q = 0; q < QUERIES; ++q) ask(q);
    times[name].push(Number(process.hrtime.bigint() - start) / (10 * QUERIES));
  }
}
for (const [name, t] of Object.entries(times)) {
  console.log(
    `${name.padEnd(24)} ${t.map((x) => x.toFixed(1)).join(' ')} ns: ${Math.min(...t).toFixed(1)}-${Math.max(...t).toFixed(1)} ns`,
  );
}
if (sink === 42n && count === 42) console.log('');
hotel.dispose();
