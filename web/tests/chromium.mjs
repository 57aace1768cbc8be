// What the browser test and the benchmarks share: the built site served on a port of
// its own, and Debian's chromium started headless through puppeteer-core with a fresh profile.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

/**
 * Skips the test with the reason (exit code 77); where CI sets BRENLOW_WEB_REQUIRED=1, a missing
 * tool fails it instead.
 */
export function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(process.env.BRENLOW_WEB_REQUIRED === '1' ? 1 : 77);
}

/** puppeteer-core from web/node_modules (npm ci); throws when it is not installed. */
export async function loadPuppeteer() {
  const web = join(fileURLToPath(import.meta.url), '../..');
  return (
    await import(join(web, 'node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'))
  ).default;
}

/** Serves the folder `site` on 127.0.0.1; `served` collects every path asked for. */
export async function serveSite(site, served = []) {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(
      /^\/+/,
      '',
    );
    served.push(path);
    try {
      const body = await readFile(join(site, path === '' ? 'index.html' : path));
      res.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'text/html' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

/**
 * Starts chromium headless with a profile of its own, without the background connections this
 * machine's closed network refuses: { browser, close }, where close() also removes the profile.
 */
export async function launchChromium(puppeteer, executablePath) {
  const profile = await mkdtemp(join(tmpdir(), 'brenlow-chromium-'));
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--user-data-dir=${profile}`,
    ],
  });
  const close = async () => {
    await browser.close();
    await rm(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

/** A link to a hotel of `n` admissions of every kind mixed, asking who is in room 5. */
export function largeHotelLink(n) {
  const kinds = ['g:p', 'b:q:3', 'i:r', 'f:s', 'b:t:0', 'g:u'];
  return `#a=${Array.from({ length: n }, (_, i) => `${kinds[i % kinds.length]}${i}`).join(',')}&q=who:5`;
}

/**
 * Opens the hotel of largeHotelLink(n) at 1280 x 900 in `browser` and times what a person waits
 * for, in milliseconds: { shown: rooms on show after navigation, idle: an admission until the page
 * is idle again (its animation included), longest: the longest task meanwhile (what blocks
 * input), move: the next window until it is drawn, parties }.
 */
export async function timeLargeHotel(browser, origin, n) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await page.evaluateOnNewDocument(() => {
    window.longest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longest = Math.max(window.longest, e.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  await page.goto(`${origin}/${largeHotelLink(n)}`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 120000 });
  const shown = await page.evaluate(() => performance.getEntriesByName('rooms-shown')[0].startTime);
  // Clicks `id` and waits until nothing is queued and the next frame is drawn: { ms, longest }.
  await page.evaluate(() => {
    window.timeClick = async (id) => {
      window.longest = 0;
      const t0 = performance.now();
      document.getElementById(id).click();
      await new Promise((resolve) => {
        const poll = () =>
          document.body.dataset.pending === '0'
            ? requestAnimationFrame(() => setTimeout(resolve))
            : setTimeout(poll, 1);
        poll();
      });
      return { ms: performance.now() - t0, longest: window.longest };
    };
  });
  const admit = await page.evaluate(() => window.timeClick('admit-button'));
  const move = (await page.evaluate(() => window.timeClick('window-next'))).ms;
  const parties = await page.evaluate(() => Number(document.body.dataset.parties));
  const notice = await page.$eval('#notice', (e) => e.hidden);
  await page.close();
  return { shown, idle: admit.ms, longest: admit.longest, move, parties, nothingDropped: notice };
}
