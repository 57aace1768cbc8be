// What a person waits for in the explorer with a large hotel: for 10^4 and 10^5 admissions of
// every kind mixed (a link asking who is in room 5), the rooms on show after navigation, an
// admission until the page is idle (its animation included) and the longest task meanwhile, and
// a window move. ROUNDS rounds (default 3), the sizes alternating within each, each load from a
// fresh profile. Prints one JSON line per load, then each figure's range.
// Usage: node large-hotels.mjs BUILD_DIR [ROUNDS]
import { join } from 'node:path';

import { launchChromium, loadPuppeteer, serveSite, timeLargeHotel } from '../tests/chromium.mjs';

const build = process.argv[2];
const rounds = Number(process.argv[3] ?? 3);
const puppeteer = await loadPuppeteer();
const server = await serveSite(join(build, 'site'));
const runs = { 10000: [], 100000: [] };
for (let round = 0; round < rounds; ++round) {
  for (const n of [10000, 100000]) {
    const { browser, close } = await launchChromium(
      puppeteer,
      process.env.CHROMIUM ?? '/usr/bin/chromium',
    );
    const t = await timeLargeHotel(browser, server.origin, n);
    await close();
    runs[n].push(t);
    console.log(
      JSON.stringify({
        round,
        admissions: n,
        ...Object.fromEntries(
          Object.entries(t).map(([k, v]) => [k, typeof v === 'number' ? Math.round(v) : v]),
        ),
      }),
    );
  }
}
server.close();
for (const [n, list] of Object.entries(runs)) {
  const range = (key) =>
    `${Math.round(Math.min(...list.map((t) => t[key])))}-${Math.round(Math.max(...list.map((t) => t[key])))} ms`;
  console.log(
    `${n} admissions: rooms shown ${range('shown')}; an admission idle after ${range('idle')}, longest task ${range('longest')}; a window move ${range('move')}`,
  );
}
