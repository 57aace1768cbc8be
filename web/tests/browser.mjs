// The explorer in a real browser: Debian's chromium, headless, driven by puppeteer-core. Plays
// the walkthrough and reads back the rooms the program reports, asks questions typed as a person
// types them, follows shared and broken links, goes Back through the history, tries bad input,
// replays the flood against skarde's transcript, uses the keyboard and a phone-width screen; no
// console error, and no request beyond the site's own files. Saves pictures at 1280 and 390 px
// (build/web/first-screen.png, explorer.png, flood.png, and each with -phone).
// Exits 77 (skipped) with the reason when chromium or puppeteer-core is missing.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { launchChromium, loadPuppeteer, serveSite, skip, timeLargeHotel } from './chromium.mjs';

const build = process.env.BRENLOW_WEB_BUILD;
const source = process.env.BRENLOW_SOURCE;
const chromium = process.env.CHROMIUM;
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
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('request', (r) => {
    if (!r.url().startsWith(origin) && !r.url().startsWith('data:')) foreign.push(r.url());
  });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return page;
}
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const MAX = (1n << 64n) - 1n;
// Waits until the page has shown every state asked of it (animations included): nothing queued
// and the walkthrough not playing.
const settled = (page) =>
  page.waitForFunction(
    () =>
      (document.body.dataset.pending ?? '0') === '0' &&
      document.body.dataset.walkthrough !== 'playing',
    { timeout: 30000 },
  );
// Does `act` (a click, a key pressed), waits until the page's handlers have taken it (each input
// handled counts in data-handled), then until the page has settled: a loaded machine may deliver
// the input after `act` returns, and the page must not be read before it has.
async function acted(page, act) {
  const before = await page.evaluate(() => Number(document.body.dataset.handled ?? 0));
  await act();
  await page.waitForFunction(
    (n) => Number(document.body.dataset.handled ?? 0) > n,
    { timeout: 30000 },
    before,
  );
  await settled(page);
}
const clicked = (page, selector) => acted(page, () => page.click(selector));
// The walkthrough taken step by step with Next, to its end.
async function walkThrough(page) {
  for (let i = 0; i < 4; ++i) await clicked(page, '#walk-next');
}
// How the page names the package's occupant: 'bus:blue #2', or a fleet's 'bus 2, seat 3 of ...'.
const named = ({ arrival, member }) => {
  if (!arrival.memberSeat) return `${arrival.label} #${member}`;
  const { bus, seat } = arrival.memberSeat(member);
  return `bus ${bus}, seat ${seat} of ${arrival.label}`;
};
const back = async (page) => {
  await page.goBack();
  await settled(page);
};
// The hotel's parties, as the page counts them.
const partyCount = (page) => page.evaluate(() => Number(document.body.dataset.parties));
// A party typed into the field that names it.
const choose = (page, selector, party) =>
  page.$eval(
    selector,
    (e, v) => {
      e.value = v;
      e.dispatchEvent(new Event('input'));
    },
    party,
  );
// A room's name, as a screen reader reads it.
const cell = (page, room) => page.$eval(`.cell[data-room="${room}"] .sr`, (e) => e.textContent);
const cellNames = (page) => page.$$eval('.cell .sr', (c) => c.map((e) => e.textContent));
async function typeInto(page, selector, value) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, value);
  await acted(page, () => page.keyboard.press('Enter'));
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

  await check('the walkthrough, step by step, shows the rooms the program reports', async () => {
    await walkThrough(page);
    // The last report: "  alice (vm)  -> room 12  (WhoIsInRoom(12) = guest:alice#0)".
    const last = transcript.slice(transcript.indexOf('4) AddInfiniteBuses'));
    const reports = [...last.matchAll(/-> room (\d+) +\(WhoIsInRoom\(\d+\) = (\S+)#(\d+)\)/g)];
    assert.ok(reports.length >= 5);
    for (const [, room, label, member] of reports.filter(([, r]) => Number(r) < 64)) {
      assert.match(
        await cell(page, room),
        new RegExp(`^Room ${room}: ${label.replace(/[.]/g, '\\.')} #${member}, party \\d+$`),
      );
    }
    const [, label0, member0] = last.match(/physical room 0 currently holds: (\S+)#(\d+)/);
    assert.match(await cell(page, 0), new RegExp(`^Room 0: ${label0} #${member0}, `));
    // Every section of the program's narration stays, the last one included.
    const narrated = await text(page, '#narration');
    assert.match(
      narrated,
      /^Brenlow -- Cloud Scheduler\n[^]*Opening state: the hotel is already FULL\./,
    );
    for (const section of [
      '1) AddGuest',
      '2) AddBus(3)',
      '3) AddInfiniteBus',
      '4) AddInfiniteBuses',
      'Proof: no eviction',
    ])
      assert.ok(narrated.includes(section), section);
    assert.match(narrated, /bus 2 seat 3 -> member 18 -> room 37/);
    assert.ok(
      narrated.endsWith('hotel still accepted an infinite fleet of infinite buses. Never full.'),
    );
    const stack = await page.$$eval('#stack li:not([hidden]) .state', (items) =>
      items.map((i) => i.textContent),
    );
    assert.equal(stack.length, 5);
    assert.match(stack[4], /admitted inf-buses:fleet$/);
  });

  await check('questions typed as a person types them', async () => {
    await typeInto(page, '#who-room', '12');
    assert.equal(await text(page, '#answer p'), 'Room 12: guest:alice #0.');
    assert.match(
      await text(page, '#answer ol'),
      /room 0 is one it left free, taken by guest:alice/,
    );
    await typeInto(page, '#seat-bus', '2');
    await typeInto(page, '#seat-seat', '3');
    assert.equal(await text(page, '#answer p'), 'Bus 2, seat 3 of inf-buses:fleet is in room 37.');
    await typeInto(page, '#who-room', '18446744073709551615');
    assert.match(await text(page, '#answer p'), /^Room 18446744073709551615: /);
  });

  await check('bad input: a message beside the field, nothing admitted, nothing lost', async () => {
    const before = await partyCount(page);
    const answer = await text(page, '#answer p');
    for (const [value, message] of [
      ['', /Enter a room/],
      ['twelve', /decimal digits/],
      ['-5', /negative/],
      ['18446744073709551616', /at most 18446744073709551615/],
    ]) {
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
    assert.equal(await partyCount(page), before, 'nothing was admitted');
    await typeInto(page, '#who-room', '12');
    assert.equal(await text(page, '#who-room-error'), '');
  });

  await check('an admission typed in, and the window moved to the top', async () => {
    await typeInto(page, '#admit-label', 'big');
    await typeInto(page, '#admit-k', '18446744073709551615');
    await settled(page);
    assert.equal(await partyCount(page), 6);
    assert.match(await cell(page, 0), /^Room 0: bus:big #0, /);
    await typeInto(page, '#window-start', '18446744073709551615');
    assert.match(await cell(page, '18446744073709551615'), /^Room 18446744073709551615: /);
    assert.equal(await page.$$eval('.cell', (c) => c.length), 64);
    await page.click('#window-previous');
    await settled(page); // the click may wait behind the admission's motion
    assert.equal(await page.$eval('#window-start', (e) => e.value), '18446744073709551488');
  });

  await check('a shared link shows exactly what its sender saw', async () => {
    shared = await page.$eval('#share', (a) => a.href);
    assert.match(
      shared,
      /#a=g:alice,b:blue:3,i:ghost,f:fleet,b:big:18446744073709551615&w=18446744073709551488&q=who:12$/,
    );
    const cells = await cellNames(page);
    const other = await open(shared);
    assert.deepEqual(await cellNames(other), cells);
    assert.equal(await text(other, '#answer p'), 'Room 12: bus:big #12.');
    await other.close();
  });

  await check('the keyboard reaches and moves through the rooms, with visible focus', async () => {
    await page.focus('.cell[tabindex="0"]');
    const first = await page.evaluate(() => document.activeElement.dataset.room);
    await page.keyboard.press('ArrowRight');
    const second = await page.evaluate(() => document.activeElement.dataset.room);
    assert.equal(BigInt(second), BigInt(first) + 1n);
    assert.match(await text(page, '#cell-info'), new RegExp(`^Room ${second}: `));
    const outline = await page.evaluate(
      () => getComputedStyle(document.activeElement).outlineStyle,
    );
    assert.notEqual(outline, 'none');
  });

  await check("the flood replays skarde's ticks: chart, trace line, tables", async () => {
    await page.click('#view-flood');
    await page.waitForSelector('#flood-view:not([hidden]) #flood-table tbody tr');
    assert.equal(
      await page.$$eval('#flood-chart polyline', (l) => l.length),
      12,
      'three panels of four processes',
    );
    assert.equal(
      await page.$$eval('#flood-chart .phase-open', (r) => r.length),
      1,
      'phase 2 shaded',
    );
    assert.equal(
      await page.$$eval('#flood-all tbody tr', (r) => r.length),
      19,
      'the chart as a table',
    );
    const lines = [...skarde.matchAll(/^\[t=(\d+) .*$/gm)].map((m) => m[0]);
    for (let t = 1; t <= lines.length; ++t) {
      await page.click('#flood-step');
      const rows = await page.$$eval('#flood-table tbody tr', (r) =>
        r.map((e) => ({ ...e.dataset })),
      );
      const numbers = [...lines[t - 1].matchAll(/q=(\d+) +ovf=(\d+)/g)];
      rows.forEach((row, i) => {
        assert.equal(row.queue, numbers[i][1], `tick ${t}, process ${i}: queue`);
        assert.equal(row.overflow, numbers[i][2], `tick ${t}, process ${i}: overflow`);
      });
      assert.equal(
        await text(page, '#flood-trace'),
        lines[t - 1],
        `tick ${t}: the trace line as printed`,
      );
      assert.equal(
        await page.$eval('#flood-chart', (e) => e.dataset.cursor),
        String(t),
        'the cursor follows',
      );
      assert.equal(
        await page.$eval('#flood-results', (e) => e.hidden),
        t < lines.length,
        `tick ${t}: the tables come at the end`,
      );
      if (t === 6)
        assert.deepEqual(
          rows.map((r) => r.work),
          ['80', '0', '0', '0'],
        );
    }
    // The program's phase tables and accounting, cell for cell: each printed row, its columns
    // separated by runs of spaces, is the table's row.
    const tables = await page.$$eval('#flood-results table', (ts) =>
      ts.map((t) => [...t.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent))),
    );
    assert.equal(tables.length, 4);
    const rowsOf = (title) => skarde.slice(skarde.indexOf(title)).split('\n').slice(3, 7);
    [
      '=== Throughput: Phase 1',
      '=== Throughput: Phase 2',
      '=== Throughput: Phase 3',
      '=== Virtual flood accounting',
    ].forEach((title, i) => {
      rowsOf(title).forEach((line, r) =>
        assert.equal(
          tables[i][r].join(' ').replace(/ +/g, ' '),
          line.replace(/ +/g, ' ').trim(),
          `${title}, row ${r}`,
        ),
      );
    });
    assert.equal(await page.title(), 'The hotel and the flood: the brenlow and skarde explorer');
    assert.match(await text(page, '.lede'), /a hotel.*a flood.*brenlow.*skarde/s);
    // The keyboard moves the cursor on the chart, and the link keeps the tick.
    await page.focus('#flood-chart');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('#flood-view', (e) => e.dataset.tick), '2');
    await settled(page);
    assert.match(await page.evaluate(() => location.hash), /v=flood&t=2$/);
    await page.click('#flood-restart');
    await page.click('#flood-play');
    await page.waitForFunction(
      () => Number(document.getElementById('flood-view').dataset.tick) >= 2,
      { timeout: 10000 },
    );
    await page.click('#flood-play');
    const paused = await page.$eval('#flood-view', (e) => e.dataset.tick);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(
      await page.$eval('#flood-view', (e) => e.dataset.tick),
      paused,
      'pause holds the tick',
    );
    const atTick = await open(`${origin}/#v=flood&t=19`);
    await atTick.waitForSelector('#flood-view[data-tick="19"]');
    assert.equal(await atTick.$eval('#flood-results', (e) => e.hidden), false);
    await atTick.close();
    await clicked(page, '#view-rooms');
  });

  await check('any link opens, and says what it left out', async () => {
    const top = await open(`${origin}/#w=18446744073709551615`);
    assert.match(
      await cell(top, MAX),
      /^Room 18446744073709551615: founding-residents #18446744073709551615, party 0$/,
    );
    assert.equal(await top.$eval('.cell', (c) => c.dataset.room), String(MAX - 63n));
    assert.match(await text(top, '#notice'), /last window starts at room 18446744073709551552/);
    await top.click('#window-next');
    assert.match(await cell(top, MAX), /^Room 18446744073709551615: /);
    await top.close();
    const broken = await open(`${origin}/#a=g:alice,b:x:y,%E0%A4%A&q=seat:99:1:1&t=abc&zz`);
    assert.match(await text(broken, '#notice'), /"b:x:y"/);
    assert.match(await text(broken, '#notice'), /"zz"/);
    assert.equal(await partyCount(broken), 2);
    assert.equal(
      await text(broken, '#answer'),
      'This hotel has no party 99: its parties are 0 to 1.',
    );
    await broken.close();
  });

  await check(
    'a hotel recorded by the C++ ledger opens whole, and its link is that record',
    async () => {
      // The native side of the seeded scenario prints its hotel's record last: guests with their
      // requests, buses of any size, infinite buses and fleets.
      const { stdout } = await promisify(execFile)(`${build}/test/native-scenario`, [
        '20261216',
        '600',
      ]);
      const record = stdout
        .trimEnd()
        .split('\n')
        .at(-1)
        .replace(/^record /, '');
      assert.match(record, /g:[^,]*:vm:1:1/, 'a guest with its request');
      const { replayHotel } = await import(`${build}/package/index.js`);
      const hotel = await replayHotel(record);
      const p = await open(`${origin}/#a=${record}&q=who:12`);
      assert.equal(await p.$eval('#notice', (e) => e.hidden), true, 'nothing left out');
      assert.equal(await partyCount(p), hotel.arrivals().length, 'every party');
      assert.equal(await p.evaluate(() => location.hash), `#a=${record}&q=who:12`);
      assert.equal(await text(p, '#answer p'), `Room 12: ${named(hotel.occupant(12n))}.`);
      for (const room of [0n, 5n, 63n]) {
        const { arrival } = hotel.occupant(room);
        assert.equal(
          await cell(p, room),
          `Room ${room}: ${named(hotel.occupant(room))}, party ${arrival.index}`,
        );
      }
      hotel.dispose();
      await p.close();
    },
  );

  await check(
    'a member beyond a finite party is refused, and sizes say what they are',
    async () => {
      const p = await open(
        `${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet,b:big:18446744073709551615`,
      );
      // A party is typed by its number, named beside it; one the hotel lacks is refused.
      await choose(p, '#room-party', '9');
      assert.equal(await text(p, '#room-party-name'), 'no such party');
      await typeInto(p, '#room-member', '0');
      assert.equal(
        await text(p, '#room-member-error'),
        'This hotel has no party 9: its parties are 0 to 5.',
      );
      await choose(p, '#room-party', '2');
      assert.equal(await text(p, '#room-party-name'), 'bus:blue');
      await typeInto(p, '#room-member', '5');
      assert.equal(
        await text(p, '#room-member-error'),
        'bus:blue has 3 members (0 to 2): there is no member 5.',
      );
      assert.equal(await text(p, '#answer'), '', 'nothing answered');
      assert.doesNotMatch(await p.evaluate(() => location.hash), /q=/, 'nothing asked');
      await typeInto(p, '#room-member', '2');
      await settled(p);
      assert.equal(
        await text(p, '#answer p'),
        'bus:blue #2 is in room 7.',
        '8 + 2^64 - 1, modulo 2^64',
      );
      assert.match(await text(p, '#answer .wrapped'), /wrapped past 2\^64/);
      // The legend names the parties in the window, with their sizes, and counts the rest.
      const legend = (page) => page.$$eval('#legend li', (l) => l.map((e) => e.textContent));
      assert.deepEqual(await legend(p), ['party 5: bus:big (18446744073709551615 members)']);
      assert.match(
        await text(p, '#legend-more'),
        /^5 other parties of the hotel's 6 hold no room in this window\.$/,
      );
      await p.close();
      const walked = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet`);
      assert.deepEqual(await legend(walked), [
        'party 0: founding-residents (infinite)',
        'party 1: guest:alice (1 member)',
        'party 2: bus:blue (3 members)',
        'party 3: inf-bus:ghost (infinite)',
        'party 4: inf-buses:fleet (infinite)',
      ]);
      await walked.close();
      const linked = await open(`${origin}/#a=b:blue:3&q=room:1:5`);
      assert.equal(
        await text(linked, '#answer'),
        'bus:blue has 3 members (0 to 2): there is no member 5.',
      );
      await linked.close();
    },
  );

  await check('an answer whose arithmetic wrapped says so', async () => {
    const p = await open(
      `${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet&q=seat:4:18446744073709551615:18446744073709551615`,
    );
    assert.match(
      await text(p, '#answer p'),
      /^Bus 18446744073709551615, seat 18446744073709551615 of inf-buses:fleet is in room \d+\.$/,
    );
    assert.match(await text(p, '#answer .wrapped'), /wrapped past 2\^64/);
    assert.match(await text(p, '#answer ol'), /is the fleet's member \d+ \(wrapped past 2\^64\)/);
    await typeInto(p, '#seat-bus', '2');
    await typeInto(p, '#seat-seat', '3');
    await settled(p);
    assert.equal(await text(p, '#answer p'), 'Bus 2, seat 3 of inf-buses:fleet is in room 37.');
    assert.equal(await p.$('#answer .wrapped'), null, 'no note where nothing wrapped');
    await p.close();
  });

  await check('the screen is what its link shows, and Back undoes each step', async () => {
    const p = await open(`${origin}/#a=g:alice`);
    await typeInto(p, '#who-room', '0');
    await settled(p);
    assert.equal(await text(p, '#answer p'), 'Room 0: guest:alice #0.');
    await p.select('#admit-kind', 'guest');
    await typeInto(p, '#admit-label', 'bob');
    await settled(p);
    assert.equal(
      await text(p, '#answer p'),
      'Room 0: guest:bob #0.',
      'the answer follows the admission',
    );
    await p.click('#answer summary');
    await p.waitForFunction(() => location.hash.endsWith('&x=1'));
    const link = await p.evaluate(() => location.href);
    assert.match(link, /#a=g:alice,g:bob&q=who:0&x=1$/);
    const cells = await cellNames(p);
    const narration = await text(p, '#narration');
    await p.reload();
    await p.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(await cellNames(p), cells);
    assert.equal(await text(p, '#narration'), narration);
    assert.equal(
      await p.$eval('#answer details', (d) => d.open),
      true,
      'the renumberings stay open',
    );
    await clicked(p, '#window-next');
    assert.equal(await p.$eval('.cell', (c) => c.dataset.room), '64');
    await back(p);
    assert.equal(await p.$eval('.cell', (c) => c.dataset.room), '0', 'Back: the window');
    await back(p);
    assert.equal(await partyCount(p), 2, 'Back: the admission');
    assert.equal(await text(p, '#answer p'), 'Room 0: guest:alice #0.');
    await back(p);
    assert.equal(await text(p, '#answer'), '', 'Back: the question');
    // Next, Previous and Start again are steps, and Back undoes them: the hotel of one guest is
    // the walkthrough's first step, so Next admits its bus.
    await clicked(p, '#walk-next');
    assert.match(await p.evaluate(() => location.hash), /^#a=g:alice,b:blue:3$/);
    await clicked(p, '#walk-previous');
    assert.match(await p.evaluate(() => location.hash), /^#a=g:alice$/);
    await back(p);
    assert.equal(await partyCount(p), 3);
    await back(p);
    assert.equal(await partyCount(p), 2);
    await clicked(p, '#reset');
    assert.equal(await partyCount(p), 1);
    await back(p);
    assert.equal(await partyCount(p), 2);
    // Copy link puts the address on the clipboard.
    await browser
      .defaultBrowserContext()
      .overridePermissions(origin, [
        'clipboard-read',
        'clipboard-write',
        'clipboard-sanitized-write',
      ]);
    await p.click('#copy-link');
    await p.waitForFunction(() => document.getElementById('copy-status').textContent !== '');
    assert.equal(await text(p, '#copy-status'), 'Copied the link.');
    assert.equal(
      await p.evaluate(() => navigator.clipboard.readText()),
      await p.evaluate(() => location.href),
    );
    await p.close();
  });

  await check('the keyboard: Enter admits and keeps focus, arrows page, Enter asks', async () => {
    const p = await open(`${origin}/`);
    await p.focus('#admit-label');
    await acted(p, () => p.keyboard.press('Enter'));
    assert.equal(await p.evaluate(() => document.activeElement.id), 'admit-label');
    await p.focus('#admit-button');
    await acted(p, () => p.keyboard.press('Enter'));
    assert.equal(
      await p.evaluate(() => document.activeElement.id),
      'admit-button',
      'focus stays on Admit',
    );
    assert.equal(await partyCount(p), 3);
    await p.focus('.cell[tabindex="0"]');
    await p.keyboard.press('End');
    assert.equal(await p.evaluate(() => document.activeElement.dataset.room), '63');
    await acted(p, () => p.keyboard.press('ArrowRight'));
    assert.equal(
      await p.evaluate(() => document.activeElement.dataset.room),
      '64',
      'the arrow pages on',
    );
    await acted(p, () => p.keyboard.press('ArrowLeft'));
    assert.equal(await p.evaluate(() => document.activeElement.dataset.room), '63', 'and back');
    await acted(p, () => p.keyboard.press('PageDown'));
    assert.equal(await p.evaluate(() => document.activeElement.dataset.room), '127');
    await acted(p, () => p.keyboard.press('Enter'));
    assert.match(await text(p, '#answer p'), /^Room 127: founding-residents #125\.$/);
    await acted(p, () => p.keyboard.press(' '));
    assert.equal(
      await p.evaluate(() => document.activeElement.dataset.room),
      '127',
      'focus stays on the room',
    );
    // The focus ring lies inside the room, above its neighbours.
    const ring = await p.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return {
        width: parseFloat(s.outlineWidth),
        offset: parseFloat(s.outlineOffset),
        style: s.outlineStyle,
        z: s.zIndex,
      };
    });
    assert.notEqual(ring.style, 'none');
    assert.ok(
      ring.offset + ring.width <= 0,
      `the ring is drawn inside: offset ${ring.offset}, width ${ring.width}`,
    );
    assert.ok(Number(ring.z) > 0);
    await p.close();
  });

  await check('an admission moves rooms within the grid, and the window waits for it', async () => {
    const p = await open(`${origin}/#a=g:alice`);
    assert.equal(await p.$eval('#grid', (g) => getComputedStyle(g).overflow), 'clip');
    // Every change of the heading, and whether rooms were moving when it came.
    await p.evaluate(() => {
      const heading = document.getElementById('window-range');
      let last = heading.textContent;
      window.headings = [];
      new MutationObserver(() => {
        if (heading.textContent !== last)
          window.headings.push([
            heading.textContent,
            document.getElementById('grid').getAttribute('aria-busy'),
          ]);
        last = heading.textContent;
      }).observe(heading, { childList: true, characterData: true, subtree: true });
    });
    await p.select('#admit-kind', 'infinite');
    await typeInto(p, '#admit-label', 'ghost');
    await clicked(p, '#window-next');
    const headings = await p.evaluate(() => window.headings);
    assert.deepEqual(
      headings.filter(([, busy]) => busy === 'true'),
      [],
      'the heading holds while the rooms move',
    );
    assert.deepEqual(headings, [['64 to 127', 'false']]);
    assert.equal(await text(p, '#window-range'), '64 to 127');
    assert.match(await cell(p, 65), /inf-bus:ghost #/);
    await p.close();
  });

  await check("huge rooms fit their cells, and party 8 is not the founders' grey", async () => {
    const p = await open(
      `${origin}/#a=${Array.from({ length: 9 }, (_, i) => `g:${i}`).join(',')}&w=18446744073709551552`,
    );
    const cut = await p.$$eval('.cell', (cs) =>
      cs
        .filter((c) => c.scrollWidth > c.clientWidth || c.scrollHeight > c.clientHeight)
        .map((c) => c.dataset.room),
    );
    assert.deepEqual(cut, []);
    await p.evaluate(() => {
      location.hash = '#a=g:0,g:1,g:2,g:3,g:4,g:5,g:6,g:7,g:8';
    });
    await settled(p);
    await p.waitForSelector('.cell[data-room="20"][data-party="0"]');
    const look = (room) =>
      p.$eval(`.cell[data-room="${room}"]`, (c) => [
        getComputedStyle(c).backgroundColor,
        getComputedStyle(c).backgroundImage,
        c.dataset.party,
      ]);
    const founders = await look(20);
    const eighth = await look(0);
    const first = await look(8);
    assert.deepEqual([founders[2], eighth[2], first[2]], ['0', '9', '1']);
    const party8 = await look(1);
    assert.equal(party8[2], '8');
    assert.notDeepEqual(party8.slice(0, 2), founders.slice(0, 2), 'party 8 and the founders');
    assert.notDeepEqual(party8.slice(0, 2), first.slice(0, 2), 'party 8 and party 1');
    await p.close();
  });

  await check('readable on a phone-width screen, in both views', async () => {
    for (const link of [
      shared,
      `${origin}/#a=b:big:18446744073709551615&w=18446744073709551552&q=who:18446744073709551615`,
      `${origin}/#v=flood&t=19`,
    ]) {
      const phone = await open(link, { width: 390, height: 800 });
      const overflow = await phone.evaluate(
        () => document.documentElement.scrollWidth - window.innerWidth,
      );
      assert.ok(overflow <= 0, `${link}: ${overflow} px wider than the screen`);
      await phone.close();
    }
  });

  await check(
    'no click is lost: Admit while the walkthrough plays, and 0, 250 and 1000 ms after four quick Nexts',
    async () => {
      for (const delay of [null, 0, 250, 1000]) {
        const p = await open(`${origin}/`);
        if (delay === null) {
          // Mid-walkthrough: once its first admission is on show.
          await p.click('#play');
          await p.waitForFunction(() => Number(document.body.dataset.parties) >= 2, {
            timeout: 30000,
          });
        } else {
          for (let i = 0; i < 4; ++i) await p.click('#walk-next');
          await new Promise((r) => setTimeout(r, delay));
        }
        const shown = await partyCount(p);
        await p.select('#admit-kind', 'bus');
        await p.$eval('#admit-label', (e) => {
          e.value = 'late';
        });
        await p.$eval('#admit-k', (e) => {
          e.value = '2';
        });
        await clicked(p, '#admit-button');
        const hash = await p.evaluate(() => location.hash);
        assert.match(hash, /,b:late:2$|=b:late:2$/, `${delay} ms: the admission landed (${hash})`);
        const admitted = hash.replace(/^#a=/, '').split(',').length;
        if (delay !== null) assert.equal(admitted, 5, `${delay} ms: after the walkthrough's four`);
        else assert.ok(admitted >= shown, 'the walkthrough ends at the admission on show');
        assert.equal(await partyCount(p), admitted + 1);
        assert.equal(await p.evaluate(() => document.body.dataset.walkthrough), 'done');
        await p.close();
      }
    },
  );

  await check(
    'the learner sets the pace: a played step stays 5 s or more with reduced motion; Pause, Next, Previous and the strip',
    async () => {
      const p = await browser.newPage();
      await p.setViewport({ width: 1280, height: 900 });
      await p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
      await p.goto(`${origin}/`);
      await p.waitForSelector('body[data-ready="true"]');
      // Nothing has started: nothing to start again, and a guess asked for first.
      const offered = () => p.$eval('#reset', (e) => getComputedStyle(e).visibility === 'visible');
      assert.equal(await offered(), false, 'no Start again before a start');
      assert.match(await text(p, '#step-why'), /Where could the guest go\?/);
      const step = () => p.evaluate(() => document.body.dataset.walkStep);
      await p.click('#play');
      await p.waitForFunction(() => document.body.dataset.walkStep === '1', { timeout: 30000 });
      const first = Date.now();
      assert.equal(await text(p, '#play'), 'Pause');
      await p.waitForFunction(() => document.body.dataset.walkStep === '2', { timeout: 90000 });
      const shown = Date.now() - first;
      assert.ok(shown >= 5000, `the first step was on show ${shown} ms`);
      await clicked(p, '#play');
      assert.equal(await text(p, '#play'), 'Play on');
      assert.equal(await step(), '2');
      const strip = () =>
        p.$$eval('#stack li:not([hidden]) .sr', (l) => l.map((e) => e.textContent));
      const held = {
        cells: await cellNames(p),
        step: await text(p, '#step'),
        strip: await strip(),
      };
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal(await step(), '2', 'Pause holds the step');
      assert.equal(await offered(), true, 'Start again, once started');
      await clicked(p, '#walk-next');
      assert.equal(await step(), '3');
      assert.match(await text(p, '#step-why'), /^Admission 3: /);
      await clicked(p, '#walk-previous');
      assert.deepEqual(
        { cells: await cellNames(p), step: await text(p, '#step'), strip: await strip() },
        held,
        'Previous: the rooms, the sentence and the strip as they were',
      );
      // A row of the strip opens the hotel as it was then.
      await clicked(p, '#stack li:not([hidden]) button.state');
      assert.equal(await partyCount(p), 1, 'the first row: the founding residents alone');
      await p.close();
    },
  );

  await check(
    'labels cannot reorder the page: direction controls refused, every label isolated',
    async () => {
      const p = await open(`${origin}/`);
      await p.select('#admit-kind', 'infinite');
      await typeInto(p, '#admit-label', '(etinifni)\u202e live');
      assert.match(
        await text(p, '#admit-label-error'),
        /text-direction controls.*U\+202E RIGHT-TO-LEFT OVERRIDE/,
      );
      assert.equal(await partyCount(p), 1, 'nothing admitted');
      // A right-to-left label is admitted, and shown in its own isolate wherever it appears.
      await typeInto(p, '#admit-label', 'שלום');
      await typeInto(p, '#who-room', '1');
      assert.equal(await text(p, '#answer p'), 'Room 1: inf-bus:שלום #0.');
      for (const where of [
        '#legend li:last-child',
        '#answer p',
        '#stack li:last-child',
        '#narration',
      ]) {
        assert.equal(await p.$eval(`${where} bdi`, (b) => b.textContent), 'inf-bus:שלום', where);
      }
      // The error of one form goes when another acts.
      await typeInto(p, '#admit-label', '');
      assert.notEqual(await text(p, '#admit-label-error'), '');
      await typeInto(p, '#who-room', '2');
      assert.equal(await text(p, '#admit-label-error'), '', 'cleared by the question');
      await p.close();
      const linked = await open(`${origin}/#a=i:%E2%80%AEetinifni,g:a%E2%81%A6b,g:ok&w=-5&w=64`);
      const notice = await text(linked, '#notice');
      assert.match(
        notice,
        /admission "i:%E2%80%AEetinifni": the label cannot hold text-direction controls.*U\+202E RIGHT-TO-LEFT OVERRIDE/,
      );
      assert.match(notice, /U\+2066 LEFT-TO-RIGHT ISOLATE/);
      assert.match(notice, /the first w="-5", as the link gives w= again \(w="64"\)/);
      assert.equal(await partyCount(linked), 2);
      await linked.close();
    },
  );

  await check("the answer's room is marked, and the window moves to show it", async () => {
    const p = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet`);
    await typeInto(p, '#who-room', '1000');
    assert.equal(
      await p.$eval('.cell', (c) => c.dataset.room),
      '960',
      'the window that holds room 1000',
    );
    assert.deepEqual(
      await p.$$eval('.cell[aria-current="true"]', (cs) => cs.map((c) => c.dataset.room)),
      ['1000'],
    );
    const ring = await p.$eval('.cell[aria-current="true"]', (c) => {
      const look = getComputedStyle(c);
      return {
        style: look.outlineStyle,
        offset: parseFloat(look.outlineOffset),
        width: parseFloat(look.outlineWidth),
      };
    });
    assert.notEqual(ring.style, 'none', 'marked where it can be seen');
    assert.ok(
      ring.offset >= 0 && ring.width <= 2,
      `the ring lies in the gap around the room, never over its number: ${JSON.stringify(ring)}`,
    );
    await choose(p, '#room-party', '2');
    await typeInto(p, '#room-member', '2');
    assert.equal(await text(p, '#answer p'), 'bus:blue #2 is in room 8.');
    assert.equal(await p.$eval('.cell', (c) => c.dataset.room), '0');
    assert.deepEqual(
      await p.$$eval('.cell[aria-current="true"]', (cs) => cs.map((c) => c.dataset.room)),
      ['8'],
    );
    // The window's ends: the buttons say they cannot go on, and why when used.
    assert.equal(await p.$eval('#window-previous', (e) => e.getAttribute('aria-disabled')), 'true');
    await p.click('#window-previous');
    assert.match(await text(p, '#window-start-error'), /first window/);
    await typeInto(p, '#window-start', '18446744073709551615');
    assert.equal(await p.$eval('#window-next', (e) => e.getAttribute('aria-disabled')), 'true');
    assert.equal(
      await p.$eval('#window-previous', (e) => e.getAttribute('aria-disabled')),
      'false',
    );
    await p.click('#window-next');
    assert.match(await text(p, '#window-start-error'), /last window/);
    await p.close();
  });

  await check(
    "nothing loses the learner's place: in-page links, paging, the flood and back",
    async () => {
      const p = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet&q=who:37`);
      const hash = await p.evaluate(() => location.hash);
      await clicked(p, '#problem .skip');
      assert.equal(await p.evaluate(() => location.hash), hash, 'the skip link leaves the address');
      assert.equal(await p.$eval('#notice', (e) => e.hidden), true, 'and says nothing of it');
      assert.equal(await partyCount(p), 5);
      await p.evaluate(() => {
        location.hash = '#admit-title';
      });
      await settled(p);
      assert.equal(
        await p.evaluate(() => location.hash),
        hash,
        'an address naming a place goes back',
      );
      assert.equal(await p.$eval('#notice', (e) => e.hidden), true);
      assert.equal(await text(p, '#answer p'), 'Room 37: bus 2, seat 3 of inf-buses:fleet.');
      // The answer stays through paging, and a visit to the flood and back.
      await clicked(p, '#window-next');
      assert.equal(
        await text(p, '#answer p'),
        'Room 37: bus 2, seat 3 of inf-buses:fleet.',
        'after paging',
      );
      await p.click('#view-flood');
      await p.waitForSelector('#flood-view:not([hidden]) #flood-chart svg');
      await clicked(p, '#view-rooms');
      assert.equal(
        await text(p, '#answer p'),
        'Room 37: bus 2, seat 3 of inf-buses:fleet.',
        'after the flood',
      );
      assert.match(
        await p.$eval('#share', (a) => a.href),
        /&w=64&q=who:37$/,
        'Share gives what is on show',
      );
      await p.close();
    },
  );

  await check(
    'answers come into view where they were asked; the fleet by bus and seat, its pairing as a table',
    async () => {
      for (const viewport of [
        { width: 390, height: 844 },
        { width: 1280, height: 900 },
      ]) {
        const p = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet`, viewport);
        await p.$eval('#who-room', (e) => e.scrollIntoView());
        await typeInto(p, '#who-room', '40');
        await new Promise((r) => setTimeout(r, 1200)); // a smooth scroll's end
        const seen = await p.evaluate(() =>
          ['#answer p', '.cell[aria-current="true"]'].map((q) => {
            const r = document.querySelector(q).getBoundingClientRect();
            return r.top >= 0 && r.bottom <= innerHeight;
          }),
        );
        assert.deepEqual(
          seen,
          [true, true],
          `${viewport.width} px: the answer and its room in view`,
        );
        assert.equal(await text(p, '#answer p'), 'Room 40: founding-residents #6.');
        // A room of the proof, tapped: its answer in view.
        await p.$eval('#proof-samples li:nth-child(4) button', (e) => e.scrollIntoView());
        await clicked(p, '#proof-samples li:nth-child(4) button');
        await new Promise((r) => setTimeout(r, 1200));
        const answer = await p.$eval('#answer p', (e) => {
          const r = e.getBoundingClientRect();
          return [e.textContent, r.top >= 0 && r.bottom <= innerHeight];
        });
        assert.deepEqual(
          answer,
          ['Room 3: bus 1, seat 0 of inf-buses:fleet.', true],
          `${viewport.width} px`,
        );
        await p.close();
      }
      const p = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet`);
      const table = await p.$$eval('#pairing tbody tr', (rows) =>
        rows.map((r) => [...r.cells].map((c) => c.textContent)),
      );
      assert.deepEqual(table[2].slice(0, 1), ['bus 2']);
      assert.equal(
        table[2][4],
        'm 18: room 37',
        'bus 2, seat 3: member 18, room 37, as the program prints',
      );
      assert.equal(
        await p.$eval('.cell[data-room="37"] .member', (e) => e.textContent),
        '2\u00b73',
      );
      await p.close();
      const before = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost`);
      assert.equal(
        await before.$eval('#pairing', (e) => e.hidden),
        true,
        "only beside the fleet's step",
      );
      await before.close();
    },
  );

  await check(
    'the flood says what it teaches before Play; a full queue reads as bad; a tap picks a tick',
    async () => {
      const p = await open(`${origin}/#v=flood`, { width: 390, height: 844 });
      await p.waitForSelector('#flood-view:not([hidden]) #flood-chart svg');
      // The lesson's numbers, from the program's own output: the flood per tick in its banner, the
      // workers' budgets in its first table.
      const flood = Number(skarde.match(/(\d+) virtual info units \/ tick/)[1]);
      const budgets = [...skarde.matchAll(/^worker-\w +victim +[\d.]+ +\d+ +(\d+)/gm)]
        .slice(0, 3)
        .map((m) => Number(m[1]));
      const times = budgets.map((b) => Math.round(flood / b));
      const range = `${Math.min(...times).toLocaleString('en')} to ${Math.max(...times).toLocaleString('en')}`;
      const lesson = (await text(p, '#flood-lesson')).replace(/\s+/g, ' ');
      assert.ok(lesson.includes(`sent about ${range} times its budget`), lesson);
      assert.match(lesson, /queue's cap: whatever does not fit is only counted, as overflow/);
      assert.match(lesson, /960,000 units in all, and holds at most 10,000\. The caster is varn\./);
      assert.match(
        lesson,
        /normal \(ticks 1 to 5\).*SKARDE \(ticks 6 to 13\).*recover \(ticks 14 to 19\)/s,
      );
      assert.doesNotMatch(
        await p.$eval('#flood-view', (e) => e.innerText),
        /infinity/i,
        'the page says the flood, not infinity',
      );
      // The chart, under its buttons: a tap on it picks the tick there.
      await p.$eval('#flood-chart', (e) => e.scrollIntoView({ block: 'end' }));
      const box = await p.$eval('#flood-chart svg.chart', (e) => {
        const r = e.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
      });
      const buttons = await p.$eval('#flood-play', (e) => e.getBoundingClientRect().bottom);
      assert.ok(box.y - buttons < 80, `the chart starts ${box.y - buttons} px under its buttons`);
      await p.mouse.click(box.x + box.w / 2, box.y + box.h / 2);
      await settled(p);
      const tick = Number(await p.$eval('#flood-view', (e) => e.dataset.tick));
      assert.ok(tick >= 8 && tick <= 12, `a tap mid-chart picked tick ${tick}`);
      // At tick 9 a worker's queue is at its cap: the row says full, the meter is not "fine".
      await p.evaluate(() => {
        location.hash = '#v=flood&t=9';
      });
      await p.waitForSelector('#flood-view[data-tick="9"]');
      const row = await p.$eval('#flood-table tbody tr:nth-child(2)', (r) => [
        r.classList.contains('full'),
        r.querySelector('meter').optimum,
        r.querySelector('meter').high,
      ]);
      assert.deepEqual(row, [true, 0, 9000]);
      // The trace's work= is the work so far, and the table has it too.
      const trace = await text(p, '#flood-trace');
      const cells = await p.$eval('#flood-table tbody tr:nth-child(2)', (r) =>
        [...r.cells].map((c) => c.textContent),
      );
      assert.equal(cells[3].replace(/,/g, ''), trace.match(/worker-a +work=(\d+)/)[1]);
      // No column head breaks inside a word.
      await p.evaluate(() => {
        location.hash = '#v=flood&t=19';
      });
      await p.waitForSelector('#flood-view[data-tick="19"]');
      const broken = await p.$$eval('#flood-results th', (ths) =>
        ths
          .filter((th) => {
            // A break at a space, a slash, a parenthesis or a hyphen is between words.
            const words = th.textContent.split(/[\s/(\u200b-]+/).filter(Boolean);
            const range = document.createRange();
            return words.some((w) => {
              const at = th.textContent.indexOf(w);
              const node = th.firstChild;
              range.setStart(node, at);
              range.setEnd(node, at + w.length);
              return range.getClientRects().length > 1;
            });
          })
          .map((th) => th.textContent),
      );
      assert.deepEqual(broken, []);
      await p.close();
    },
  );

  await check('a screen reader reads each thing once (the accessibility tree)', async () => {
    const p = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet&q=who:12`);
    const cdp = await p.createCDPSession();
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const live = nodes.filter((n) => !n.ignored);
    const prop = (n, name) => n.properties?.find((x) => x.name === name)?.value?.value;
    const options = live.filter(
      (n) => n.role?.value === 'option' && n.name?.value?.startsWith('Room '),
    );
    assert.equal(options.length, 64, 'the rooms are the options of one listbox');
    assert.ok(
      live.some((n) => n.role?.value === 'listbox' && /^Rooms 0 to 63/.test(n.name?.value)),
    );
    for (const o of options) {
      assert.match(o.name.value, /^Room \d+: .+, party \d+$/);
      assert.ok(!o.description?.value, `room ${o.name.value}: no description repeating its name`);
    }
    assert.equal(options.filter((o) => o.name.value.startsWith('Room 12:')).length, 1);
    // No live region repeats the focused room.
    assert.equal(await p.$eval('#cell-info', (e) => e.getAttribute('aria-live')), null);
    assert.ok(
      !live.some((n) => n.name?.value?.startsWith('Hover over')),
      'the hover line is hidden from the tree',
    );
    // Every button and field a name of its own.
    const named = live.filter(
      (n) => ['button', 'combobox', 'textbox'].includes(n.role?.value) && !n.ignored,
    );
    const names = named
      .filter((n) => !n.properties?.some((x) => x.name === 'hidden' && x.value.value))
      .map((n) => `${n.role.value}: ${n.name?.value}`);
    assert.deepEqual(
      names.filter((n, i) => names.indexOf(n) !== i),
      [],
      `repeated names: ${names.join('; ')}`,
    );
    assert.ok(names.includes('button: Ask who is in the room'));
    assert.ok(names.includes('combobox: of which party'));
    await p.click('#view-flood');
    await p.waitForSelector('#flood-view:not([hidden]) #flood-chart svg');
    const flood = (await cdp.send('Accessibility.getFullAXTree')).nodes.filter((n) => !n.ignored);
    const chart = flood.find((n) => n.role?.value === 'application');
    assert.match(chart?.name?.value ?? '', /^The flood over 19 ticks/);
    assert.match(chart?.description?.value ?? '', /^Before tick 1/);
    const play = flood.find(
      (n) => n.role?.value === 'button' && /^(Play|Pause)$/.test(n.name?.value),
    );
    assert.equal(play.name.value, 'Play');
    assert.equal(prop(play, 'pressed'), undefined, "Play's state is its label alone");
    await p.click('#flood-play');
    assert.equal(await text(p, '#flood-play'), 'Pause');
    assert.equal(await p.$eval('#flood-play', (e) => e.getAttribute('aria-pressed')), null);
    await p.click('#flood-play');
    await p.close();
  });

  await check(
    'the flood reads at 390 and 1280 px: text at least 11 px, nothing clipped, the trace whole',
    async () => {
      for (const width of [390, 1280]) {
        const p = await open(`${origin}/#v=flood&t=0`, { width, height: 900 });
        await p.waitForSelector('#flood-view[data-tick="0"] #flood-chart svg');
        assert.match(await text(p, '#flood-trace'), /^Before tick 1: no trace line yet/);
        // Tick 19 shows the program's tables too; the chart as a table, a wide one, scrolls in its
        // own box once opened and is left out.
        await p.evaluate(() => {
          location.hash = '#v=flood&t=19';
        });
        await p.waitForSelector('#flood-view[data-tick="19"]');
        const cutAtEnd = await p.evaluate(() =>
          [...document.querySelectorAll('#flood-view *')]
            .filter(
              (e) =>
                e.offsetParent !== null &&
                !e.closest('details') &&
                ['auto', 'scroll', 'hidden', 'clip'].includes(getComputedStyle(e).overflowX) &&
                e.scrollWidth > e.clientWidth + 1,
            )
            .map((e) => e.querySelector('caption')?.textContent ?? e.id),
        );
        assert.deepEqual(cutAtEnd, [], `${width} px, tick 19: boxes that cut their content`);
        await p.evaluate(() => {
          location.hash = '#v=flood&t=9';
        });
        await p.waitForSelector('#flood-view[data-tick="9"]');
        await p.evaluate(
          () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))),
        );
        const look = await p.evaluate(() => {
          const svg = document.querySelector('#flood-chart svg.chart');
          const box = svg.getBoundingClientRect();
          const texts = [...svg.querySelectorAll('text')].map((t) => {
            const r = t.getBoundingClientRect();
            return {
              text: t.textContent,
              size:
                parseFloat(getComputedStyle(t).fontSize) * (box.width / svg.viewBox.baseVal.width),
              left: r.left - box.left,
              right: r.right - box.left,
              top: r.top - box.top,
              bottom: r.bottom - box.top,
            };
          });
          const clipped = [...document.querySelectorAll('#flood-view *')]
            .filter(
              (e) =>
                e.offsetParent !== null &&
                !e.closest('details:not([open])') &&
                ['auto', 'scroll', 'hidden', 'clip'].includes(getComputedStyle(e).overflowX) &&
                e.scrollWidth > e.clientWidth + 1,
            )
            .map((e) => e.id || e.className || e.tagName);
          const trace = document.getElementById('flood-trace');
          return {
            width: box.width,
            height: box.height,
            texts,
            clipped,
            traceCut: trace.scrollWidth > trace.clientWidth + 1,
            page: document.documentElement.scrollWidth - innerWidth,
          };
        });
        for (const t of look.texts) {
          assert.ok(t.size >= 11, `${width} px: "${t.text}" at ${t.size.toFixed(1)} px`);
          assert.ok(
            t.left >= -1 && t.right <= look.width + 1 && t.top >= -1 && t.bottom <= look.height + 1,
            `${width} px: "${t.text}" inside the chart`,
          );
        }
        const ticks = look.texts
          .filter((t) => /^\d+$/.test(t.text) && t.bottom > look.height - 16)
          .sort((a, b) => a.left - b.left);
        ticks
          .slice(1)
          .forEach((t, i) =>
            assert.ok(
              t.left >= ticks[i].right,
              `${width} px: tick labels ${ticks[i].text} and ${t.text} overlap`,
            ),
          );
        assert.deepEqual(look.clipped, [], `${width} px: boxes that cut their content`);
        assert.equal(look.traceCut, false, `${width} px: the trace line is shown whole`);
        assert.ok(look.page <= 0, `${width} px: the page is ${look.page} px wider than the screen`);
        await p.close();
      }
    },
  );

  await check('the page keeps its place while it loads (layout shift at most 0.02)', async () => {
    for (const link of ['#a=g:alice,b:blue:3,i:ghost,f:fleet&q=who:12', '#v=flood&t=9']) {
      for (const viewport of [
        { width: 1280, height: 900 },
        { width: 390, height: 844 },
        { width: 412, height: 823 },
      ]) {
        const p = await browser.newPage();
        await p.setViewport(viewport);
        await p.evaluateOnNewDocument(() => {
          window.shifts = 0;
          new PerformanceObserver((list) => {
            for (const e of list.getEntries()) if (!e.hadRecentInput) window.shifts += e.value;
          }).observe({ type: 'layout-shift', buffered: true });
        });
        await p.goto(`${origin}/${link}`);
        await p.waitForSelector('body[data-ready="true"]');
        await settled(p);
        await new Promise((r) => setTimeout(r, 500));
        const shift = await p.evaluate(() => window.shifts);
        assert.ok(
          shift <= 0.02,
          `${link} at ${viewport.width} px: cumulative layout shift ${shift}`,
        );
        await p.close();
      }
    }
  });

  await check(
    'on a phone the view follows an admission, the sentence saying what moved with it',
    async () => {
      const p = await open(`${origin}/#a=g:alice`, { width: 390, height: 844 });
      await p.focus('#admit-label');
      await p.$eval('#admit-label', (e) => {
        e.value = 'bob';
        e.scrollIntoView();
      });
      const before = await p.$eval('#grid', (g) => g.getBoundingClientRect().bottom);
      assert.ok(
        before < 0,
        `the grid is above the screen while the form is used (its bottom at ${before} px)`,
      );
      await p.keyboard.press('Enter');
      // While the rooms move: the grid and the sentence above it on screen.
      await p.waitForSelector('#grid .ghost');
      const seen = await p.evaluate(() =>
        ['grid', 'step-why'].map((id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return [r.top, r.bottom];
        }),
      );
      await settled(p);
      assert.ok(
        seen.every(([top, bottom]) => top >= -1 && bottom <= 845),
        `the grid and the sentence on screen as the rooms move: ${JSON.stringify(seen)}`,
      );
      assert.match(
        await text(p, '#step-why'),
        /^Admission 2: Everyone moves up one room \(n to n\+1\): room 0 is free for guest:bob\.$/,
      );
      await p.close();
    },
  );

  await check('opened from a file, the page says it must be served, and how', async () => {
    const p = await browser.newPage();
    await p.goto(`file://${join(build, 'site', 'index.html')}`);
    await p.waitForFunction(() => document.documentElement.classList.contains('from-file'));
    assert.match(
      await p.$eval('#file-message', (e) => e.innerText),
      /must be served[\s\S]*python3 -m http.server --directory build\/web\/site 8000/,
    );
    assert.equal(
      await p.$eval('#rooms-view', (e) => getComputedStyle(e).display),
      'none',
      'no controls that cannot act',
    );
    await p.close();
  });

  await check(
    'the first screen states the problem and shows at least 16 rooms, the walkthrough first',
    async () => {
      for (const viewport of [
        { width: 390, height: 844 },
        { width: 1280, height: 900 },
      ]) {
        const p = await open(`${origin}/`, viewport);
        const seen = await p.evaluate(() => {
          const inView = (e) => {
            const r = e.getBoundingClientRect();
            return r.top >= 0 && r.bottom <= innerHeight && r.width > 0;
          };
          return {
            problem: inView(document.querySelector('#problem .problem')),
            play: inView(document.getElementById('play')),
            rooms: [...document.querySelectorAll('#grid .cell')].filter(inView).length,
            order: Boolean(
              document
                .getElementById('play')
                .compareDocumentPosition(document.getElementById('admit')) &
                Node.DOCUMENT_POSITION_FOLLOWING,
            ),
          };
        });
        assert.deepEqual(
          { ...seen, rooms: seen.rooms >= 16 },
          { problem: true, play: true, rooms: true, order: true },
          `${viewport.width} px: ${JSON.stringify(seen)}`,
        );
        assert.match(
          (await text(p, '#problem .problem')).replace(/\s+/g, ' '),
          /every one is taken: founding resident n starts in room n\. Yet every party .* will be admitted, and nobody evicted\./,
        );
        // The key fact, on show: founding resident n in room n.
        assert.equal(await cell(p, 42), 'Room 42: founding-residents #42, party 0');
        await p.close();
      }
    },
  );

  await check(
    'the proof is checked by the ledger after the walkthrough and after an own admission, each room a way to it',
    async () => {
      const p = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost,f:fleet`);
      // The program's proof (its five tracked members, and a seat of its fleet, named as the page
      // names every member), why none collide, the nine samples, its closing sentence.
      assert.match(
        await text(p, '#proof-tracked'),
        /^Tracked members: 6 members in 6 distinct rooms, each found there/,
      );
      assert.deepEqual(await p.$$eval('#proof-guests button', (b) => b.map((e) => e.textContent)), [
        'guest:alice #0: room 12',
        'bus:blue #0: room 0',
        'bus:blue #2: room 8',
        'inf-bus:ghost #0: room 2',
        'inf-bus:ghost #5: room 22',
        'bus 2, seat 3 of inf-buses:fleet: room 37',
      ]);
      assert.match(
        await text(p, '#proof-why'),
        /every earlier occupant is in an even room, so the odd rooms are free/,
      );
      assert.match(await text(p, '#proof-never-full'), /no one is ever turned away/);
      assert.match(
        await text(p, '#proof-sampled'),
        /^Sampled rooms \[0 1 2 3 7 42 123 10000 999999\]: .*all occupied: yes/,
      );
      assert.equal(await p.$$eval('#proof-samples button', (b) => b.length), 9);
      assert.equal(
        await text(p, '#proof-closing'),
        transcript.trimEnd().split('\n').slice(-2).join(' '),
      );
      await p.select('#admit-kind', 'bus');
      await typeInto(p, '#admit-label', 'red');
      assert.match(
        await text(p, '#proof-tracked'),
        /^Tracked members: 7 members in 7 distinct rooms/,
      );
      assert.deepEqual(
        (await p.$$eval('#proof-guests button', (b) => b.map((e) => e.textContent))).slice(-2),
        ['bus 2, seat 3 of inf-buses:fleet: room 39', 'bus:red #0: room 0'],
      );
      assert.match(
        await text(p, '#step-checks'),
        /^Checked: 7 tracked members in 7 distinct rooms; 9 sampled rooms all occupied\.$/,
      );
      // A sampled room rings its room, in its window.
      await clicked(p, '#proof-samples li:last-child button');
      assert.equal(await p.$eval('.cell', (c) => c.dataset.room), '999936');
      assert.deepEqual(
        await p.$$eval('.cell[aria-current="true"]', (cs) => cs.map((c) => c.dataset.room)),
        ['999999'],
      );
      await clicked(p, '#proof-guests li:first-child button');
      assert.deepEqual(
        await p.$$eval('.cell[aria-current="true"]', (cs) => cs.map((c) => c.dataset.room)),
        ['14'],
      );
      assert.equal(await text(p, '#answer p'), 'guest:alice #0 is in room 14.');
      await p.close();
    },
  );

  await check(
    "an admission shows where the window's occupants go: those leaving move on past its end, the rooms taken show free first",
    async () => {
      const p = await open(`${origin}/#a=g:alice`);
      await p.evaluate(() => {
        window.seen = { free: new Set(), ghosts: {} };
        new MutationObserver((records) => {
          for (const r of records) {
            const e = r.target;
            if (e.classList?.contains('free')) window.seen.free.add(e.dataset.room);
            if (e.classList?.contains('ghost') && e.style.transform)
              window.seen.ghosts[e.dataset.room] = e.style.transform;
          }
        }).observe(document.getElementById('grid'), {
          attributes: true,
          subtree: true,
          attributeFilter: ['class', 'style'],
        });
        // Every frame while occupants move: whether any two overlap, what each says, and the
        // number room 40 shows.
        Object.assign(window.seen, { frames: 0, overlaps: [], labels: {}, numbers: new Set() });
        const look = () => {
          const ghosts = [...document.querySelectorAll('#grid .ghost')];
          if (ghosts.length > 0) {
            ++window.seen.frames;
            const r = ghosts.map((g) => g.getBoundingClientRect());
            for (let i = 0; i < r.length; ++i) {
              for (let j = i + 1; j < r.length; ++j) {
                const w = Math.min(r[i].right, r[j].right) - Math.max(r[i].left, r[j].left);
                const h = Math.min(r[i].bottom, r[j].bottom) - Math.max(r[i].top, r[j].top);
                if (w > 0.5 && h > 0.5)
                  window.seen.overlaps.push([ghosts[i].dataset.room, ghosts[j].dataset.room]);
              }
            }
            for (const g of ghosts)
              window.seen.labels[g.dataset.room] = g.querySelector('.room').textContent;
            window.seen.numbers.add(
              document.querySelector('.cell[data-room="40"] .room').textContent,
            );
          }
          requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      });
      await p.select('#admit-kind', 'infinite');
      await typeInto(p, '#admit-label', 'ghost');
      const frames = await p.evaluate(() => ({
        ...window.seen,
        numbers: [...window.seen.numbers],
        free: null,
        ghosts: null,
      }));
      assert.ok(frames.frames > 0, 'the occupants were seen moving');
      assert.deepEqual(
        frames.overlaps.slice(0, 3),
        [],
        `occupants overlapping in ${frames.overlaps.length} cases`,
      );
      assert.deepEqual(
        frames.numbers,
        ['40'],
        'room 40 keeps its number while its occupant leaves',
      );
      assert.equal(frames.labels['40'], 'to 80', 'an occupant leaving says where it goes');
      assert.equal(frames.labels['10'], '\u00a0', 'one staying in the window needs no label');
      assert.equal(
        await text(p, '#step-moved'),
        'Rooms 0 to 31 went to the even rooms 0 to 62; rooms 32 to 63 went to the even rooms 64 to 126, beyond this window.',
      );
      const seen = await p.evaluate(() => ({
        free: [...window.seen.free].map(Number).sort((a, b) => a - b),
        ghosts: window.seen.ghosts,
        height: document.getElementById('grid').clientHeight,
      }));
      assert.deepEqual(
        seen.free,
        Array.from({ length: 32 }, (_, i) => 2 * i + 1),
        'the odd rooms show free before the bus arrives',
      );
      // Room 40's occupant goes to room 80: down, past the grid's bottom, never fading where it
      // stood.
      const [, dy] = seen.ghosts['40'].match(/translate\([-\d.]+px, ([-\d.]+)px\)/).map(Number);
      assert.ok(
        dy > seen.height / 2,
        `room 40's occupant moves ${dy} px down a grid ${seen.height} px tall`,
      );
      await p.close();
    },
  );

  await check(
    "a link's question opens with its answer ringed and in view; a refused one says why; an answer follows its member",
    async () => {
      for (const viewport of [
        { width: 1280, height: 900 },
        { width: 390, height: 844 },
      ]) {
        const p = await open(`${origin}/#a=g:ann,b:blue:3,i:red&q=room:3:40`, viewport);
        assert.equal(await p.$eval('.cell', (c) => c.dataset.room), '64');
        assert.deepEqual(
          await p.$$eval('.cell[aria-current="true"]', (cs) => cs.map((c) => c.dataset.room)),
          ['81'],
        );
        assert.equal(await text(p, '#answer p'), 'inf-bus:red #40 is in room 81.');
        const box = await p.$eval('#answer p', (e) => {
          const r = e.getBoundingClientRect();
          return [r.top, r.bottom, innerHeight];
        });
        assert.ok(box[0] >= 0 && box[1] <= box[2], `${viewport.width} px: the answer at ${box}`);
        await p.close();
      }
      const refused = await open(`${origin}/#a=b:blue:3&q=room:1:3`);
      assert.match(
        await text(refused, '#notice'),
        /q=room:1:3: bus:blue has 3 members \(0 to 2\): there is no member 3\./,
      );
      await refused.close();
      const p = await open(`${origin}/#a=g:alice,b:x:40&q=room:1:0`);
      assert.equal(await text(p, '#answer p'), 'guest:alice #0 is in room 40.');
      await p.select('#admit-kind', 'infinite');
      await typeInto(p, '#admit-label', 'ghost');
      assert.equal(await text(p, '#answer p'), 'guest:alice #0 is in room 80.');
      assert.equal(await p.$eval('.cell', (c) => c.dataset.room), '64', 'the window followed');
      assert.deepEqual(
        await p.$$eval('.cell[aria-current="true"]', (cs) => cs.map((c) => c.dataset.room)),
        ['80'],
      );
      // The strip traces it: room 40 then 80, the later one outside the window drawn then.
      const rows = await p.$$eval('#stack li:not([hidden])', (ls) =>
        ls.map((l) => l.querySelector('.sr').textContent),
      );
      assert.match(rows.at(-2), /the member followed in room 40\.$/);
      assert.match(rows.at(-1), /\(on show\).*the member followed in room 80\.$/);
      await p.close();
    },
  );

  await check(
    "a screen reader hears each admission once and briefly; the program's text is read on request",
    async () => {
      const p = await open(`${origin}/`);
      assert.equal(
        await p.$eval('#narration', (e) => e.closest('[aria-live], [role="status"], [role="log"]')),
        null,
        'the narration is not live',
      );
      await p.evaluate(() => {
        window.said = [];
        const box = document.getElementById('step');
        new MutationObserver(() => {
          const t = box.textContent;
          if (window.said.at(-1) !== t) window.said.push(t);
        }).observe(box, { childList: true, subtree: true, characterData: true });
      });
      await walkThrough(p);
      // The live region changes in three steps per admission (its three lines); what is heard is
      // the last of each admission's.
      const said = await p.evaluate(() => window.said);
      const heard = [1, 2, 3, 4].map((n) =>
        said.filter((t) => t.startsWith(`Admission ${n}:`)).at(-1),
      );
      for (const t of heard) {
        assert.ok(t.length < 400, `${t.length} characters: ${t}`);
        assert.match(
          t,
          /^Admission \d: .*(went to|Nobody moved).*Checked: \d tracked members? in \d distinct rooms?; 9 sampled rooms all occupied\.$/,
        );
      }
      const total = heard.reduce((n, t) => n + t.length, 0);
      assert.ok(total < 1500, `${total} characters in all`);
      console.log(
        `[announcements] the walkthrough's four: ${heard.map((t) => t.length).join(', ')} characters, ${total} in all`,
      );
      await p.close();
    },
  );

  await check(
    "the flood's chart: keys read the tick's values, Play only its phases, lines told apart without colour",
    async () => {
      const p = await open(`${origin}/#v=flood`);
      await p.waitForSelector('#flood-view:not([hidden]) #flood-chart svg');
      assert.equal(
        await p.$eval('#flood-chart svg.chart', (e) => e.getAttribute('aria-hidden')),
        'true',
        'the drawing is named once, by its holder',
      );
      assert.equal(
        await p.$$eval('#flood-chart svg.chart .marker', (m) => m.length),
        3 * 4 * 19,
        'a marker per process, tick and panel',
      );
      const ends = await p.$$eval('#flood-chart svg.chart .end-label', (t) =>
        t.map((e) => e.textContent),
      );
      assert.deepEqual(ends.sort(), [
        'varn',
        'varn',
        'varn',
        'worker-a',
        'worker-a',
        'worker-a',
        'worker-b',
        'worker-b',
        'worker-b',
        'worker-c',
        'worker-c',
        'worker-c',
      ]);
      await p.focus('#flood-chart');
      for (let i = 0; i < 6; ++i) await p.keyboard.press('ArrowRight');
      const line6 = skarde.split('\n').find((l) => l.startsWith('[t=06'));
      const [, q, ovf] = line6.match(/worker-a +work=\d+ +q=(\d+) +ovf=(\d+)/);
      assert.equal(
        await text(p, '#flood-said'),
        `Tick 6 of 19, phase SKARDE, the domain open. varn (caster): queue 0, work 80, overflow 0; worker-a: queue ${Number(q).toLocaleString('en')}, work 0, overflow ${Number(ovf).toLocaleString('en')}; ` +
          (await text(p, '#flood-said')).split('; ').slice(2).join('; '),
      );
      assert.match(
        await text(p, '#flood-said'),
        /worker-c: queue [\d,]+, work 0, overflow [\d,]+\.$/,
      );
      await p.keyboard.press('Home');
      await p.evaluate(() => {
        window.said = [];
        new MutationObserver(() =>
          window.said.push(document.getElementById('flood-said').textContent),
        ).observe(document.getElementById('flood-said'), {
          childList: true,
          characterData: true,
          subtree: true,
        });
      });
      await p.click('#flood-play');
      await p.waitForSelector('#flood-view[data-tick="19"]', { timeout: 30000 });
      const said = await p.evaluate(() => window.said);
      assert.deepEqual(said.slice(0, 3), [
        'Tick 1: phase normal begins.',
        'Tick 6: phase SKARDE, the domain open begins.',
        'Tick 14: phase recover begins.',
      ]);
      assert.match(said[3], /^Tick 19, the last: varn \(caster\): queue 0/);
      assert.equal(said.length, 4, 'Play announces the phases and the end, not every tick');
      await p.close();
    },
  );

  await check('on a phone a 40-character label never makes the page scroll sideways', async () => {
    const long = 'x'.repeat(40);
    const p = await open(`${origin}/#a=b:${long}:3,i:${'w'.repeat(40)}`, {
      width: 390,
      height: 844,
    });
    await p.select('#admit-kind', 'fleet');
    await typeInto(p, '#admit-label', 'y'.repeat(40));
    const wide = await p.evaluate(() => document.documentElement.scrollWidth - innerWidth);
    assert.ok(wide <= 0, `${wide} px wider than the screen`);
    assert.ok((await text(p, '#legend')).includes(`bus:${long}`), 'the label whole in the legend');
    assert.equal(
      await p.$eval('#party-list option[value="1"]', (o) => o.label),
      `\u2068bus:${'x'.repeat(19)}\u2026\u2069`,
      'shortened in the suggestions',
    );
    await p.close();
  });

  await check(
    'a hotel of 10^4 admissions opens, admits and moves (times printed, never judged)',
    async () => {
      const t = await timeLargeHotel(browser, origin, 10000);
      assert.equal(t.nothingDropped, true, 'nothing left out');
      assert.equal(t.parties, 10002, 'every admission, and one more');
      console.log(
        `[10^4 admissions] rooms shown ${Math.round(t.shown)} ms after navigation; an admission idle after ${Math.round(t.idle)} ms ` +
          `(longest task ${Math.round(t.longest)} ms); a window move ${Math.round(t.move)} ms`,
      );
    },
  );

  // The pictures, at a desktop's width and a phone's: the first screen, the walkthrough after its
  // third admission (the rooms, the proof and the strip), and the flood.
  for (const [width, suffix] of [
    [1280, ''],
    [390, '-phone'],
  ]) {
    const first = await open(`${origin}/`, { width, height: width < 600 ? 844 : 900 });
    await first.screenshot({ path: join(build, `first-screen${suffix}.png`) });
    await first.close();
    const p = await open(`${origin}/#a=g:alice,b:blue:3,i:ghost`, { width, height: 1600 });
    await settled(p);
    const y = await p.evaluate(
      () => document.getElementById('rooms').getBoundingClientRect().top + window.scrollY,
    );
    const end = await p.evaluate(
      () => document.getElementById('stack').getBoundingClientRect().bottom + window.scrollY,
    );
    await p.screenshot({
      path: join(build, `explorer${suffix}.png`),
      clip: { x: 0, y, width, height: Math.min(end - y + 8, 2400) },
      captureBeyondViewport: true,
    });
    await p.evaluate(() => {
      location.hash = '#v=flood&t=9';
    });
    await p.waitForSelector('#flood-view[data-tick="9"] #flood-chart svg');
    const view = await p.$eval('#flood-view', (e) => {
      const r = e.getBoundingClientRect();
      return { y: r.top + window.scrollY, height: r.height };
    });
    await p.screenshot({
      path: join(build, `flood${suffix}.png`),
      clip: { x: 0, y: view.y, width, height: Math.min(view.height, width < 600 ? 1500 : 1100) },
    });
    await p.close();
  }
} finally {
  await closeBrowser();
  server.close();
}

await check('no console error, no request beyond the site', async () => {
  assert.deepEqual(problems, []);
  assert.deepEqual(foreign, []);
  assert.ok(
    served.some((p) => p.endsWith('.wasm')),
    'the modules were loaded',
  );
});
console.log(checks.join('\n'));
console.log(`served: ${[...new Set(served)].sort().join(' ')}`);
if (checks.some((c) => c.startsWith('FAILED'))) process.exit(1);
