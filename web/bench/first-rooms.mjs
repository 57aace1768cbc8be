// Time until the explorer shows its first rooms: the page loaded LOADS times (default 10) in
// headless chromium, each from a fresh profile, reading the 'rooms-shown' mark the page sets once
// its first 64 rooms are drawn (milliseconds since the navigation started). Prints one JSON line.
// Usage: node first-rooms.mjs BUILD_DIR [LOADS]
import { join } from 'node:path';

import { launchChromium, loadPuppeteer, serveSite } from '../tests/chromium.mjs';

const build = process.argv[2];
const loads = Number(process.argv[3] ?? 10);
const puppeteer = await loadPuppeteer();
const server = await serveSite(join(build, 'site'));
const times = [];
for (let i = 0; i < loads; ++i) {
  const { browser, close } = await launchChromium(
    puppeteer,
    process.env.CHROMIUM ?? '/usr/bin/chromium',
  );
  const page = await browser.newPage();
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]');
  times.push(await page.evaluate(() => performance.getEntriesByName('rooms-shown')[0].startTime));
  await close();
}
server.close();
times.sort((a, b) => a - b);
console.log(
  JSON.stringify({
    loads,
    min_ms: Math.round(times[0]),
    median_ms: Math.round(times[loads >> 1]),
    max_ms: Math.round(times.at(-1)),
  }),
);
