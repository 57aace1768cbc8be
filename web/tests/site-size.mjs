// What the explorer loads, gzipped as a server would send it: the hotel view, which a visitor
// opens first, must stay under 100 KiB, and the whole site (the flood's code and module too,
// which load when that view first opens) under 120 KiB.
import { readdir, readFile } from 'node:fs/promises';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';

const site = join(process.env.BRENLOW_WEB_BUILD, 'site');
const HOTEL_LIMIT = 100 * 1024;
const LIMIT = 120 * 1024;
// The files only the flood view loads.
const FLOOD = new Set(['flood.js', 'skarde-flood.js', 'skarde-flood.wasm']);

async function files(dir) {
  const entries = await readdir(dir, { withFileTypes: true });
  const nested = await Promise.all(
    entries.map((e) => (e.isDirectory() ? files(join(dir, e.name)) : [join(dir, e.name)])),
  );
  return nested.flat();
}

import { existsSync } from 'node:fs';

if (!existsSync(join(site, '.minified'))) {
  console.log(
    "the explorer's scripts were not minified (esbuild is not installed: npm ci in web/)",
  );
  process.exit(77);
}

let total = 0;
let hotel = 0;
for (const file of (await files(site)).sort()) {
  if (relative(site, file) === '.minified') continue;
  const size = gzipSync(await readFile(file), { level: 9 }).length;
  total += size;
  if (!FLOOD.has(relative(site, file))) hotel += size;
  console.log(`${String(size).padStart(7)}  ${relative(site, file)}`);
}
console.log(
  `${String(hotel).padStart(7)}  bytes gzipped for the hotel view (limit ${HOTEL_LIMIT})`,
);
console.log(`${String(total).padStart(7)}  bytes gzipped in all (limit ${LIMIT})`);
if (hotel >= HOTEL_LIMIT) {
  console.error(`the hotel view loads ${hotel} bytes gzipped, over ${HOTEL_LIMIT}`);
  process.exit(1);
}
if (total >= LIMIT) {
  console.error(`the explorer loads ${total} bytes gzipped, over ${LIMIT}`);
  process.exit(1);
}
