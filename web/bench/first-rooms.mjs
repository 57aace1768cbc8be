// Time until the explorer shows its first rooms: the page loaded LOADS times (default 10) in
// headless chromium, each from a fresh profile, reading the 'rooms-shown' mark the page sets once
// its first 64 rooms are drawn (milliseconds since the navigation started). Prints one JSON line.
// Usage: node first-rooms.mjs BUILD_DIR [LOADS]
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const build = process.argv[2];
const loads = Number(process.argv[3] ?? 10);
const web = join(fileURLToPath(import.meta.url), '../..');
const puppeteer = (await import(join(web, 'node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'))).default;
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = createServer(async (req, res) => {
  const path = new URL(req.url, 'http://x').pathname.slice(1) || 'index.html';
  try {
    const body = await readFile(join(build, 'site', path));
    res.writeHead(200, { 'content-type': types[extname(path)] ?? 'text/html' });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const times = [];
for (let i = 0; i < loads; ++i) {
  const profile = await mkdtemp(join(tmpdir(), 'brenlow-first-rooms-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', `--user-data-dir=${profile}`],
  });
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector('body[data-ready="true"]');
  times.push(await page.evaluate(() => performance.getEntriesByName('rooms-shown')[0].startTime));
  await browser.close();
  await rm(profile, { recursive: true, force: true });
}
server.close();
times.sort((a, b) => a - b);
console.log(JSON.stringify({ loads, min_ms: Math.round(times[0]), median_ms: Math.round(times[loads >> 1]), max_ms: Math.round(times.at(-1)) }));
