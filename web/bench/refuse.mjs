// A saved hotel of 10^5 admissions loaded by the package, and the same file with one byte of a
// label changed (the grammar intact) refused: the fastest of three each, alternating. Run it
// from the repository after the web preset built the package:
//   node web/bench/refuse.mjs build/web
import { join, resolve } from 'node:path';

const build = resolve(process.argv[2] ?? 'build/web');
const { createHotel, loadHotel } = await import(join(build, 'package', 'index.js'));

const hotel = await createHotel();
for (let i = 1; i <= 100000; ++i) {
  const label = `party-${i}`;
  const roll = i % 100;
  if (roll < 15) hotel.addInfiniteBus(label);
  else if (roll < 60) hotel.addGuest({ id: label, kind: 'vm', vcpu: 2, memMB: 4096 });
  else hotel.addBus(label, BigInt(roll % 8));
}
const good = hotel.save();
hotel.dispose();
const at = good.indexOf('party-', good.length >> 1) + 3;
const damaged = `${good.slice(0, at)}T${good.slice(at + 1)}`; // 't' to 'T': still a label

let loaded = Infinity;
let refused = Infinity;
for (let round = 0; round < 3; ++round) {
  let start = performance.now();
  (await loadHotel(good)).dispose();
  loaded = Math.min(loaded, performance.now() - start);
  start = performance.now();
  await loadHotel(damaged).then(
    (h) => h.dispose(),
    () => {},
  );
  refused = Math.min(refused, performance.now() - start);
}
console.log(
  `good file loaded in ${loaded.toFixed(1)} ms, damaged one refused in ${refused.toFixed(2)} ms, ${(refused / loaded).toFixed(4)} of it`,
);
