// brenlow for browser bundles: index.js without its Node.js branch, so that a bundler for the
// browser (esbuild --platform=browser, say) needs no node: module. The module fetches its
// brenlow-core.wasm beside this file, or where setWasmLocation says: a bundle that does not copy
// the file beside itself names its place.
import createCore from './brenlow-core.js';
import { entryPoints } from './hotel.js';

export { Arrival, Hotel, InfiniteBuses, OutOfMemoryError } from './hotel.js';

let wasmLocation;

/** Where brenlow-core.wasm is; takes effect at the next load. See index.js. */
export function setWasmLocation(url) {
  wasmLocation = new URL(String(url), globalThis.location?.href);
}

async function loadCore() {
  const url = wasmLocation ?? new URL('./brenlow-core.wasm', import.meta.url);
  return createCore({ locateFile: () => url.href });
}

export const { createHotel, replayHotel, loadHotel, walkthrough } = entryPoints(loadCore);
