// The explorer in a real browser: Debian's chromium, headless, driven by puppeteer-core. Plays
// the walkthrough and reads back the rooms the program reports, asks questions typed as a person
// types them, follows a shared link, tries bad input, replays the flood against skarde's
// transcript, uses the keyboard and a phone-width screen; no console error, and no request
// beyond the site's own files. Saves a screenshot (build/web/explorer.png).
// Exits 77 (skipped) with the reason when chromium or puppeteer-core is missing.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

import { launchChromium, loadPuppeteer, serveSite } from './chromium.mjs';

const build = process.env.BRENLOW_WEB_BUILD;
const source = process.env.BRENLOW_SOURCE;
const chromium = process.env.CHROMIUM;
// Where something is missing the test is skipped, with the reason; CI sets
// BRENLOW_WEB_REQUIRED=1, and there a missing tool fails it instead.
const skip = (why) => {
  console.log(`skipped: ${why}`);
  process.exit(process.env.BRENLOW_WEB_REQUIRED === '1' ? 1 : 77);
};
if (!chromium) skip('chromium is not installed (apt-get install chromium)');
let puppeteer;
try {
  puppeteer = await loadPuppeteer();
} catch {
  skip('puppeteer-core is not installed (npm ci in web/, which the web preset runs)');
}

// The site, served from build/web/site; every request is recorded.
const served = [];
const server = await serveSite(join(build, 'site'), served);
const { origin } = server;
const { browser, close: closeBrowser } = await launchChromium(puppeteer, chromium);

const problems = [];
const foreign = [];
async function open(url, viewport = { width: 1200, height: 1600 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('request', (r) => { if (!r.url().startsWith(origin) && !r.url().startsWith('data:')) foreign.push(r.url()); });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return page;
}
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const cell = (page, room) => page.$eval(`.cell[data-room="${room}"]`, (e) => e.getAttribute('aria-label'));
async function typeInto(page, selector, value) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, value);
  await page.keyboard.press('Enter');
}

const checks = [];
async function check(name, body) {
  try {
    await body();
    checks.push(`ok ${name}`);
  } catch (e) {
    checks.push(`FAILED ${name}: ${e.message}`);
  }
}

const transcript = await readFile(join(source, 'brenlow/tests/brenlow.expected'), 'utf8');
const skarde = await readFile(join(source, 'skarde/tests/skarde.expected'), 'utf8');
let shared;
try {
  const page = await open(`${origin}/`);

  await check('the walkthrough shows the rooms the program reports', async () => {
    await page.click('#play');
    await page.waitForSelector('body[data-walkthrough="done"]', { timeout: 30000 });
    // The last report: "  alice (vm)  -> room 12  (WhoIsInRoom(12) = guest:alice#0)".
    const last = transcript.slice(transcript.indexOf('4) AddInfiniteBuses'));
    const reports = [...last.matchAll(/-> room (\d+) +\(WhoIsInRoom\(\d+\) = (\S+)#(\d+)\)/g)];
    assert.ok(reports.length >= 5);
    for (const [, room, label, member] of reports.filter(([, r]) => Number(r) < 64)) {
      assert.match(await cell(page, room), new RegExp(`^Room ${room}: member ${member} of ${label.replace(/[.]/g, '\\.')} `));
    }
    const [, label0, member0] = last.match(/physical room 0 currently holds: (\S+)#(\d+)/);
    assert.match(await cell(page, 0), new RegExp(`member ${member0} of ${label0} `));
    assert.match(await text(page, '#narration'), /^4\) AddInfiniteBuses/);
    assert.match(await text(page, '#narration'), /bus 2 seat 3 -> member 18 -> room 37/);
    const stack = await page.$$eval('#stack li', (items) => items.map((i) => i.textContent));
    assert.equal(stack.length, 5);
    assert.match(stack[4], /admitted inf-buses:fleet$/);
  });

  await check('questions typed as a person types them', async () => {
    await typeInto(page, '#who-room', '12');
    assert.equal(await text(page, '#answer p'), 'Room 12 is held by member 0 of guest:alice.');
    assert.match(await text(page, '#answer ol'), /refuses room 0, which guest:alice holds/);
    await typeInto(page, '#seat-bus', '2');
    await typeInto(page, '#seat-seat', '3');
    assert.equal(await text(page, '#answer p'), 'Bus 2 seat 3 of inf-buses:fleet (member 18) is in room 37.');
    await typeInto(page, '#who-room', '18446744073709551615');
    assert.match(await text(page, '#answer p'), /^Room 18446744073709551615 is held by member \d+ of /);
  });

  await check('bad input: a message beside the field, nothing admitted, nothing lost', async () => {
    const before = await page.$$eval('#legend li', (l) => l.length);
    const answer = await text(page, '#answer p');
    for (const [value, message] of [['', /Enter a room/], ['twelve', /decimal digits/], ['-5', /negative/],
      ['18446744073709551616', /at most 18446744073709551615/]]) {
      await typeInto(page, '#who-room', value);
      assert.match(await text(page, '#who-room-error'), message);
      assert.equal(await page.$eval('#who-room', (e) => e.getAttribute('aria-invalid')), 'true');
      assert.equal(await text(page, '#answer p'), answer);
    }
    await page.select('#admit-kind', 'bus');
    await typeInto(page, '#admit-k', '18446744073709551616');
    assert.match(await text(page, '#admit-k-error'), /at most/);
    await typeInto(page, '#admit-label', '');
    assert.match(await text(page, '#admit-label-error'), /Enter a label/);
    assert.equal(await page.$$eval('#legend li', (l) => l.length), before, 'nothing was admitted');
    await typeInto(page, '#who-room', '12');
    assert.equal(await text(page, '#who-room-error'), '');
  });

  await check('an admission typed in, and the window moved to the top', async () => {
    await typeInto(page, '#admit-label', 'big');
    await typeInto(page, '#admit-k', '18446744073709551615');
    await page.waitForSelector('#grid[aria-busy="false"]');
    assert.equal(await page.$$eval('#legend li', (l) => l.length), 6);
    assert.match(await cell(page, 0), /member 0 of bus:big /);
    await typeInto(page, '#window-start', '18446744073709551615');
    assert.match(await cell(page, '18446744073709551615'), /^Room 18446744073709551615: /);
    assert.equal(await page.$$eval('.cell', (c) => c.length), 64);
    await page.click('#window-previous');
    assert.equal(await page.$eval('#window-start', (e) => e.value), '18446744073709551488');
  });

  await check('a shared link shows exactly what its sender saw', async () => {
    shared = await page.$eval('#share', (a) => a.href);
    assert.match(shared, /#a=g:alice,b:blue:3,i:ghost,f:fleet,b:big:18446744073709551615&w=18446744073709551488&q=who:12$/);
    const cells = await page.$$eval('.cell', (c) => c.map((e) => e.getAttribute('aria-label')));
    const other = await open(shared);
    assert.deepEqual(await other.$$eval('.cell', (c) => c.map((e) => e.getAttribute('aria-label'))), cells);
    assert.equal(await text(other, '#answer p'), 'Room 12 is held by member 12 of bus:big.');
    await other.close();
  });

  await check('the keyboard reaches and moves through the rooms, with visible focus', async () => {
    await page.focus('.cell[tabindex="0"]');
    const first = await page.evaluate(() => document.activeElement.dataset.room);
    await page.keyboard.press('ArrowRight');
    const second = await page.evaluate(() => document.activeElement.dataset.room);
    assert.equal(BigInt(second), BigInt(first) + 1n);
    assert.match(await text(page, '#cell-info'), new RegExp(`^Room ${second}: `));
    const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.notEqual(outline, 'none');
  });

  await check("the flood replays skarde's ticks", async () => {
    await page.click('#view-flood');
    await page.waitForSelector('#flood-view:not([hidden]) #flood-table tbody tr');
    const lines = [...skarde.matchAll(/^\[t=(\d+) .*$/gm)].map((m) => m[0]);
    for (let t = 1; t <= lines.length; ++t) {
      await page.click('#flood-step');
      const rows = await page.$$eval('#flood-table tbody tr', (r) => r.map((e) => ({ ...e.dataset })));
      const numbers = [...lines[t - 1].matchAll(/q=(\d+) +ovf=(\d+)/g)];
      rows.forEach((row, i) => {
        assert.equal(row.queue, numbers[i][1], `tick ${t}, process ${i}: queue`);
        assert.equal(row.overflow, numbers[i][2], `tick ${t}, process ${i}: overflow`);
      });
      if (t === 6) assert.deepEqual(rows.map((r) => r.work), ['80', '0', '0', '0']);
    }
    await page.click('#flood-restart');
    await page.click('#flood-play');
    await page.waitForFunction(() => Number(document.getElementById('flood-view').dataset.tick) >= 2, { timeout: 10000 });
    await page.click('#flood-play');
    const paused = await page.$eval('#flood-view', (e) => e.dataset.tick);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await page.$eval('#flood-view', (e) => e.dataset.tick), paused, 'pause holds the tick');
    await page.click('#view-rooms');
  });

  await check('readable on a phone-width screen', async () => {
    const phone = await open(shared, { width: 375, height: 800 });
    const overflow = await phone.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${overflow} px wider than the screen`);
    await phone.close();
  });

  await page.goto(`${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet&q=seat:4:2:3`);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await page.screenshot({ path: join(build, 'explorer.png'), clip: { x: 0, y: 0, width: 1200, height: 1250 } });
} finally {
  await closeBrowser();
  server.close();
}

await check('no console error, no request beyond the site', async () => {
  assert.deepEqual(problems, []);
  assert.deepEqual(foreign, []);
  assert.ok(served.some((p) => p.endsWith('.wasm')), 'the modules were loaded');
});
console.log(checks.join('\n'));
console.log(`served: ${[...new Set(served)].sort().join(' ')}`);
if (checks.some((c) => c.startsWith('FAILED'))) process.exit(1);
