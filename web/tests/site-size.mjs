// Everything the explorer loads, together, must stay under 100 KB gzipped: every file of the
// built site (the page loads all of them), each compressed as a server would send it.
import { readdir, readFile } from 'node:fs/promises';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';

const site = join(process.env.BRENLOW_WEB_BUILD, 'site');
const LIMIT = 100 * 1024;

async function files(dir) {
  const entries = await readdir(dir, { withFileTypes: true });
  const nested = await Promise.all(entries.map((e) => (e.isDirectory() ? files(join(dir, e.name)) : [join(dir, e.name)])));
  return nested.flat();
}

let total = 0;
for (const file of (await files(site)).sort()) {
  const size = gzipSync(await readFile(file), { level: 9 }).length;
  total += size;
  console.log(`${String(size).padStart(7)}  ${relative(site, file)}`);
}
console.log(`${String(total).padStart(7)}  bytes gzipped in all (limit ${LIMIT})`);
if (total >= LIMIT) {
  console.error(`the explorer loads ${total} bytes gzipped, over ${LIMIT}`);
  process.exit(1);
}
