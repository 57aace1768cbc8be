// Lighthouse (pinned in web/package-lock.json) on the explorer, in Debian's chromium: both views,
// as a phone (Lighthouse's default, a throttled mid-range phone) and as a desktop. Fails when
// accessibility is below 1 or the layout shift above 0.02, which depend on the page alone; the
// performance score depends on the machine's load, so it is printed, never judged.
// Usage: node web/tests/lighthouse.mjs (BRENLOW_WEB_BUILD and CHROMIUM as ctest sets them)
// Exits 77 (skipped) with the reason when chromium or lighthouse is missing.
import { join } from 'node:path';

import { launchChromium, loadPuppeteer, serveSite, skip } from './chromium.mjs';

const build = process.env.BRENLOW_WEB_BUILD;
const chromium = process.env.CHROMIUM;
if (!chromium) skip('chromium is not installed (apt-get install chromium)');
let lighthouse;
let puppeteer;
try {
  ({ default: lighthouse } = await import('lighthouse'));
  puppeteer = await loadPuppeteer();
} catch {
  skip('lighthouse or puppeteer-core is not installed (npm ci in web/, which the web preset runs)');
}

const server = await serveSite(join(build, 'site'));
const { browser, close } = await launchChromium(puppeteer, chromium);
const failures = [];
try {
  for (const [name, fragment] of [
    ['hotel', '#a=g:alice,b:blue:3,i:ghost,f:fleet&q=who:12'],
    ['flood', '#v=flood&t=9'],
  ]) {
    for (const formFactor of ['mobile', 'desktop']) {
      const page = await browser.newPage();
      const flags = {
        output: 'json',
        logLevel: 'error',
        onlyCategories: ['performance', 'accessibility', 'best-practices'],
        formFactor,
      };
      if (formFactor === 'desktop') {
        Object.assign(flags, {
          screenEmulation: {
            mobile: false,
            width: 1280,
            height: 900,
            deviceScaleFactor: 1,
            disabled: false,
          },
          throttling: { rttMs: 40, throughputKbps: 10240, cpuSlowdownMultiplier: 1 },
        });
      }
      const { lhr } = await lighthouse(`${server.origin}/${fragment}`, flags, undefined, page);
      const score = (c) => lhr.categories[c].score;
      const cls = lhr.audits['cumulative-layout-shift'].numericValue;
      console.log(
        `${name}, ${formFactor}: performance ${score('performance')}, accessibility ${score('accessibility')}, ` +
          `best practices ${score('best-practices')}, layout shift ${cls.toFixed(3)}, ` +
          [
            'first-contentful-paint',
            'largest-contentful-paint',
            'speed-index',
            'total-blocking-time',
          ]
            .map(
              (id) =>
                `${lhr.audits[id].title.toLowerCase()} ${Math.round(lhr.audits[id].numericValue)} ms (${lhr.audits[id].score})`,
            )
            .join(', '),
      );
      if (score('accessibility') < 1) {
        const failed = Object.values(lhr.audits).filter(
          (a) => a.score === 0 && lhr.categories.accessibility.auditRefs.some((r) => r.id === a.id),
        );
        failures.push(
          `${name}, ${formFactor}: accessibility ${score('accessibility')} (${failed.map((a) => a.id).join(', ')})`,
        );
      }
      if (cls > 0.02) failures.push(`${name}, ${formFactor}: layout shift ${cls}`);
      await page.close();
    }
  }
} finally {
  await close();
  server.close();
}
if (failures.length > 0) {
  console.error(failures.join('\n'));
  process.exit(1);
}
