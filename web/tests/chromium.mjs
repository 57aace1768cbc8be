// What the browser test and the first-rooms benchmark share: the built site served on a port of
// its own, and Debian's chromium started headless through puppeteer-core with a fresh profile.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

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
  return (await import(join(web, 'node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'))).default;
}

/** Serves the folder `site` on 127.0.0.1; `served` collects every path asked for. */
export async function serveSite(site, served = []) {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^\/+/, '');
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
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`],
  });
  const close = async () => {
    await browser.close();
    await rm(profile, { recursive: true, force: true });
  };
  return { browser, close };
}
