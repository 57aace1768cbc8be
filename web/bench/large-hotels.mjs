// What a person waits for in the explorer with a large hotel: for 10^4 and 10^5 admissions of
// every kind mixed (a link asking who is in room 5), the rooms on show after navigation, an
// admission until the page is idle (its animation included) and the longest task meanwhile, and
// a window move. ROUNDS rounds (default 3), the sizes alternating within each, each load from a
// fresh profile; with EARLIER_BUILD_DIR (another revision's build/web), its site is measured
// too, in turn with this one within each round. Prints one JSON line per load, then each
// figure's range.
// Usage: node large-hotels.mjs BUILD_DIR [ROUNDS] [EARLIER_BUILD_DIR]
import { join } from 'node:path';

import { launchChromium, loadPuppeteer, serveSite, timeLargeHotel } from '../tests/chromium.mjs';

const builds = [process.argv[4], process.argv[2]].filter(Boolean);
const rounds = Number(process.argv[3] ?? 3);
const puppeteer = await loadPuppeteer();
const servers = await Promise.all(builds.map((build) => serveSite(join(build, 'site'))));
const runs = builds.map(() => ({ 10000: [], 100000: [] }));
for (let round = 0; round < rounds; ++round) {
  for (let b = 0; b < builds.length; ++b) {
    for (const n of [10000, 100000]) {
      const { browser, close } = await launchChromium(
        puppeteer,
        process.env.CHROMIUM ?? '/usr/bin/chromium',
      );
      const t = await timeLargeHotel(browser, servers[b].origin, n);
      await close();
      runs[b][n].push(t);
      const figures = Object.entries(t).map(([k, v]) => [
        k,
        typeof v === 'number' ? Math.round(v) : v,
      ]);
      console.log(
        JSON.stringify({ build: builds[b], round, admissions: n, ...Object.fromEntries(figures) }),
      );
    }
  }
}
for (const server of servers) server.close();
runs.forEach((bySize, b) => {
  for (const [n, list] of Object.entries(bySize)) {
    const range = (key) =>
      `${Math.round(Math.min(...list.map((t) => t[key])))}-${Math.round(Math.max(...list.map((t) => t[key])))} ms`;
    console.log(
      `${builds[b]}, ${n} admissions: rooms shown ${range('shown')}; an admission idle after ${range('idle')}, longest task ${range('longest')}; a window move ${range('move')}`,
    );
  }
});
